// Gate calls with their modifiers, measure, reset and barrier.
#include <algorithm>
#include <iterator>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/row_lookup.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

// One row per modifier keyword, found by its token. takes_argument says whether "(" may follow the
// keyword, and needs_argument says whether it must.
struct ModifierRow {
  TokenKind token;
  ModifierKind kind;
  bool takes_argument;
  bool needs_argument;
};
// inv takes no argument, pow must have one, and ctrl and negctrl may have one or not. So "pow @ x
// q;" fails, while "ctrl @ x q;" reads.
constexpr ModifierRow kModifiers[] = {
    {TokenKind::Inv, ModifierKind::Inv, false, false},
    {TokenKind::Pow, ModifierKind::Pow, true, true},
    {TokenKind::Ctrl, ModifierKind::Ctrl, true, false},
    {TokenKind::Negctrl, ModifierKind::Negctrl, true, false},
};

}  // namespace

// Modifiers in any order, each followed by "@", then the gate: a name or "gphase".
BuiltStatement Parser::ParseModifiedGateCall(const SourceSpan& start) {
  std::vector<GateModifier> modifiers;
  // Each pass reads one keyword, its optional "(argument)" and the "@". The loop ends at the first
  // token that has no row. For example, "ctrl(2) @ inv @ x q;" gives two modifiers: ctrl with
  // argument 2, then inv with none.
  while (const ModifierRow* row = FindRow(kModifiers, Peek().kind)) {
    GateModifier modifier{row->kind, Advance().span, nullptr};
    if (At(TokenKind::LeftParen)) {
      // "inv(" fails here at the "(", before the argument is read.
      if (!row->takes_argument) Fail(kInvalidModifierSequence);
      Advance();
      modifier.argument = ParseExpression();
      Expect(TokenKind::RightParen, kRightParenthesisExpected);
    } else if (row->needs_argument) {
      // A modifier whose argument is required, with no "(" after it, fails at the token that
      // stands there instead.
      Fail(kLeftParenthesisExpected);
    }
    // A modifier not followed by "@" is reported as an invalid instruction, not as a missing "@".
    Expect(TokenKind::At, kInvalidInstruction);
    modifiers.push_back(std::move(modifier));
  }
  // A bare gphase statement reaches here too, with no modifiers read. After any modifiers, only a
  // name or gphase may follow, so "inv @ 3 q;" fails at the 3.
  if (!At(TokenKind::Identifier) && !At(TokenKind::Gphase)) Fail(kInvalidModifierSequence);
  return ParseGateCallFrom(start, std::move(modifiers), ParseNameHead());
}

// The head is name, name(parameters), or either followed by [duration].
BuiltStatement Parser::ParseGateCallFrom(const SourceSpan& start, std::vector<GateModifier> modifiers,
                                         NameHead head) {
  GateCall call;
  call.modifiers = std::move(modifiers);
  call.name = std::move(head.name);
  call.parenthesized = head.parenthesized;
  call.parameters = std::move(head.arguments);
  // Brackets after a gate name can only be one duration. Two groups fail at the last group's span,
  // and one group with zero or several items fails at its own span. For example, "x[1, 2] q;" and
  // "x[a][b] q;" both fail.
  if (head.brackets.size() > 1 || (head.brackets.size() == 1 && head.brackets[0].items.size() != 1)) {
    FailAt(kInvalidInstruction, head.brackets.back().span);
  }
  if (!head.brackets.empty()) call.duration = std::move(head.brackets[0].items[0]);
  // An immediate ";" gives an empty list, which only gphase is allowed to keep.
  call.operands = ParseOperands();
  // Only gphase acts on no qubit; any other token than ";" after the operands
  // is the error gate calls have always reported.
  if (call.operands.empty() && call.name.text != "gphase") Fail(kMissingArguments);
  Expect(TokenKind::Semicolon, kMissingArguments);
  // The duration's type is checked only once the whole statement has read, so a syntax fault later
  // in it is reported first.
  RequireDuration(call.duration);
  return MakeStatement(start, std::move(call));
}

// These are literals, true and false, and the prefix operators "-", "!" and "~", none of which can
// begin a qubit operand. A name is not among them, so "f a;" is still read as a gate call.
bool Parser::StartsValueArgument(TokenKind kind) {
  constexpr TokenKind kStarts[] = {TokenKind::IntegerLiteral, TokenKind::FloatLiteral, TokenKind::ImaginaryLiteral,
                                   TokenKind::BitStringLiteral, TokenKind::StringLiteral, TokenKind::True,
                                   TokenKind::False, TokenKind::Minus, TokenKind::Exclamation, TokenKind::Tilde};
  return std::find(std::begin(kStarts), std::end(kStarts), kind) != std::end(kStarts);
}

// f 1, 2; calls f with 1 and 2: the operands of a gate call's form that only
// a subroutine takes.
BuiltStatement Parser::ParseCallWithoutParentheses(const SourceSpan& start, Name name) {
  GateCall call;
  call.name = std::move(name);
  // At least one expression is read. The caller has already seen that the first token starts a
  // value.
  do {
    call.operands.push_back(ParseExpression());
  } while (Accept(TokenKind::Comma));
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(call));
}

std::vector<ExpressionPtr> Parser::ParseOperands() {
  std::vector<ExpressionPtr> operands;
  // An empty list is allowed here. The callers decide what it means: for barrier it means every
  // qubit, and for a gate call only gphase accepts it.
  if (At(TokenKind::Semicolon)) return operands;
  do {
    // Each operand must begin with a name or a hardware qubit. ParsePostfix then reads any indices
    // after it, as in q[0] or $1.
    if (!At(TokenKind::Identifier) && !At(TokenKind::HardwareQubit)) Fail(kMissingArguments);
    operands.push_back(ParsePostfix());
  } while (Accept(TokenKind::Comma));
  return operands;
}

ExpressionPtr Parser::ParseQubitOperand() {
  // This is the same check as ParseOperands makes, but it reports a missing quantum register
  // rather than missing arguments.
  if (!At(TokenKind::Identifier) && !At(TokenKind::HardwareQubit)) Fail(kQuantumRegisterExpected);
  return ParsePostfix();
}

// measure q -> c; or measure q;
BuiltStatement Parser::ParseMeasure(const SourceSpan& start) {
  MeasureStatement statement;
  statement.operand = ParseQubitOperand();
  // The "-> target" part is optional. The target must begin with a name: a hardware qubit is
  // refused there.
  if (Accept(TokenKind::Arrow)) {
    if (!At(TokenKind::Identifier)) Fail(kClassicalRegisterExpected);
    statement.target = ParsePostfix();
  }
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(statement));
}

BuiltStatement Parser::ParseReset(const SourceSpan& start) {
  ResetStatement statement{ParseQubitOperand()};
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(statement));
}

// barrier; (every qubit) or barrier a, b[1];
BuiltStatement Parser::ParseBarrier(const SourceSpan& start) {
  BarrierStatement statement{ParseOperands()};
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(statement));
}

}  // namespace zentrix::qasm_syntax
