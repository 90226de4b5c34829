/*
 * Maps token kinds to operators through two constant tables looked up with FindRow. Binary rows
 * carry precedence, associativity and the compound-assignment token, while unary rows carry only
 * the operator. The dialect overload narrows the binary lookup for OpenQASM 2. Assignment lookup
 * scans the binary rows' assign_token column, so giving a row an "op=" token also makes that
 * assignment known.
 */
#include "qasm/syntax/operators.hpp"

#include <algorithm>
#include <iterator>

#include "qasm/syntax/row_lookup.hpp"

namespace zentrix::qasm_syntax {
namespace {

// Describes one binary operator: its token, its precedence (higher binds tighter), its
// associativity and its compound-assignment token.
struct BinaryRow {
  TokenKind token;
  BinaryOperator op;
  uint8_t precedence;
  bool right_associative;
  TokenKind assign_token;  // its "op=" form; Unknown when it has none
};

// The language's precedence ladder, tightest first: "**" (right), unary
// (kUnaryPrecedence), multiplicative, additive, shifts, comparisons,
// equality, "&", "^", "|", "&&", "||". "++" joins registers loosest of all.
constexpr BinaryRow kBinaryRows[] = {
    {TokenKind::Power, BinaryOperator::Power, 13, true, TokenKind::PowerEquals},
    {TokenKind::Star, BinaryOperator::Multiply, 11, false, TokenKind::StarEquals},
    {TokenKind::Slash, BinaryOperator::Divide, 11, false, TokenKind::SlashEquals},
    {TokenKind::Percent, BinaryOperator::Modulo, 11, false, TokenKind::PercentEquals},
    {TokenKind::Plus, BinaryOperator::Add, 10, false, TokenKind::PlusEquals},
    {TokenKind::Minus, BinaryOperator::Subtract, 10, false, TokenKind::MinusEquals},
    {TokenKind::ShiftLeft, BinaryOperator::ShiftLeft, 9, false, TokenKind::ShiftLeftEquals},
    {TokenKind::ShiftRight, BinaryOperator::ShiftRight, 9, false, TokenKind::ShiftRightEquals},
    {TokenKind::Less, BinaryOperator::Less, 8, false, TokenKind::Unknown},
    {TokenKind::LessEqual, BinaryOperator::LessEqual, 8, false, TokenKind::Unknown},
    {TokenKind::Greater, BinaryOperator::Greater, 8, false, TokenKind::Unknown},
    {TokenKind::GreaterEqual, BinaryOperator::GreaterEqual, 8, false, TokenKind::Unknown},
    {TokenKind::EqualEqual, BinaryOperator::Equal, 7, false, TokenKind::Unknown},
    {TokenKind::NotEqual, BinaryOperator::NotEqual, 7, false, TokenKind::Unknown},
    {TokenKind::Ampersand, BinaryOperator::BitAnd, 6, false, TokenKind::AmpersandEquals},
    {TokenKind::Caret, BinaryOperator::BitXor, 5, false, TokenKind::CaretEquals},
    {TokenKind::Pipe, BinaryOperator::BitOr, 4, false, TokenKind::PipeEquals},
    {TokenKind::LogicalAnd, BinaryOperator::LogicalAnd, 3, false, TokenKind::Unknown},
    {TokenKind::LogicalOr, BinaryOperator::LogicalOr, 2, false, TokenKind::Unknown},
    {TokenKind::DoublePlus, BinaryOperator::Concatenate, 1, false, TokenKind::Unknown},
};

struct UnaryRow {
  TokenKind token;
  UnaryOperator op;
};
// There is no '+' row, because the parser drops a leading plus itself. Minus appears here and
// among the binary rows, so its reading depends on where it stands.
constexpr UnaryRow kUnaryRows[] = {
    {TokenKind::Minus, UnaryOperator::Negate},
    {TokenKind::Exclamation, UnaryOperator::LogicalNot},
    {TokenKind::Tilde, UnaryOperator::BitNot},
};

}  // namespace

// Any token outside kBinaryRows gives nothing, and the expression parser takes that as the end of
// the chain.
std::optional<BinaryOperatorInfo> BinaryOperatorOf(TokenKind kind) {
  const BinaryRow* row = FindRow(kBinaryRows, kind);
  if (row == nullptr) return std::nullopt;
  return BinaryOperatorInfo{row->op, row->precedence, row->right_associative};
}

std::optional<BinaryOperatorInfo> BinaryOperatorOf(TokenKind kind, Dialect dialect) {
  constexpr TokenKind kQasm2Operators[] = {TokenKind::Plus, TokenKind::Minus, TokenKind::Star, TokenKind::Slash,
                                           TokenKind::Percent};
  // In OpenQASM 2, any token other than the five arithmetic ones is no operator, so "**" or "<<"
  // ends the expression there. The precedences stay those of the shared table.
  if (dialect == Dialect::OpenQasm2 && std::find(std::begin(kQasm2Operators), std::end(kQasm2Operators), kind) ==
                                           std::end(kQasm2Operators)) {
    return std::nullopt;
  }
  return BinaryOperatorOf(kind);
}

std::optional<UnaryOperator> UnaryOperatorOf(TokenKind kind) {
  const UnaryRow* row = FindRow(kUnaryRows, kind);
  if (row == nullptr) return std::nullopt;
  return row->op;
}

// Plain "=" gives an AssignmentOperator with no compound operator. Otherwise the row whose
// assign_token matches supplies the operator, so StarEquals gives Multiply.
std::optional<AssignmentOperator> AssignmentOperatorOf(TokenKind kind) {
  if (kind == TokenKind::Equals) return AssignmentOperator{};
  for (const BinaryRow& row : kBinaryRows) {
    if (row.assign_token == kind) return AssignmentOperator{row.op};
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm_syntax
