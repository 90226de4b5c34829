#pragma once
// Angles, matrix entries, phases and bound parameter values are refused where
// they enter a circuit unless finite: a NaN or an infinity there gives a state
// no outcome can be drawn from. Finite values of any size are accepted.
#include <complex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix {

// Python's ValueError; what() names the gate (or method) and the argument.
class NonFiniteValueError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws NonFiniteValueError "<owner>: <argument> is <value>, not a finite
// number." unless value is finite; argument is a phrase such as
// `argument "theta"` or `parameter "t" bound`.
void RequireFinite(std::string_view owner, std::string_view argument, double value);
// The same for a complex value: both parts must be finite.
void RequireFinite(std::string_view owner, std::string_view argument, std::complex<double> value);

// `argument "<name>"`, the phrase for a method's own argument.
std::string ArgumentPhrase(std::string_view name);

}  // namespace zentrix
