// OpenQASM 2 gate calls and gate definitions. A call's parameters are read
// by that language's expression grammar, where every number is a real; a
// definition's body keeps a parameter list that does not read as an
// unreadable value, refused only where the gate is applied.
#include <limits>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

bool FitsAnInt(const std::string& digits) {
  if (digits.size() > 10) return false;
  return std::stoull(digits) <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

bool IsFormalQubit(const std::vector<Name>& qubits, const std::string& name) {
  for (const Name& qubit : qubits) {
    if (qubit.text == name) return true;
  }
  return false;
}

// The exponent words of OpenQASM 2 numbers name no gate parameter.
bool IsExponentWord(const std::string& word) { return word == "e" || word == "E"; }

}  // namespace

void Parser::RequireQasm2CallOnWordLine(const SyntaxToken& word) const {
  const SyntaxToken& next = Peek();
  // Lines a "//" comment joins read as one.
  const bool sameLine =
      next.span.file == word.span.file && (next.span.line == word.span.line || next.after_line_comment);
  if (sameLine && next.kind == TokenKind::EndOfInput) RefuseAfterQasm2Token(kUnexpectedEndOfFile);
  if (!sameLine) FailAt(kUndefinedOrInvalidParameter, Qasm2LineEndPoint(word.span.file, word.span.line));
}

// word(parameters) operands; the operands start on the word's line.
BuiltStatement Parser::ParseQasm2GateCall() {
  const SyntaxToken& word = Advance();
  RequireQasm2CallOnWordLine(word);
  GateCall call;
  call.name = {word.text, word.span};
  if (Accept(TokenKind::LeftParen)) {
    call.parenthesized = true;
    qasm2_names_in_scope_.emplace();
    call.parameters = ParseQasm2CallParameters(false);
  }
  call.operands = ParseQasm2CallOperands();
  return MakeStatement(word.span, std::move(call));
}

// After "(": expressions separated by "," up to ")". In a call an expression
// that does not read is E19 after the token where it failed; in a gate body
// its own fault stands.
std::vector<ExpressionPtr> Parser::ParseQasm2CallParameters(bool inBody) {
  std::vector<ExpressionPtr> parameters;
  if (Accept(TokenKind::RightParen)) return parameters;
  for (;;) {
    try {
      parameters.push_back(ParseQasm2Expression());
    } catch (const SyntaxFailure&) {
      if (inBody) throw;
      RefuseAfterQasm2Token(kArithmeticExpressionError);
    }
    if (Accept(TokenKind::RightParen)) return parameters;
    if (!Accept(TokenKind::Comma)) RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
}

// a, b[i], ...; up to and with the ";".
std::vector<ExpressionPtr> Parser::ParseQasm2CallOperands() {
  std::vector<ExpressionPtr> operands;
  for (;;) {
    if (!At(TokenKind::Identifier) || !IsQasm2Register(TokenKind::Qreg, Peek().text)) {
      RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
    }
    operands.push_back(ParseQasm2RegisterOperand(false));
    if (Accept(TokenKind::Semicolon)) return operands;
    if (!Accept(TokenKind::Comma)) RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
}

ExpressionPtr Parser::ParseQasm2RegisterOperand(bool checked) {
  const SyntaxToken& name = Advance();
  ExpressionPtr operand = MakeExpression(name.span, Identifier{name.text, NextIdentifierId()});
  if (!At(TokenKind::LeftBracket)) return operand;
  return ParseQasm2Index(std::move(operand), checked);
}

// "[" index "]" after target; an index beyond an int is E12 after it.
ExpressionPtr Parser::ParseQasm2Index(ExpressionPtr target, bool checked) {
  const SourceSpan span = Advance().span;
  if (!At(TokenKind::IntegerLiteral)) {
    checked ? RefuseAfterQasm2Run(kNonNegativeIntegerExpected) : RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
  if (!FitsAnInt(Peek().text)) RefuseAfterQasm2Token(kNonNegativeIntegerExpected);
  const SyntaxToken& index = Advance();
  if (!At(TokenKind::RightBracket)) {
    checked ? RefuseAfterQasm2Run(kRightSquareBracketExpected) : RefuseBeforeQasm2Token(kUndefinedOrInvalidParameter);
  }
  Advance();
  std::vector<ExpressionPtr> indices;
  indices.push_back(MakeExpression(index.span, IntegerLiteral{index.text, 10}));
  return MakeExpression(span, IndexExpression{std::move(target), std::move(indices)});
}

// gate name(parameters) qubits { body } or opaque name(parameters) qubits;
BuiltStatement Parser::ParseQasm2GateDefinition() {
  const SyntaxToken& word = Advance();
  GateDefinition definition;
  definition.opaque = word.kind == TokenKind::Opaque;
  if (!At(TokenKind::Identifier)) RefuseBeforeQasm2Token(kIdentifierExpected);
  definition.name = {Peek().text, Peek().span};
  Advance();
  if (Accept(TokenKind::LeftParen)) {
    definition.parenthesized = true;
    definition.parameters = ParseQasm2GateParameters(definition.opaque);
  } else if (!At(TokenKind::Identifier)) {
    RefuseBeforeQasm2Token(kLeftParenthesisExpected);
  }
  definition.qubits = ParseQasm2GateQubits(definition.opaque ? TokenKind::Semicolon : TokenKind::LeftBrace);
  if (definition.opaque) {
    if (!Accept(TokenKind::Semicolon)) RefuseBeforeQasm2Token(kSemicolonExpected);
  } else {
    qasm2_names_in_scope_.emplace();
    for (const Name& name : definition.parameters) qasm2_names_in_scope_->push_back(name.text);
    definition.body = ParseQasm2GateBody(definition.qubits);
  }
  return MakeStatement(word.span, std::move(definition));
}

// After "(": names separated by "," up to ")"; a "," may end the list.
std::vector<Name> Parser::ParseQasm2GateParameters(bool opaque) {
  std::vector<Name> names;
  if (At(TokenKind::EndOfInput)) RefuseBeforeQasm2Token(kUnexpectedEndOfFile);
  if (Accept(TokenKind::RightParen)) return names;
  for (;;) {
    if (!At(TokenKind::Identifier) || (!opaque && IsExponentWord(Peek().text))) {
      RefuseBeforeQasm2Token(kParameterExpected);
    }
    names.push_back({Peek().text, Peek().span});
    Advance();
    if (Accept(TokenKind::RightParen)) return names;
    if (!Accept(TokenKind::Comma)) RefuseBeforeQasm2Token(kRightParenthesisExpected);
    if (Accept(TokenKind::RightParen) || At(TokenKind::EndOfInput)) return names;
  }
}

// Names up to the terminator, with or without commas between them.
std::vector<Name> Parser::ParseQasm2GateQubits(TokenKind terminator) {
  std::vector<Name> names;
  while (!At(terminator) && !At(TokenKind::EndOfInput)) {
    if (!At(TokenKind::Identifier)) RefuseBeforeQasm2Token(kParameterExpected);
    names.push_back({Peek().text, Peek().span});
    Advance();
    if (Accept(TokenKind::Comma) && (At(terminator) || At(TokenKind::EndOfInput))) break;
  }
  return names;
}

Block Parser::ParseQasm2GateBody(const std::vector<Name>& qubits) {
  Block block;
  block.braced = true;
  if (At(TokenKind::EndOfInput)) RefuseBeforeQasm2Token(kUnexpectedEndOfFile);
  block.span = Advance().span;
  Nesting level(*this);
  while (!Accept(TokenKind::RightBrace)) {
    if (At(TokenKind::EndOfInput)) RefuseBeforeQasm2Token(kUnexpectedEndOfFile);
    if (AtQasm2CommentOpen()) {
      SkipQasm2Comment();
      continue;
    }
    const size_t start = position_;
    try {
      block.statements.push_back(EndQasm2Statement(ParseQasm2BodyStatement(qubits)));
    } catch (const SyntaxFailure& failure) {
      // The body's fault waits for the definition's turn; the declaration ends at the next "}".
      position_ = start;
      const SourceSpan span = Peek().span;
      while (!At(TokenKind::RightBrace)) {
        if (At(TokenKind::EndOfInput)) RefuseBeforeQasm2Token(kUnexpectedEndOfFile);
        Advance();
      }
      ExpressionPtr held = MakeExpression(span, UnreadableExpression{failure.diagnostic, true});
      block.statements.push_back(MakeStatement(span, ExpressionStatement{std::move(held)}));
    }
  }
  return block;
}

// word(parameters) operands; in a gate body: a gate call or a barrier.
BuiltStatement Parser::ParseQasm2BodyStatement(const std::vector<Name>& qubits) {
  if (!At(TokenKind::Identifier) && !At(TokenKind::Barrier)) RefuseAfterQasm2Token(kInvalidInstruction);
  const SyntaxToken& word = Advance();
  GateCall call;
  call.name = {word.text, word.span};
  if (At(TokenKind::LeftParen)) {
    call.parenthesized = true;
    call.parameters = ParseQasm2BodyParameters();
  }
  call.operands = ParseQasm2BodyOperands(qubits);
  if (word.kind == TokenKind::Barrier) return MakeStatement(word.span, BarrierStatement{std::move(call.operands)});
  return MakeStatement(word.span, std::move(call));
}

// "(" expressions ")"; a list that does not read is one unreadable value
// holding its fault, and the tokens up to its matching ")" are passed over.
std::vector<ExpressionPtr> Parser::ParseQasm2BodyParameters() {
  const size_t open = position_;
  Advance();
  try {
    return ParseQasm2CallParameters(true);
  } catch (const SyntaxFailure& failure) {
    position_ = open;
    const SourceSpan span = Peek().span;
    uint32_t depth = 0;
    do {
      if (At(TokenKind::LeftParen)) ++depth;
      if (At(TokenKind::RightParen)) --depth;
      Advance();
    } while (depth > 0 && !At(TokenKind::EndOfInput));
    std::vector<ExpressionPtr> parameters;
    parameters.push_back(MakeExpression(span, UnreadableExpression{failure.diagnostic, true}));
    return parameters;
  }
}

// Formal qubits, register bits name[i] and qubit numbers, "," between them
// or not, up to the ";".
std::vector<ExpressionPtr> Parser::ParseQasm2BodyOperands(const std::vector<Name>& qubits) {
  std::vector<ExpressionPtr> operands;
  while (!Accept(TokenKind::Semicolon)) {
    if (At(TokenKind::EndOfInput)) RefuseBeforeQasm2Token(kUnexpectedEndOfFile);
    if (At(TokenKind::IntegerLiteral)) {
      if (!FitsAnInt(Peek().text)) RefuseAfterQasm2Token(kNonNegativeIntegerExpected);
      operands.push_back(MakeExpression(Peek().span, IntegerLiteral{Peek().text, 10}));
      Advance();
    } else if (At(TokenKind::Identifier)) {
      const bool formal = IsFormalQubit(qubits, Peek().text);
      // Any other name is a register's, and takes an index.
      if (!formal && !IsQasm2Register(TokenKind::Qreg, Peek().text)) RefuseAfterQasm2Token(kIdentifierExpected);
      const SyntaxToken& name = Advance();
      ExpressionPtr operand = MakeExpression(name.span, Identifier{name.text, NextIdentifierId()});
      if (!formal && !At(TokenKind::LeftBracket)) RefuseAfterQasm2Token(kLeftSquareBracketExpected);
      if (!formal) operand = ParseQasm2Index(std::move(operand), true);
      operands.push_back(std::move(operand));
    } else {
      RefuseAfterQasm2Token(kIdentifierExpected);
    }
    Accept(TokenKind::Comma);
  }
  return operands;
}

}  // namespace zentrix::qasm_syntax
