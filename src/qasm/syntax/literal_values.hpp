// Turning literal tokens into the values of their nodes.
#pragma once
#include <optional>

#include "qasm/syntax/expression.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix::qasm_syntax {

IntegerLiteral IntegerLiteralOf(const SyntaxToken& token);
BitStringLiteral BitStringLiteralOf(const SyntaxToken& token);
// A float literal's value, read by the value layer's FloatLiteralValue;
// nothing when it is beyond the range of double (1e400) or rounds to zero
// from a non-zero text (1e-400).
std::optional<double> FloatValueOf(std::string_view spelling);
// A timing or imaginary token: its number and unit (the unit is ignored for "im").
std::optional<TimingLiteral> TimingLiteralOf(const SyntaxToken& token);
std::optional<double> ImaginaryValueOf(const SyntaxToken& token);

}  // namespace zentrix::qasm_syntax
