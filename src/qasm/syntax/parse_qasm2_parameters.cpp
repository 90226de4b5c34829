// OpenQASM 2 gate parameters: the shared precedence climbing over that
// language's operators, with its own operands. Every level that opens
// (a sign, a parenthesis, a function) counts against the nesting bound at
// the token that opens it.
#include <algorithm>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/qasm2_parameter_words.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

bool IsExponentMark(const SyntaxToken& token) {
  return token.kind == TokenKind::Identifier && (token.text == "e" || token.text == "E");
}

bool IsSign(const SyntaxToken& token) { return token.kind == TokenKind::Plus || token.kind == TokenKind::Minus; }

}  // namespace

// "**" is two multiplications in OpenQASM 2, and its second "*" starts no operand.
ExpressionPtr Parser::ParseQasm2Expression() {
  ExpressionPtr expression = ParseBinary(1);
  if (At(TokenKind::Power)) {
    SourceSpan second = Peek().span;
    second.column += 1;
    second.length = 1;
    FailAt(kUndefinedOrInvalidParameter, second);
  }
  return expression;
}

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
      ExpressionPtr inner = ParseQasm2Expression();
      if (!At(TokenKind::RightParen)) FailAt(kRightParenthesisExpected, Peek().span);
      Advance();
      return inner;
    }
    case TokenKind::IntegerLiteral:
    case TokenKind::FloatLiteral: return ParseQasm2Number();
    case TokenKind::Identifier: return ParseQasm2Name();
    default: FailAt(kUndefinedOrInvalidParameter, span);
  }
}

// A number's parts may stand apart: digits, ".", digits, then after a point
// "e" or "E", a sign and digits, as in 2 . 5 or 1.5 e -3.
ExpressionPtr Parser::ParseQasm2Number() {
  const SourceSpan span = Peek().span;
  std::string text = Advance().text;
  bool point = text.find('.') != std::string::npos;
  if (!point && At(TokenKind::Dot)) {
    text += Advance().text;
    if (At(TokenKind::IntegerLiteral)) text += Advance().text;
    point = true;
  }
  const bool exponent = text.find_first_of("eE") != std::string::npos;
  const size_t digits = IsSign(Peek(1)) ? 2 : 1;
  if (point && !exponent && IsExponentMark(Peek()) && At(TokenKind::IntegerLiteral, digits)) {
    for (size_t i = 0; i <= digits; ++i) text += Advance().text;
  }
  const auto value = Qasm2NumberValue(text);
  if (!value) {
    --position_;  // the importer stands at the literal's last part
    FailAt(kNumberFormatError, span);
  }
  return MakeExpression(span, FloatLiteral{*value});
}

// A function word takes one argument in parentheses; any other name stands alone.
ExpressionPtr Parser::ParseQasm2Name() {
  const SyntaxToken& name = Peek();
  if (FindQasm2Function(name.text) == nullptr) {
    // A name that is neither a constant nor in scope is the first fault from the left.
    const auto& scope = qasm2_names_in_scope_;
    const bool inScope = !scope || std::find(scope->begin(), scope->end(), name.text) != scope->end();
    if (!inScope && !Qasm2Constant(name.text)) FailAt(kUndefinedOrInvalidParameter, name.span);
    Advance();
    return MakeExpression(name.span, Identifier{name.text, NextIdentifierId()});
  }
  Nesting level(*this, kMaxQasm2ParameterNesting, kUndefinedOrInvalidParameter);
  Advance();
  if (!At(TokenKind::LeftParen)) FailAt(kLeftParenthesisExpected, Peek().span);
  Advance();
  std::vector<ExpressionPtr> arguments;
  arguments.push_back(ParseQasm2Expression());
  if (!At(TokenKind::RightParen)) FailAt(kRightParenthesisExpected, Peek().span);
  Advance();
  return MakeExpression(name.span, CallExpression{name.text, std::move(arguments), {}});
}

LeadingExpression ParseQasm2Parameter(const std::vector<SyntaxToken>& tokens,
                                      std::optional<std::vector<std::string>> names_in_scope) {
  LeadingExpression result;
  if (tokens.empty()) {
    result.diagnostic = SyntaxDiagnostic{kUndefinedOrInvalidParameter, {}, {}};
    return result;
  }
  // The names are the parser's from its construction: moved into a parser made before,
  // gcc 12 at -O1 reports the assignment's read of its empty list as maybe uninitialised.
  Parser parser(tokens, std::move(names_in_scope));
  try {
    result.expression = parser.ParseQasm2Expression();
    result.token_count = parser.position();
  } catch (const SyntaxFailure& failure) {
    result.diagnostic = failure.diagnostic;
  }
  return result;
}

}  // namespace zentrix::qasm_syntax
