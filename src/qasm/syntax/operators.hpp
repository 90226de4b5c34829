// The operators of expressions and assignments, with their spellings.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "qasm/syntax/keyword_table.hpp"
#include "qasm/syntax/token_kind.hpp"
#include "qasm/values/operators.hpp"

namespace zentrix::qasm_syntax {

// The operators the evaluator applies; their spellings are qasm::OperatorText.
using qasm::BinaryOperator;
using qasm::UnaryOperator;

// "=" has no operator; "op=" carries the binary operator it applies first.
struct AssignmentOperator {
  std::optional<BinaryOperator> compound;
};

// How a token reads where a binary operator may stand, with its precedence
// (higher binds tighter) and associativity; nothing for other tokens.
struct BinaryOperatorInfo {
  BinaryOperator op;
  uint8_t precedence;
  bool right_associative;
};
std::optional<BinaryOperatorInfo> BinaryOperatorOf(TokenKind kind);
// The same in a dialect's gate parameters: OpenQASM 2 has "+", "-", "*", "/" and "%" only.
std::optional<BinaryOperatorInfo> BinaryOperatorOf(TokenKind kind, Dialect dialect);
// The binding power of the unary operators: between "**" and the multiplicative ones.
inline constexpr uint8_t kUnaryPrecedence = 12;
std::optional<UnaryOperator> UnaryOperatorOf(TokenKind kind);
// "=" and the compound assignment tokens.
std::optional<AssignmentOperator> AssignmentOperatorOf(TokenKind kind);

}  // namespace zentrix::qasm_syntax
