#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrix::qasm {

enum class BinaryOperator : uint8_t {
  Add, Subtract, Multiply, Divide, Modulo, Power,
  BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight,
  Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual,
  LogicalAnd, LogicalOr, Concatenate,
};

enum class UnaryOperator : uint8_t { Negate, BitNot, LogicalNot };

// Spellings as the language writes them ("+", "<<", "&&", "++", ...).
std::optional<BinaryOperator> BinaryOperatorFromText(std::string_view text);
std::optional<UnaryOperator> UnaryOperatorFromText(std::string_view text);
std::string_view OperatorText(BinaryOperator op);
std::string_view OperatorText(UnaryOperator op);

// The binary operator of a compound assignment ("+=" gives Add, "**=" Power);
// none for "=" and other texts. `x op= y` is `x = x op y` followed by the
// assignment's implicit conversion to the type of x.
std::optional<BinaryOperator> CompoundAssignmentOperator(std::string_view text);

}  // namespace zentrix::qasm
