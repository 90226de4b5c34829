// Expressions by precedence climbing over the operator table.
#include <charconv>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/literal_values.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/values/builtin_functions.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

// Parses a full expression by starting the climb at precedence 1, so every binary operator down to
// "++" may join. The whole climb runs under one Nesting scope.
ExpressionPtr Parser::ParseExpression() {
  Nesting level(*this);
  return ParseBinary(1);
}

// measure q: an operand like any other (measure q[0] == 1, 2 * measure q).
ExpressionPtr Parser::ParseMeasureOperand() {
  // The span starts at "measure". When the operand's last token is on the same line, the span
  // widens to end at that token. For example, with "measure" at column 5 and "]" at column 16 of
  // length 1, the length becomes 16 + 1 - 5 = 12.
  SourceSpan span = Advance().span;
  MeasureExpression measure{ParseQubitOperand()};
  // The value covers its operand: a report of it names the place after it.
  const SourceSpan& last = tokens_[position_ - 1].span;
  if (last.file == span.file && last.line == span.line) span.length = last.column + last.length - span.column;
  return MakeExpression(span, std::move(measure));
}

// Uses precedence climbing: one operand is read, then operators of at least minPrecedence keep
// joining. A left-associative operator parses its right side at precedence + 1, so 1 - 2 - 3 is (1
// - 2) - 3. "**" reuses its own precedence, so 2 ** 3 ** 2 is 2 ** (3 ** 2).
ExpressionPtr Parser::ParseBinary(uint8_t minPrecedence) {
  const DepthScope scope(*this);
  ExpressionPtr left = ParseUnary();
  for (bool joined = false;; joined = true) {
    // In OpenQASM 2 gate parameters only "+", "-", "*", "/" and "%" join, and any other token ends
    // the expression.
    const auto info = BinaryOperatorOf(Peek().kind, qasm2_parameters_ ? Dialect::OpenQasm2 : Dialect::OpenQasm3);
    if (!info || info->precedence < minPrecedence) return left;
    const SourceSpan span = Advance().span;
    const uint8_t next = info->right_associative ? info->precedence : static_cast<uint8_t>(info->precedence + 1);
    ExpressionPtr right;
    if (info->right_associative) {
      // Each right-associative link recurses, so it enters a Nesting level. A left chain loops
      // instead and is counted by DeepenExpression below.
      Nesting level(*this);
      right = ParseBinary(next);
    } else {
      right = ParseBinary(next);
    }
    // Each link after the first stands over the chain made so far.
    if (joined) DeepenExpression();
    left = MakeExpression(span, BinaryExpression{info->op, std::move(left), std::move(right)});
  }
}

// A unary operator takes an operand that may hold "**", which binds tighter:
// -2 ** 2 is -(2 ** 2), and 2 ** -1 is 2 ** (-1). A leading "+" is dropped.
ExpressionPtr Parser::ParseUnary() {
  // OpenQASM 2 gate parameters are read by ParseQasm2Operand, with no unary or plus handling here.
  if (qasm2_parameters_) return ParseQasm2Operand();
  if (At(TokenKind::Plus)) {  // unary plus: the operand itself, as in C
    Advance();
    Nesting level(*this);
    return ParseUnary();
  }
  const auto op = UnaryOperatorOf(Peek().kind);
  if (!op) return ParsePostfix();
  const SourceSpan span = Advance().span;
  Nesting level(*this);
  // The operand is parsed at kUnaryPrecedence + 1 = 13, so only "**" joins it. In -2 ** 2 the
  // operand is 2 ** 2, while -a * b stops before "*" and negates a alone.
  ExpressionPtr operand = ParseBinary(kUnaryPrecedence + 1);
  return MakeExpression(span, UnaryExpression{*op, std::move(operand)});
}

ExpressionPtr Parser::ParsePostfix() {
  const DepthScope scope(*this);
  ExpressionPtr expression = ParsePrimary();
  // Each further "[...]" wraps the expression built so far, so a[1][2] is an index of the index
  // a[1].
  for (bool indexed = false; At(TokenKind::LeftBracket); indexed = true) {
    if (indexed) DeepenExpression();  // an index on an index
    expression = ParseIndexSuffix(std::move(expression));
  }
  return expression;
}

ExpressionPtr Parser::ParseIndexSuffix(ExpressionPtr target) {
  const SourceSpan span = Peek().span;
  std::vector<ExpressionPtr> indices = ParseBracketItems();
  return MakeExpression(span, IndexExpression{std::move(target), std::move(indices)});
}

// Reads one or more comma-separated items, each a plain expression, a range or a brace list. An
// empty "[]" fails while reading its first item.
std::vector<ExpressionPtr> Parser::ParseBracketItems() {
  Expect(TokenKind::LeftBracket, kLeftSquareBracketExpected);
  Nesting level(*this);
  std::vector<ExpressionPtr> items;
  do {
    items.push_back(ParseIndexItem());
  } while (Accept(TokenKind::Comma));
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return items;
}

// Reads a name, which may be a keyword token spelled by TokenKindText, then an optional argument
// list and any index brackets. The parts are kept apart until ExpressionOf builds the tree from
// them.
NameHead Parser::ParseNameHead() {
  NameHead head;
  const SyntaxToken& name = Advance();
  head.name = {name.kind == TokenKind::Identifier ? name.text : std::string(TokenKindText(name.kind)), name.span};
  if (At(TokenKind::LeftParen)) {
    head.parenthesized = true;
    head.arguments = ParseCallArguments(head.name.text, head.surplus_comma);
  }
  const DepthScope scope(*this);
  while (At(TokenKind::LeftBracket)) {
    if (!head.brackets.empty()) DeepenExpression();  // an index on an index
    const SourceSpan span = Peek().span;
    head.brackets.push_back({span, ParseBracketItems()});
  }
  return head;
}

// Builds the call or identifier, then wraps it in one IndexExpression per bracket group in order,
// so name[1][2] nests as (name[1])[2].
ExpressionPtr Parser::ExpressionOf(NameHead head) {
  ExpressionPtr expression =
      head.parenthesized
          ? MakeExpression(head.name.span, CallExpression{head.name.text, std::move(head.arguments), head.surplus_comma})
          : MakeExpression(head.name.span, Identifier{head.name.text, NextIdentifierId()});
  for (NameHead::Brackets& brackets : head.brackets) {
    expression = MakeExpression(brackets.span, IndexExpression{std::move(expression), std::move(brackets.items)});
  }
  return expression;
}

// start:end, start:step:end, with any bound left open ("1:", ":2", ":").
ExpressionPtr Parser::ParseIndexItem() {
  // A brace list is taken whole. Otherwise, a first expression not followed by ":" is returned as
  // a plain index.
  if (At(TokenKind::LeftBrace)) return ParseBraceList();
  const SourceSpan span = Peek().span;
  ExpressionPtr first;
  if (!At(TokenKind::Colon)) {
    first = ParseExpression();
    if (!At(TokenKind::Colon)) return first;
  }
  RangeExpression range;
  range.start = std::move(first);
  Advance();
  const auto bound = [this]() -> ExpressionPtr {
    // A bound is open when the next token already ends it: ":", "]" or ",".
    if (At(TokenKind::Colon) || At(TokenKind::RightBracket) || At(TokenKind::Comma)) return nullptr;
    return ParseExpression();
  };
  range.end = bound();
  // With a second ":", the middle value first read as the end becomes the step. So 0:2:10 gives
  // start 0, step 2 and end 10, while 0:2 keeps end 2 with no step.
  if (Accept(TokenKind::Colon)) {
    range.step = std::move(range.end);
    range.end = bound();
  }
  return MakeExpression(span, std::move(range));
}

ExpressionPtr Parser::ParseBraceList() {
  const SourceSpan span = Expect(TokenKind::LeftBrace, kLeftCurlyBracesExpected).span;
  Nesting level(*this);
  BraceList list;
  if (!At(TokenKind::RightBrace)) {
    do {
      // Allows a trailing comma, so {1, 2,} holds two elements and {} holds none.
      if (At(TokenKind::RightBrace)) break;  // a trailing comma
      list.elements.push_back(At(TokenKind::LeftBrace) ? ParseBraceList() : ParseExpression());
    } while (Accept(TokenKind::Comma));
  }
  Expect(TokenKind::RightBrace, kRightCurlyBracketExpected);
  return MakeExpression(span, std::move(list));
}

// taken is the most arguments the callee accepts, and the comma following exactly that many
// arguments is recorded. With taken 1, "f(a, b)" records the comma after a. With taken 0 nothing
// is recorded, because one argument is always read before the check.
std::vector<ExpressionPtr> Parser::ParseArguments(std::size_t taken, SourceSpan* surplusComma) {
  Expect(TokenKind::LeftParen, kLeftParenthesisExpected);
  Nesting level(*this);
  std::vector<ExpressionPtr> arguments;
  if (!At(TokenKind::RightParen)) {
    do {
      arguments.push_back(ParseExpression());
      // A name or number right after an argument: the comma before it is missing.
      if (At(TokenKind::Identifier) || At(TokenKind::IntegerLiteral) || At(TokenKind::FloatLiteral) ||
          At(TokenKind::BitStringLiteral))
        Fail(kCommaExpected);
      if (arguments.size() == taken && At(TokenKind::Comma)) *surplusComma = Peek().span;
    } while (Accept(TokenKind::Comma));
  }
  Expect(TokenKind::RightParen, kRightParenthesisExpected);
  return arguments;
}

std::vector<ExpressionPtr> Parser::ParseCallArguments(const std::string& name, SourceSpan& surplusComma) {
  const qasm::BuiltinFunction* builtin = qasm::FindBuiltinFunction(name);
  // Names that are not built-in pass 0, so no surplus comma is recorded for them.
  return ParseArguments(builtin != nullptr ? builtin->max_arguments : 0, &surplusComma);
}

ExpressionPtr Parser::ParsePrimary() {
  const SyntaxToken& token = Peek();
  const SourceSpan span = token.span;
  switch (token.kind) {
    // A built-in function's name without "(" fails. Any other bare name becomes an identifier with
    // an id from NextIdentifierId.
    case TokenKind::Identifier: {
      std::string name = Advance().text;
      if (!At(TokenKind::LeftParen)) {
        // A built-in function's name is no value: its arguments' "(" is due.
        if (qasm::FindBuiltinFunction(name) != nullptr) Fail(kLeftParenthesisExpected);
        return MakeExpression(span, Identifier{std::move(name), NextIdentifierId()});
      }
      CallExpression call{std::move(name), {}, {}};
      call.arguments = ParseCallArguments(call.name, call.surplus_comma);
      return MakeExpression(span, std::move(call));
    }
    case TokenKind::HardwareQubit: {
      uint64_t index = 0;
      const char* end = token.text.data() + token.text.size();
      // Any text from_chars does not consume fails with kPhysicalQubitError before the token is
      // taken.
      if (std::from_chars(token.text.data(), end, index).ptr != end) Fail(kPhysicalQubitError);
      Advance();
      return MakeExpression(span, HardwareQubit{index});
    }
    // Parentheses add no node: the inner expression is returned with its own span.
    case TokenKind::LeftParen: {
      Advance();
      ExpressionPtr inner = ParseExpression();
      Expect(TokenKind::RightParen, kRightParenthesisExpected);
      return inner;
    }
    case TokenKind::LeftBrace: return ParseBraceList();
    case TokenKind::Measure: return ParseMeasureOperand();
    // durationof is read only inside a timing context. Elsewhere it falls through to the checks
    // below.
    case TokenKind::Durationof:
      if (in_timing_) return ParseDurationOf();
      break;
    default: break;
  }
  // A scalar type word starts a cast written as type(operand).
  if (AtScalarType()) {
    TypePtr type = ParseType();
    Expect(TokenKind::LeftParen, kLeftParenthesisExpected);
    ExpressionPtr operand = ParseExpression();
    Expect(TokenKind::RightParen, kRightParenthesisExpected);
    return MakeExpression(span, CastExpression{std::move(type), std::move(operand)});
  }
  return ParseLiteral();
}

// Kept as a call of durationof without arguments: what it times is not simulated.
ExpressionPtr Parser::ParseDurationOf() {
  // The braced block is parsed for its syntax and then dropped.
  const SourceSpan span = Advance().span;
  Expect(TokenKind::LeftParen, kLeftParenthesisExpected);
  ParseBracedBlock();
  Expect(TokenKind::RightParen, kRightParenthesisExpected);
  return MakeExpression(span, CallExpression{"durationof", {}, {}});
}

// A token that is no literal fails with kArithmeticExpressionError, which ParseAssignedValue turns
// into kInvalidInstruction.
ExpressionPtr Parser::ParseLiteral() {
  const SyntaxToken& token = Peek();
  const SourceSpan span = token.span;
  switch (token.kind) {
    case TokenKind::IntegerLiteral: Advance(); return MakeExpression(span, IntegerLiteralOf(token));
    case TokenKind::FloatLiteral: {
      // A spelling beyond double's range, such as 1e400, gives nothing and fails with
      // kNumberFormatError before the token is consumed.
      const auto value = FloatValueOf(token.text);
      if (!value) Fail(kNumberFormatError);
      Advance();
      return MakeExpression(span, FloatLiteral{*value});
    }
    case TokenKind::ImaginaryLiteral: {
      const auto value = ImaginaryValueOf(token);
      if (!value) Fail(kNumberFormatError);
      Advance();
      return MakeExpression(span, ImaginaryLiteral{*value});
    }
    case TokenKind::TimingLiteral: {
      const auto value = TimingLiteralOf(token);
      if (!value) Fail(kNumberFormatError);
      Advance();
      return MakeExpression(span, *value);
    }
    case TokenKind::BitStringLiteral: Advance(); return MakeExpression(span, BitStringLiteralOf(token));
    case TokenKind::StringLiteral: Advance(); return MakeExpression(span, StringLiteral{token.text});
    case TokenKind::True: Advance(); return MakeExpression(span, BoolLiteral{true});
    case TokenKind::False: Advance(); return MakeExpression(span, BoolLiteral{false});
    default: Fail(kArithmeticExpressionError);
  }
}

}  // namespace zentrix::qasm_syntax
