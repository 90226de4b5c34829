/*
 * Checks real and complex values for finiteness and throws NonFiniteValueError with the offending
 * value written out.
 */
#include "foundation/finite_values.hpp"

#include <cmath>

#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

[[noreturn]] void RefuseNonFinite(std::string_view owner, std::string_view argument, const std::string& value) {
  throw NonFiniteValueError(std::string(owner) + ": " + std::string(argument) + " is " + value +
                            ", not a finite number.");
}

}  // namespace

void RequireFinite(std::string_view owner, std::string_view argument, double value) {
  if (!std::isfinite(value)) RefuseNonFinite(owner, argument, DoubleToString(value));
}

void RequireFinite(std::string_view owner, std::string_view argument, std::complex<double> value) {
  if (std::isfinite(value.real()) && std::isfinite(value.imag())) return;
  // As Python writes it: (1+nanj), (inf-2j).
  std::string text(1, '(');
  text.append(DoubleToString(value.real()));
  if (!std::signbit(value.imag())) text.push_back('+');
  text.append(DoubleToString(value.imag()));
  text.append("j)");
  RefuseNonFinite(owner, argument, text);
}

std::string ArgumentPhrase(std::string_view name) { return "argument \"" + std::string(name) + "\""; }

}  // namespace zentrix
