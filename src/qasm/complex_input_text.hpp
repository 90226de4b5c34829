// The text form of a complex program input, as callers write it from Python.
#pragma once
#include <complex>
#include <optional>
#include <string>

namespace zentrix {

// "3+4im", "(0.5-1.25j)" (Python's str of a complex), "2im", "5"; no value
// when a part does not read as a real number.
std::optional<std::complex<double>> ParseComplexInputText(const std::string& text);

}  // namespace zentrix
