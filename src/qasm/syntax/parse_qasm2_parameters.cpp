// OpenQASM 2 gate parameters: the shared precedence climbing over that
// language's operators, with its own operands. Every level that opens
// (a sign, a parenthesis, a function) counts against the nesting bound at
// the token that opens it.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/qasm2_parameter_words.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

ExpressionPtr Parser::ParseQasm2Operand() {
  const SyntaxToken& token = Peek();
  const SourceSpan span = token.span;
  switch (token.kind) {
    case TokenKind::Plus:
    case TokenKind::Minus: {
      // A sign binds tighter than "*": -2*3 is (-2)*3, and 2*-3 is accepted.
      Nesting level(*this, kMaxQasm2ParameterNesting, kUndefinedOrInvalidParameter);
      const bool negate = Advance().kind == TokenKind::Minus;
      ExpressionPtr operand = ParseQasm2Operand();
      if (!negate) return operand;
      return MakeExpression(span, UnaryExpression{UnaryOperator::Negate, std::move(operand)});
    }
    case TokenKind::LeftParen: {
      Nesting level(*this, kMaxQasm2ParameterNesting, kUndefinedOrInvalidParameter);
      Advance();
      ExpressionPtr inner = ParseBinary(1);
      if (!At(TokenKind::RightParen)) FailAt(kRightParenthesisExpected, Peek().span);
      Advance();
      return inner;
    }
    case TokenKind::IntegerLiteral:
    case TokenKind::FloatLiteral: {
      const auto value = Qasm2NumberValue(token.text);
      if (!value) FailAt(kNumberFormatError, span);
      Advance();
      return MakeExpression(span, FloatLiteral{*value});
    }
    case TokenKind::Identifier: return ParseQasm2Name();
    default: FailAt(kUndefinedOrInvalidParameter, span);
  }
}

// A function word takes one argument in parentheses; any other name stands alone.
ExpressionPtr Parser::ParseQasm2Name() {
  const SyntaxToken& name = Peek();
  if (FindQasm2Function(name.text) == nullptr) {
    // A gate call's parameters have no formal parameters in scope.
    if (qasm2_names_unbound_ && !Qasm2Constant(name.text)) FailAt(kUndefinedOrInvalidParameter, name.span);
    Advance();
    return MakeExpression(name.span, Identifier{name.text, NextIdentifierId()});
  }
  Nesting level(*this, kMaxQasm2ParameterNesting, kUndefinedOrInvalidParameter);
  Advance();
  if (!At(TokenKind::LeftParen)) FailAt(kLeftParenthesisExpected, Peek().span);
  Advance();
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(ParseBinary(1));
  if (!At(TokenKind::RightParen)) FailAt(kRightParenthesisExpected, Peek().span);
  Advance();
  return MakeExpression(name.span, CallExpression{name.text, std::move(arguments), {}});
}

LeadingExpression ParseQasm2Parameter(const std::vector<SyntaxToken>& tokens) {
  LeadingExpression result;
  if (tokens.empty()) {
    result.diagnostic = SyntaxDiagnostic{kUndefinedOrInvalidParameter, {}, {}};
    return result;
  }
  Parser parser(tokens, Dialect::OpenQasm2);
  parser.ReadQasm2Parameters();
  try {
    result.expression = parser.ParseBinary(1);
    result.token_count = parser.position();
  } catch (const SyntaxFailure& failure) {
    result.diagnostic = failure.diagnostic;
  }
  return result;
}

}  // namespace zentrix::qasm_syntax
