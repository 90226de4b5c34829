// Branches, loops, switch and box.
#include <limits>
#include <string>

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

// An else-if chain is read in a loop, each `else if` becoming an else body
// holding one if statement: a long chain nests no deeper than one if.
BuiltStatement Parser::ParseIf(const SourceSpan& start) {
  BuiltStatement head = ParseIfArm(start);
  IfStatement* last = &std::get<IfStatement>(head->node);
  while (Accept(TokenKind::Else)) {
    if (!At(TokenKind::If)) {
      last->else_body = ParseBody();
      break;
    }
    Block arm;
    arm.span = Advance().span;
    BuiltStatement inner = ParseIfArm(arm.span);
    IfStatement* next = &std::get<IfStatement>(inner->node);
    arm.statements.push_back(std::move(inner));
    last->else_body = std::move(arm);
    last = next;
  }
  return head;
}

BuiltStatement Parser::ParseIfArm(const SourceSpan& start) {
  IfStatement statement;
  statement.condition = ParseCondition();
  // `if (c);` has no statement to run: refused at its "if", as the loops' lone ";".
  if (At(TokenKind::Semicolon)) FailAt(kInvalidInstruction, start);
  statement.then_body = ParseBody();
  return MakeStatement(start, std::move(statement));
}

// for type name in iterable body
BuiltStatement Parser::ParseFor(const SourceSpan& start) {
  ForStatement statement;
  if (!AtScalarType()) Fail(kUndefinedOrInvalidParameter);
  CheckLoopDesignator();
  statement.variable_type = ParseType();
  statement.variable = ExpectName(kInvalidInstruction);
  Expect(TokenKind::In, kInKeywordExpected);
  statement.iterable = ParseLoopIterable();
  // A loop has a body: a lone ";" is none.
  if (At(TokenKind::Semicolon)) Fail(kLeftCurlyBracesExpected);
  statement.body = ParseBody();
  return MakeStatement(start, std::move(statement));
}

// A loop variable's width is a literal integer of 32 bits; a complex one
// names its float type in brackets.
void Parser::CheckLoopDesignator() const {
  if (At(TokenKind::Complex) && !At(TokenKind::LeftBracket, 1)) FailAt(kLeftSquareBracketExpected, Peek(1).span);
  if (At(TokenKind::Complex) || !At(TokenKind::LeftBracket, 1)) return;
  const SyntaxToken& width = Peek(2);
  if (width.kind != TokenKind::IntegerLiteral) return;  // refused where the loop runs
  if (width.text.size() > 10 || std::stoll(width.text) > std::numeric_limits<int32_t>::max()) {
    FailAt(kUndefinedOrInvalidParameter, width.span);
  }
}

// [range], {set}, or an expression naming an array or register.
ExpressionPtr Parser::ParseLoopIterable() {
  if (At(TokenKind::LeftBrace)) return ParseLoopSet();
  if (!Accept(TokenKind::LeftBracket)) {
    if (!At(TokenKind::Identifier)) Fail(kInvalidInstruction);
    return ParsePostfix();
  }
  ExpressionPtr range = ParseIndexItem();
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return range;
}

// {a, b, ...}: the values of a loop, parted by commas only.
ExpressionPtr Parser::ParseLoopSet() {
  const SourceSpan span = Expect(TokenKind::LeftBrace, kLeftCurlyBracesExpected).span;
  BraceList set;
  while (!Accept(TokenKind::RightBrace)) {
    set.elements.push_back(ParseExpression());
    if (At(TokenKind::RightBrace)) continue;
    if (At(TokenKind::EndOfInput)) Fail(kUnexpectedEndOfFile);
    if (!Accept(TokenKind::Comma)) Fail(kUndefinedOrInvalidParameter);
  }
  return MakeExpression(span, std::move(set));
}

BuiltStatement Parser::ParseWhile(const SourceSpan& start) {
  WhileStatement statement;
  statement.condition = ParseCondition();
  // A while loop's body is always a braced block.
  if (!At(TokenKind::LeftBrace)) Fail(kLeftCurlyBracesExpected);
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
      entry.is_default = true;
    } else {
      Expect(TokenKind::Case, kRightCurlyBracketExpected);
      if (At(TokenKind::LeftBrace)) Fail(kEmptyCaseStatement);
      // case 1, 2, { ... }: a trailing comma before the body is allowed.
      do {
        entry.values.push_back(ParseExpression());
      } while (Accept(TokenKind::Comma) && !At(TokenKind::LeftBrace));
    }
    entry.body = ParseBracedBlock();
    statement.cases.push_back(std::move(entry));
  }
  return MakeStatement(start, std::move(statement));
}

// box [duration] { body }
BuiltStatement Parser::ParseBox(const SourceSpan& start) {
  BoxStatement statement;
  if (At(TokenKind::LeftBracket)) statement.duration = ParseDurationDesignator();
  statement.body = ParseBracedBlock();
  RequireDuration(statement.duration);
  return MakeStatement(start, std::move(statement));
}

}  // namespace zentrix::qasm_syntax
