// What OpenQASM 2 gate parameters may name besides formal parameters: its
// one-argument functions and its constant, and how its number literals read.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "qasm/values/builtin_functions.hpp"

namespace zentrix::qasm_syntax {

// The built-in function a word names in OpenQASM 2 ("sin", "arcsin", "ln", ...), or nullptr.
const qasm::BuiltinFunction* FindQasm2Function(std::string_view name);

// The value of a constant's word ("pi", "PI", "Pi"), or nothing.
std::optional<double> Qasm2Constant(std::string_view name);

// A number literal's text as the C library reads it; nothing when its value
// is out of the range of a double (such as 1.0e999 or 1.0e-999; a subnormal
// such as 1.0e-320 is in range).
std::optional<double> Qasm2NumberValue(const std::string& text);

}  // namespace zentrix::qasm_syntax
