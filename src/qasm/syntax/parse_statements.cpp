// Statement dispatch by the first token, and the simple statements.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_include_search.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/row_lookup.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

// A statement form: its first token, whether the row's routine starts after
// that token (true) or at it, and the routine.
using StatementRoutine = BuiltStatement (*)(Parser&, const SourceSpan&);
// The pointer type lets the table be a constexpr array. When consumes_first is set, ParseStatement
// advances past the token before it calls the routine. When it is clear, the routine reads the
// token itself, as a declaration reads its type from it.
struct StatementRow {
  TokenKind token;
  bool consumes_first;
  StatementRoutine parse;
};

// Each template instance binds one constant argument of a Parser routine, which turns that routine
// into a plain function matching StatementRoutine. For example,
// Declare<DeclarationModifier::Const> calls ParseDeclaration with Const.
template <DeclarationModifier Modifier>
BuiltStatement Declare(Parser& p, const SourceSpan& s) { return p.ParseDeclaration(s, Modifier); }
template <PassedOverKind Kind>
BuiltStatement PassOver(Parser& p, const SourceSpan& s) { return p.ParsePassedOver(s, Kind); }
template <JumpKind Kind>
BuiltStatement Jump(Parser& p, const SourceSpan& s) { return p.ParseJump(s, Kind); }
template <TypeKind Kind>
BuiltStatement OldRegister(Parser& p, const SourceSpan& s) { return p.ParseOldStyleRegister(s, Kind); }
template <bool Opaque>
BuiltStatement GateDefinitionRow(Parser& p, const SourceSpan& s) { return p.ParseGateDefinition(s, Opaque); }
// This wraps a Parser member that takes only the statement's start span.
template <BuiltStatement (Parser::*Routine)(const SourceSpan&)>
BuiltStatement Row(Parser& p, const SourceSpan& s) { return (p.*Routine)(s); }
// A bare "{ ... }" used as a statement. Its row leaves the "{" in place because ParseBracedBlock
// expects to read it, and the span is that of the "{".
BuiltStatement BlockRow(Parser& p, const SourceSpan& s) { return MakeStatement(s, BlockStatement{p.ParseBracedBlock()}); }
// In a gate body delay(t) q; is a gate like any other; elsewhere timing is passed over.
BuiltStatement DelayRow(Parser& p, const SourceSpan& s) {
  // The row does not consume "delay", so in a gate body the name head starts at that token and the
  // statement reads as a gate call with no modifiers.
  if (p.InGateBody()) return p.ParseGateCallFrom(s, {}, p.ParseNameHead());
  // Outside a gate body, "delay" is consumed here, since the row left it for this routine.
  p.Advance();
  return p.ParseDelay(s);
}
// "#" and no word: a pragma that lacks its keyword.
BuiltStatement HashRow(Parser& p, const SourceSpan&) { p.Fail(kPragmaExpected); }

constexpr StatementRow kStatementRows[] = {
    {TokenKind::OpenQasm, true, Row<&Parser::ParseVersion>},
    {TokenKind::Include, true, Row<&Parser::ParseInclude>},
    {TokenKind::Gate, true, GateDefinitionRow<false>},
    {TokenKind::Opaque, true, GateDefinitionRow<true>},
    {TokenKind::Def, true, Row<&Parser::ParseSubroutineDefinition>},
    {TokenKind::Extern, true, Row<&Parser::ParseExtern>},
    {TokenKind::If, true, Row<&Parser::ParseIf>},
    {TokenKind::For, true, Row<&Parser::ParseFor>},
    {TokenKind::While, true, Row<&Parser::ParseWhile>},
    {TokenKind::Switch, true, Row<&Parser::ParseSwitch>},
    {TokenKind::Box, true, Row<&Parser::ParseBox>},
    {TokenKind::Break, true, Jump<JumpKind::Break>},
    {TokenKind::Continue, true, Jump<JumpKind::Continue>},
    {TokenKind::End, true, Jump<JumpKind::End>},
    {TokenKind::Return, true, Row<&Parser::ParseReturn>},
    {TokenKind::Let, true, Row<&Parser::ParseAlias>},
    {TokenKind::Print, true, Row<&Parser::ParsePrint>},
    {TokenKind::Measure, true, Row<&Parser::ParseMeasure>},
    {TokenKind::Reset, true, Row<&Parser::ParseReset>},
    {TokenKind::Barrier, true, Row<&Parser::ParseBarrier>},
    {TokenKind::Const, true, Declare<DeclarationModifier::Const>},
    {TokenKind::Input, true, Declare<DeclarationModifier::Input>},
    {TokenKind::Output, true, Declare<DeclarationModifier::Output>},
    {TokenKind::Qreg, true, OldRegister<TypeKind::Qreg>},
    {TokenKind::Creg, true, OldRegister<TypeKind::Creg>},
    {TokenKind::Delay, false, DelayRow},
    {TokenKind::Duration, false, Declare<DeclarationModifier::None>},
    {TokenKind::Stretch, false, Declare<DeclarationModifier::None>},
    {TokenKind::Cal, true, PassOver<PassedOverKind::Cal>},
    {TokenKind::Defcal, true, PassOver<PassedOverKind::Defcal>},
    {TokenKind::Defcalgrammar, true, PassOver<PassedOverKind::Defcalgrammar>},
    {TokenKind::Inv, false, Row<&Parser::ParseModifiedGateCall>},
    {TokenKind::Pow, false, Row<&Parser::ParseModifiedGateCall>},
    {TokenKind::Ctrl, false, Row<&Parser::ParseModifiedGateCall>},
    {TokenKind::Negctrl, false, Row<&Parser::ParseModifiedGateCall>},
    {TokenKind::Gphase, false, Row<&Parser::ParseModifiedGateCall>},
    {TokenKind::Bit, false, Declare<DeclarationModifier::None>},
    {TokenKind::Int, false, Declare<DeclarationModifier::None>},
    {TokenKind::Uint, false, Declare<DeclarationModifier::None>},
    {TokenKind::Float, false, Declare<DeclarationModifier::None>},
    {TokenKind::Angle, false, Declare<DeclarationModifier::None>},
    {TokenKind::Complex, false, Declare<DeclarationModifier::None>},
    {TokenKind::Bool, false, Declare<DeclarationModifier::None>},
    {TokenKind::Array, false, Declare<DeclarationModifier::None>},
    {TokenKind::Qubit, false, Declare<DeclarationModifier::None>},
    {TokenKind::LeftBrace, false, BlockRow},
    {TokenKind::Hash, false, HashRow},
    {TokenKind::Identifier, false, Row<&Parser::ParseNameStatement>},
};

}  // namespace

BuiltStatement Parser::ParseStatement() {
  std::vector<Annotation> annotations;
  // Annotations are collected first and attached to the statement that follows them.
  while (At(TokenKind::Annotation)) {
    const SyntaxToken& token = Advance();
    annotations.push_back({token.text, token.span});
  }
  const SyntaxToken& first = Peek();
  // A lone ";" gives null, which ParseProgram and ParseBracedBlock drop. After annotations, a ";"
  // is not taken as empty. It has no row, so "@a ;" fails as an invalid instruction.
  if (first.kind == TokenKind::Semicolon && annotations.empty()) {
    Advance();
    return nullptr;
  }
  BuiltStatement statement;
  if (first.kind == TokenKind::Pragma) {
    statement = MakeStatement(first.span, PragmaStatement{first.text});
    Advance();
  } else if (const StatementRow* row = FindRow(kStatementRows, first.kind)) {
    // Every routine receives the first token's span as the statement's start, whether or not that
    // token has been consumed.
    if (row->consumes_first) Advance();
    statement = row->parse(*this, first.span);
  } else {
    // Fail throws, so statement is never left null for the annotation step below.
    Fail(kInvalidInstruction);
  }
  statement->annotations = std::move(annotations);
  return statement;
}

Block Parser::ParseBracedBlock() {
  Block block;
  block.braced = true;
  block.span = Expect(TokenKind::LeftBrace, kLeftCurlyBracesExpected).span;
  // The Nesting guard counts this block as one level until the function returns or throws. Blocks
  // nested past the limit fail here.
  Nesting level(*this);
  while (!At(TokenKind::RightBrace)) {
    // Without this check, the loop would keep reading at end of input, because Advance stays on
    // the last token there. Fail reports this case as an unexpected end of file.
    if (At(TokenKind::EndOfInput)) Fail(kRightCurlyBracketExpected);
    if (BuiltStatement statement = ParseStatement()) block.statements.push_back(std::move(statement));
    // Statements inside blocks also count toward the interrupt poll, so a long block still polls.
    CountStatementRead();
  }
  // This consumes the "}" that ended the loop.
  Advance();
  return block;
}

Block Parser::ParseBody() {
  if (At(TokenKind::LeftBrace)) return ParseBracedBlock();
  Block block;
  block.span = Peek().span;
  // A body that is just ";" gives an empty block. Because the ";" is caught here, ParseStatement
  // below cannot return null.
  if (Accept(TokenKind::Semicolon)) return block;
  Nesting level(*this);
  // One unbraced statement still counts as one nesting level, like a braced block.
  block.statements.push_back(ParseStatement());
  return block;
}

// A statement that opens with a name: an assignment, a gate call or a call.
BuiltStatement Parser::ParseNameStatement(const SourceSpan& start) {
  if (At(TokenKind::HardwareQubit)) Fail(kInvalidInstruction);
  NameHead head = ParseNameHead();
  // An assignment operator after the head makes the head the assignment's target. A call cannot be
  // a target, so "f(x) = 1;" fails at the operator.
  if (const auto op = AssignmentOperatorOf(Peek().kind)) {
    if (head.parenthesized) FailAt(kInvalidInstruction, Peek().span);
    Advance();
    ExpressionPtr target = ExpressionOf(std::move(head));
    ExpressionPtr value = ParseAssignedValueOrUnreadable();
    Expect(TokenKind::Semicolon, kSemicolonExpected);
    return MakeStatement(start, AssignmentStatement{std::move(target), *op, std::move(value)});
  }
  // A name or hardware qubit after the head is the first qubit operand, as in "h q;" or "rx(0.5)
  // q[0];".
  if (At(TokenKind::Identifier) || At(TokenKind::HardwareQubit)) return ParseGateCallFrom(start, {}, std::move(head));
  // Only a bare name, with no parentheses or brackets, can take arguments this way. "f 1, 2;" is
  // such a call, but "f[0] 1;" is not.
  if (!head.parenthesized && head.brackets.empty()) {
    // A name and its arguments without parentheses: a subroutine's call.
    if (At(TokenKind::RightParen)) Fail(kRightParenthesisNotExpected);
    if (StartsValueArgument(Peek().kind)) return ParseCallWithoutParentheses(start, std::move(head.name));
  }
  // Anything else is an expression statement, such as "f(x);" or "a[0];", and it must end at ";".
  ExpressionPtr expression = ExpressionOf(std::move(head));
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, ExpressionStatement{std::move(expression)});
}

BuiltStatement Parser::ParseVersion(const SourceSpan& start) {
  if (!At(TokenKind::IntegerLiteral) && !At(TokenKind::FloatLiteral)) Fail(kNotOpenQasm3Compliant);
  const SyntaxToken& token = Advance();
  // Every 3.x reads as 3: the version check looks at the first digit alone.
  if (dialect() == Dialect::OpenQasm3 && token.text.front() != '3') FailAt(kNotOpenQasm3Compliant, token.span);
  std::string version = token.text;
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, VersionStatement{std::move(version)});
}

BuiltStatement Parser::ParseInclude(const SourceSpan& start) {
  // Either kind of quoted literal is accepted as the path.
  if (!At(TokenKind::StringLiteral) && !At(TokenKind::BitStringLiteral)) Fail(kQuotationMarkExpected);
  std::string path = Advance().text;
  // An empty path, as in include "";, fails with the token after the path as the current one.
  if (path.empty()) Fail(kFilenameExpected);
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  // Only the name is classified here; no file is read.
  const bool builtIn = IsBuiltInInclude(path, dialect());
  return MakeStatement(start, IncludeStatement{std::move(path), builtIn});
}

BuiltStatement Parser::ParsePrint(const SourceSpan& start) {
  PrintStatement print{ParseArguments()};
  // Whatever follows the closing parenthesis, the end of input included, is no ";".
  if (!At(TokenKind::Semicolon)) FailAt(kSemicolonExpected, Peek().span);
  Advance();
  return MakeStatement(start, std::move(print));
}

BuiltStatement Parser::ParseAlias(const SourceSpan& start) {
  Name name = ExpectName(kIdentifierExpected);
  Expect(TokenKind::Equals, kAssignmentOperatorExpected);
  // The value must begin with a name, and ParseExpression then reads the rest of it, such as q1 ++
  // q2[0:1].
  if (!At(TokenKind::Identifier)) Fail(kQuantumRegisterExpected);
  ExpressionPtr value = ParseExpression();
  // An alias is registers joined by ++: anything else after one is refused as such.
  Expect(TokenKind::Semicolon, kConcatenationOrSemicolonExpected);
  return MakeStatement(start, AliasStatement{std::move(name), std::move(value)});
}

BuiltStatement Parser::ParseReturn(const SourceSpan& start) {
  // A bare "return;" keeps a null value.
  ExpressionPtr value = At(TokenKind::Semicolon) ? nullptr : ParseExpression();
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, ReturnStatement{std::move(value)});
}

BuiltStatement Parser::ParseJump(const SourceSpan& start, JumpKind kind) {
  // The row has already consumed the keyword, so only the ";" is left to read.
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, JumpStatement{kind});
}

// Calibration statements, and a delay of another form than delay[...], are
// kept as their kind only: a calibration block or definition up to its
// closing brace, the others up to their semicolon.
BuiltStatement Parser::ParsePassedOver(const SourceSpan& start, PassedOverKind kind) {
  // cal and defcal run up to their closing brace. defcalgrammar and delay run up to their ";". The
  // kept statement holds no duration and no operands.
  SkipBalanced(kind == PassedOverKind::Cal || kind == PassedOverKind::Defcal);
  return MakeStatement(start, PassedOverStatement{kind, nullptr, {}});
}

// delay[duration] operands, kept with its duration and operands, whose types
// are checked; any other form after "delay" is kept as its kind only (above).
BuiltStatement Parser::ParseDelay(const SourceSpan& start) {
  // "delay" has already been consumed. Only "delay[...]" is parsed fully; any other form, such as
  // "delay(5ns) q;", is skipped to its ";".
  if (!At(TokenKind::LeftBracket)) return ParsePassedOver(start, PassedOverKind::Delay);
  // The bracketed expression is read as a duration, so durationof(...) counts as a value inside
  // it.
  PassedOverStatement delay{PassedOverKind::Delay, ParseDurationDesignator(), {}};
  delay.operands = ParseOperands();
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  // As for gate calls, the duration's type is checked only after the ";" has been read.
  RequireDuration(delay.duration);
  return MakeStatement(start, std::move(delay));
}

void Parser::SkipBalanced(bool stopAtBrace) {
  // One counter covers all three bracket kinds together, so "(" and "]" balance each other here.
  uint32_t depth = 0;
  for (;;) {
    const TokenKind kind = Peek().kind;
    // Fail reports reaching end of input as an unexpected end of file, whichever code is passed.
    if (kind == TokenKind::EndOfInput) Fail(stopAtBrace ? kRightCurlyBracketExpected : kSemicolonExpected);
    // The token is consumed before it is classified, so the "}" or ";" that ends the skip is
    // passed over as well.
    Advance();
    if (kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket || kind == TokenKind::LeftBrace) {
      ++depth;
    } else if (kind == TokenKind::RightParen || kind == TokenKind::RightBracket || kind == TokenKind::RightBrace) {
      // The depth never goes below zero: a closer with no matching opener is passed over. For
      // example, in "defcal x q { a; }" the inner ";" sits at depth 1, and the final "}" brings
      // the depth back to 0 and ends the skip.
      if (depth > 0) --depth;
      if (depth == 0 && stopAtBrace && kind == TokenKind::RightBrace) return;
    } else if (depth == 0 && !stopAtBrace && kind == TokenKind::Semicolon) {
      return;
    }
  }
}

}  // namespace zentrix::qasm_syntax
