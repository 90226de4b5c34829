// Branches, loops, switch and box.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

ExpressionPtr Parser::ParseCondition() {
  Expect(TokenKind::LeftParen, kLeftParenthesisExpected);
  ExpressionPtr condition = ParseExpression();
  Expect(TokenKind::RightParen, kRightParenthesisExpected);
  return condition;
}

BuiltStatement Parser::ParseIf(const SourceSpan& start) {
  IfStatement statement;
  statement.condition = ParseCondition();
  statement.thenBody = ParseBody();
  if (Accept(TokenKind::Else)) statement.elseBody = ParseBody();
  return MakeStatement(start, std::move(statement));
}

// for type name in iterable body
BuiltStatement Parser::ParseFor(const SourceSpan& start) {
  ForStatement statement;
  if (!AtScalarType()) Fail(kUndefinedOrInvalidParameter);
  statement.variableType = ParseType();
  statement.variable = ExpectName(kInvalidInstruction);
  Expect(TokenKind::In, kInKeywordExpected);
  statement.iterable = ParseLoopIterable();
  statement.body = ParseBody();
  return MakeStatement(start, std::move(statement));
}

// [range], {set}, or an expression naming an array or register.
ExpressionPtr Parser::ParseLoopIterable() {
  if (At(TokenKind::LeftBrace)) return ParseBraceList();
  if (!Accept(TokenKind::LeftBracket)) {
    if (!At(TokenKind::Identifier)) Fail(kInvalidInstruction);
    return ParsePostfix();
  }
  ExpressionPtr range = ParseIndexItem();
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return range;
}

BuiltStatement Parser::ParseWhile(const SourceSpan& start) {
  WhileStatement statement;
  statement.condition = ParseCondition();
  statement.body = ParseBody();
  return MakeStatement(start, std::move(statement));
}

// switch (subject) { case v1, v2 { ... } default { ... } }
BuiltStatement Parser::ParseSwitch(const SourceSpan& start) {
  SwitchStatement statement;
  statement.subject = ParseCondition();
  Expect(TokenKind::LeftBrace, kLeftCurlyBracesExpected);
  Nesting level(*this);
  while (!Accept(TokenKind::RightBrace)) {
    SwitchCase entry;
    entry.span = Peek().span;
    if (Accept(TokenKind::Default)) {
      entry.isDefault = true;
    } else {
      Expect(TokenKind::Case, kRightCurlyBracketExpected);
      if (At(TokenKind::LeftBrace)) Fail(kEmptyCaseStatement);
      do {
        entry.values.push_back(ParseExpression());
      } while (Accept(TokenKind::Comma));
    }
    entry.body = ParseBracedBlock();
    statement.cases.push_back(std::move(entry));
  }
  return MakeStatement(start, std::move(statement));
}

// box [duration] { body }
BuiltStatement Parser::ParseBox(const SourceSpan& start) {
  BoxStatement statement;
  if (At(TokenKind::LeftBracket)) statement.duration = ParseDesignator();
  statement.body = ParseBracedBlock();
  return MakeStatement(start, std::move(statement));
}

}  // namespace zentrix::qasm_syntax
