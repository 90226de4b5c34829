// The value after "=" of a declaration or an assignment.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

// A token that begins no operand fails an expression without a code of its
// own; where a value is assigned the statement as a whole is refused.
SyntaxFailure AsStatementFailure(SyntaxFailure failure) {
  if (failure.diagnostic.code == kArithmeticExpressionError) failure.diagnostic.code = kInvalidInstruction;
  return failure;
}

}  // namespace

ExpressionPtr Parser::ParseAssignedValue() {
  try {
    return ParseExpression();
  } catch (const SyntaxFailure& failure) {
    throw AsStatementFailure(failure);
  }
}

// An assignment's value that does not parse is kept as the failure it is, up
// to the statement's ";", and reported when the assignment runs. Without a
// ";" before the input ends or a brace, the failure stands now.
ExpressionPtr Parser::ParseAssignedValueOrUnreadable() {
  const size_t start = position_;
  try {
    return ParseExpression();
  } catch (const SyntaxFailure& failure) {
    // The nesting bound is the parser's own, not a fault of the value.
    if (failure.diagnostic.code == kFeatureNotSupported) throw;
    size_t end = position_;
    while (end < tokens_.size() && tokens_[end].kind != TokenKind::Semicolon) {
      const TokenKind kind = tokens_[end].kind;
      if (kind == TokenKind::EndOfInput || kind == TokenKind::LeftBrace || kind == TokenKind::RightBrace) {
        throw AsStatementFailure(failure);
      }
      ++end;
    }
    if (end == tokens_.size()) throw AsStatementFailure(failure);
    position_ = end;
    const bool coded = failure.diagnostic.code != kArithmeticExpressionError;
    return MakeExpression(tokens_[start].span,
                          UnreadableExpression{AsStatementFailure(failure).diagnostic, coded});
  }
}

}  // namespace zentrix::qasm_syntax
