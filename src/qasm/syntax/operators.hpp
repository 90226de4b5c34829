// The operators of expressions and assignments, with their spellings.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "qasm/syntax/token_kind.hpp"

namespace zentrix::qasm_syntax {

enum class UnaryOperator : uint8_t { Negate, LogicalNot, BitwiseNot };

enum class BinaryOperator : uint8_t {
  Power, Multiply, Divide, Modulo, Add, Subtract, ShiftLeft, ShiftRight,
  Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual,
  BitwiseAnd, BitwiseXor, BitwiseOr, LogicalAnd, LogicalOr,
  Concatenate,  // "++" of registers and arrays, in aliases
};

// "=" has no operator; "op=" carries the binary operator it applies first.
struct AssignmentOperator {
  std::optional<BinaryOperator> compound;
};

std::string_view UnaryOperatorText(UnaryOperator op);
std::string_view BinaryOperatorText(BinaryOperator op);

// How a token reads where a binary operator may stand, with its precedence
// (higher binds tighter) and associativity; nothing for other tokens.
struct BinaryOperatorInfo {
  BinaryOperator op;
  uint8_t precedence;
  bool rightAssociative;
};
std::optional<BinaryOperatorInfo> BinaryOperatorOf(TokenKind kind);
// The binding power of the unary operators: between "**" and the multiplicative ones.
inline constexpr uint8_t kUnaryPrecedence = 12;
std::optional<UnaryOperator> UnaryOperatorOf(TokenKind kind);
// "=" and the compound assignment tokens.
std::optional<AssignmentOperator> AssignmentOperatorOf(TokenKind kind);

}  // namespace zentrix::qasm_syntax
