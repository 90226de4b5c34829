// OpenQASM 2 statements, read into the same tree as OpenQASM 3's. That
// language's faults keep the codes its reports have always given, each at
// the point they name (qasm2_report_place.hpp). The grammar's operands name
// registers that qreg and creg statements declare; whether a gate exists,
// takes what it is given, and whether sizes and indices fit is the reader's
// of the tree to check.
#include <limits>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_include_search.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"
#include "qasm/syntax/row_lookup.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

// A statement form by its first word, whether it may stand as the
// statement of an if, and whether it declares (the header, an include, a
// register or a gate): a declaration's fault is reported before anything is
// checked of what the program declares, any other statement's in its turn.
struct Qasm2StatementRow {
  TokenKind token;
  BuiltStatement (Parser::*parse)();
  bool conditioned;
  bool declares;
};

constexpr Qasm2StatementRow kQasm2StatementRows[] = {
    {TokenKind::Identifier, &Parser::ParseQasm2GateCall, true, false},
    {TokenKind::Measure, &Parser::ParseQasm2Measure, true, false},
    {TokenKind::Reset, &Parser::ParseQasm2Reset, true, false},
    {TokenKind::Barrier, &Parser::ParseQasm2Barrier, true, false},
    {TokenKind::OpenQasm, &Parser::ParseQasm2Version, false, true},
    {TokenKind::Include, &Parser::ParseQasm2Include, false, true},
    {TokenKind::Qreg, &Parser::ParseQasm2Register, false, true},
    {TokenKind::Creg, &Parser::ParseQasm2Register, false, true},
    {TokenKind::Gate, &Parser::ParseQasm2GateDefinition, false, true},
    {TokenKind::Opaque, &Parser::ParseQasm2GateDefinition, false, true},
    {TokenKind::If, &Parser::ParseQasm2If, false, false},
};

bool DeclaresInQasm2(TokenKind kind) {
  const Qasm2StatementRow* row = FindRow(kQasm2StatementRows, kind);
  return row != nullptr && row->declares;
}

// Lines a "//" comment joins read as one.
bool OnLineOf(const SyntaxToken& token, const SyntaxToken& word) {
  return token.span.file == word.span.file && (token.span.line == word.span.line || token.after_line_comment);
}

// The number a register size or an index gives, when it fits an int.
std::optional<uint32_t> SmallCount(const SyntaxToken& token) {
  if (token.kind != TokenKind::IntegerLiteral || token.text.size() > 10) return std::nullopt;
  const uint64_t value = std::stoull(token.text);
  if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

void Parser::FindQasm2Registers() {
  for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
    if (tokens_[i + 1].kind != TokenKind::Identifier) continue;
    if (tokens_[i].kind == TokenKind::Qreg) qasm2_quantum_registers_.insert(tokens_[i + 1].text);
    if (tokens_[i].kind == TokenKind::Creg) qasm2_classical_registers_.insert(tokens_[i + 1].text);
  }
}

bool Parser::IsQasm2Register(TokenKind kind, const std::string& name) const {
  const auto& names = kind == TokenKind::Qreg ? qasm2_quantum_registers_ : qasm2_classical_registers_;
  return names.count(name) != 0;
}

void Parser::RefuseBeforeQasm2Token(int32_t code) const { FailAt(code, Qasm2PointBefore(Peek())); }

void Parser::RefuseAfterQasm2Token(int32_t code) const { FailAt(code, Qasm2PointAfter(Peek())); }

void Parser::RefuseAfterQasm2Run(int32_t code) const { FailAt(code, Qasm2PointAfterRun(Peek())); }

BuiltStatement Parser::ParseQasm2Statement() {
  if (Accept(TokenKind::Semicolon)) return nullptr;
  if (AtQasm2CommentOpen()) {
    SkipQasm2Comment();
    return nullptr;
  }
  const Qasm2StatementRow* row = FindRow(kQasm2StatementRows, Peek().kind);
  if (row != nullptr && row->declares) return EndQasm2Statement((this->*row->parse)());
  const size_t start = position_;
  try {
    if (row == nullptr) {
      // Any other token is read as a gate call's word, and names no instruction.
      ParseQasm2GateCall();
      FailAt(kInvalidInstruction, Qasm2PointAfter(tokens_[position_ - 1]));
    }
    return EndQasm2Statement((this->*row->parse)());
  } catch (const SyntaxFailure& failure) {
    return HoldQasm2Fault(start, failure.diagnostic);
  }
}

// A statement that does not read stands in the tree as its fault, reported
// when the statements run; the declarations after it are still read. Its
// tokens are passed over up to its ";" or the next declaring word.
BuiltStatement Parser::HoldQasm2Fault(size_t start, const SyntaxDiagnostic& fault) {
  position_ = start;
  const SourceSpan span = Advance().span;
  while (!At(TokenKind::EndOfInput) && !At(TokenKind::Semicolon) && !DeclaresInQasm2(Peek().kind)) Advance();
  Accept(TokenKind::Semicolon);
  ExpressionPtr held = MakeExpression(span, UnreadableExpression{fault, true});
  return MakeStatement(span, ExpressionStatement{std::move(held)});
}

BuiltStatement Parser::EndQasm2Statement(BuiltStatement statement) const {
  statement->end = Qasm2PointAfter(tokens_[position_ - 1]);
  return statement;
}

bool Parser::AtQasm2CommentOpen() const { return At(TokenKind::Unknown) && Peek().text == "/*"; }

void Parser::SkipQasm2Comment() {
  uint32_t depth = 0;
  for (;;) {
    if (At(TokenKind::EndOfInput)) RefuseAfterQasm2Token(kUnexpectedEndOfFile);
    const SyntaxToken& token = Advance();
    if (token.kind != TokenKind::Unknown) continue;
    if (token.text == "/*") ++depth;
    if (token.text == "*/" && --depth == 0) return;
  }
}

// OPENQASM 2.0; the version must stand on the header's line. Once one
// header is accepted, later headers of any version are passed over.
BuiltStatement Parser::ParseQasm2Version() {
  const SyntaxToken& word = Advance();
  std::string version;
  if (At(TokenKind::EndOfInput)) return MakeStatement(word.span, VersionStatement{version});
  if (!OnLineOf(Peek(), word)) {
    if (!qasm2_header_seen_) FailAt(kNotQasm2Compliant, Qasm2LineEndPoint(word.span.file, word.span.line));
    return MakeStatement(word.span, VersionStatement{version});
  }
  if (At(TokenKind::FloatLiteral) || At(TokenKind::IntegerLiteral)) version = Advance().text;
  if (version == "2.0") {
    qasm2_header_seen_ = true;
  } else if (!qasm2_header_seen_) {
    RefuseBeforeQasm2Token(kNotQasm2Compliant);
  }
  Accept(TokenKind::Semicolon);
  return MakeStatement(word.span, VersionStatement{std::move(version)});
}

BuiltStatement Parser::ParseQasm2Include() {
  const SyntaxToken& word = Advance();
  if (!At(TokenKind::StringLiteral)) RefuseAfterQasm2Token(kQuotationMarkExpected);
  const SyntaxToken& name = Advance();
  if (!At(TokenKind::Semicolon)) RefuseAfterQasm2Run(kSemicolonExpected);
  // The standard gates of OpenQASM 3 are no OpenQASM 2 file without its header.
  if (name.text == "stdgates.inc" && !qasm2_header_seen_) RefuseAfterQasm2Token(kNotQasm2Compliant);
  Advance();
  // Its file could not be read: refused now that its statement is read.
  for (size_t i = 0; unread_includes_ != nullptr && i < unread_includes_->size(); ++i) {
    const SyntaxDiagnostic& unread = (*unread_includes_)[i];
    const SourceSpan& at = unread.span;
    if (at.file == name.span.file && at.line == name.span.line && at.column == name.span.column) {
      throw SyntaxFailure{unread};
    }
  }
  const bool builtIn = IsBuiltInInclude(name.text, Dialect::OpenQasm2);
  return MakeStatement(word.span, IncludeStatement{name.text, builtIn});
}

// qreg name[size]; creg name[size];
BuiltStatement Parser::ParseQasm2Register() {
  const SyntaxToken& word = Advance();
  auto type = std::make_unique<TypeNode>();
  type->kind = word.kind == TokenKind::Qreg ? TypeKind::Qreg : TypeKind::Creg;
  type->span = word.span;
  if (!At(TokenKind::Identifier)) RefuseBeforeQasm2Token(kIdentifierExpected);
  Declaration declaration;
  declaration.name = {Peek().text, Peek().span};
  Advance();
  if (!At(TokenKind::LeftBracket)) RefuseBeforeQasm2Token(kLeftSquareBracketExpected);
  Advance();
  if (At(TokenKind::FloatLiteral)) {
    // The size's digits end at its point, where "]" is due.
    const SyntaxToken& size = Peek();
    SourceSpan point = size.span;
    point.column += static_cast<uint32_t>(size.text.find('.'));
    point.length = 0;
    FailAt(kRightSquareBracketExpected, point);
  }
  if (!SmallCount(Peek())) RefuseBeforeQasm2Token(kNonNegativeIntegerExpected);
  const SyntaxToken& size = Advance();
  type->designator = MakeExpression(size.span, IntegerLiteral{size.text, 10});
  if (!Accept(TokenKind::RightBracket)) RefuseBeforeQasm2Token(kRightSquareBracketExpected);
  if (!Accept(TokenKind::Semicolon)) RefuseBeforeQasm2Token(kSemicolonExpected);
  declaration.type = std::move(type);
  return MakeStatement(word.span, std::move(declaration));
}

// if (c == n) statement; or if (c[i] == n) statement;
BuiltStatement Parser::ParseQasm2If() {
  const SyntaxToken& word = Advance();
  if (!Accept(TokenKind::LeftParen)) RefuseAfterQasm2Token(kLeftParenthesisExpected);
  if (!At(TokenKind::Identifier)) RefuseAfterQasm2Token(kIdentifierExpected);
  if (!IsQasm2Register(TokenKind::Creg, Peek().text)) RefuseAfterQasm2Token(kClassicalRegisterExpected);
  const SyntaxToken& name = Advance();
  ExpressionPtr subject = MakeExpression(name.span, Identifier{name.text, NextIdentifierId()});
  IfStatement statement;
  statement.condition = ParseQasm2Equality(std::move(subject));
  if (!Accept(TokenKind::RightParen)) RefuseAfterQasm2Token(kRightParenthesisExpected);
  statement.then_body.span = Peek().span;
  statement.then_body.statements.push_back(ParseQasm2ConditionedStatement());
  return MakeStatement(word.span, std::move(statement));
}

// [index] == value, each "=" of "==" a token of its own or not.
ExpressionPtr Parser::ParseQasm2Equality(ExpressionPtr subject) {
  const bool indexed = At(TokenKind::LeftBracket);
  if (indexed) subject = ParseQasm2Index(std::move(subject), true);
  const SourceSpan span = Peek().span;
  if (!Accept(TokenKind::EqualEqual)) {
    if (!At(TokenKind::Equals)) RefuseAfterQasm2Token(indexed ? kEqualityCheckExpected : kLeftSquareBracketExpected);
    Advance();
    if (!Accept(TokenKind::Equals)) RefuseAfterQasm2Run(kEqualityCheckExpected);
  }
  if (!At(TokenKind::IntegerLiteral)) RefuseAfterQasm2Run(kNonNegativeIntegerExpected);
  const SyntaxToken& value = Advance();
  ExpressionPtr right = MakeExpression(value.span, IntegerLiteral{value.text, 10});
  return MakeExpression(span, BinaryExpression{BinaryOperator::Equal, std::move(subject), std::move(right)});
}

BuiltStatement Parser::ParseQasm2ConditionedStatement() {
  const Qasm2StatementRow* row = FindRow(kQasm2StatementRows, Peek().kind);
  if (row == nullptr || !row->conditioned) {
    RequireQasm2CallOnWordLine(Advance());
    RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
  return EndQasm2Statement((this->*row->parse)());
}

// measure a -> b; or measure a[i] -> b[j];
BuiltStatement Parser::ParseQasm2Measure() {
  const SyntaxToken& word = Advance();
  if (!At(TokenKind::Identifier) || !IsQasm2Register(TokenKind::Qreg, Peek().text)) {
    RefuseAfterQasm2Token(kInvalidRegisterName);
  }
  MeasureStatement statement;
  statement.operand = ParseQasm2RegisterOperand(true);
  const bool indexed = statement.operand->As<IndexExpression>() != nullptr;
  if (!Accept(TokenKind::Arrow)) {
    if (!At(TokenKind::Minus)) RefuseAfterQasm2Token(indexed ? kInvalidOperator : kLeftSquareBracketExpected);
    Advance();
    if (!Accept(TokenKind::Greater)) RefuseAfterQasm2Token(kInvalidOperator);
  }
  if (!At(TokenKind::Identifier)) RefuseAfterQasm2Token(kClassicalRegisterExpected);
  if (!IsQasm2Register(TokenKind::Creg, Peek().text)) RefuseAfterQasm2Token(kInvalidRegisterName);
  const SyntaxToken& target = Advance();
  statement.target = MakeExpression(target.span, Identifier{target.text, NextIdentifierId()});
  // A bit goes to a bit, a register to a register.
  if (indexed) {
    if (!At(TokenKind::LeftBracket)) RefuseAfterQasm2Token(kLeftSquareBracketExpected);
    statement.target = ParseQasm2Index(std::move(statement.target), true);
    if (!Accept(TokenKind::Semicolon)) RefuseAfterQasm2Run(kSemicolonExpected);
  } else if (!Accept(TokenKind::Semicolon)) {
    RefuseAfterQasm2Token(kSemicolonExpected);
  }
  return MakeStatement(word.span, std::move(statement));
}

// reset a; reset a[i];
BuiltStatement Parser::ParseQasm2Reset() {
  const SyntaxToken& word = Advance();
  RequireQasm2CallOnWordLine(word);
  if (!At(TokenKind::Identifier) || !IsQasm2Register(TokenKind::Qreg, Peek().text)) {
    RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
  ResetStatement statement{ParseQasm2RegisterOperand(false)};
  if (!Accept(TokenKind::Semicolon)) RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  return MakeStatement(word.span, std::move(statement));
}

// barrier a, b[i], ...;
BuiltStatement Parser::ParseQasm2Barrier() {
  const SyntaxToken& word = Advance();
  RequireQasm2CallOnWordLine(word);
  return MakeStatement(word.span, BarrierStatement{ParseQasm2CallOperands()});
}

}  // namespace zentrix::qasm_syntax
