// Blocks, if/else chains, switch and box: the statements that choose which of
// their bodies run. Nothing is compiled: a branch that does not run is read
// over, and a body that runs is read from the source while it runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Line ends and lone semicolons between statements are read over in a block.
bool IsStatementGap(int32_t kind) {
  return kind == TokenCarriageReturn || kind == TokenLineFeed || kind == TokenSemicolon;
}

}  // namespace

// The destructor drops the levels too, so a block left by an exception or an early error return
// still releases them.
OpenQASM::ScopeLevels::~ScopeLevels() { Drop(); }

// Pops levels until exactly keep_ remain, releasing each one first. A second call does nothing, so
// calling it early and again from the destructor is harmless.
void OpenQASM::ScopeLevels::Drop() {
  while (reader_.scopes.size() > keep_) {
    reader_.scopes.back().Release();
    reader_.scopes.pop_back();
  }
}

// reserve demands extra headroom: entry succeeds only when depth plus reserve is below
// kMaxNestingDepth. On refusal the depth is unchanged and entered is false, so the destructor does
// not decrement.
OpenQASM::NestingGuard::NestingGuard(OpenQASM& reader, uint32_t reserve) : reader_(reader) {
  entered = reader_.nesting_depth + reserve < kMaxNestingDepth;
  if (entered) {
    ++reader_.nesting_depth;
  } else {
    reader_.Fail(kFeatureNotSupported);
  }
}

OpenQASM::NestingGuard::~NestingGuard() {
  if (entered) --reader_.nesting_depth;
}

// Executes the statements of a braced block until its matching "}". preparedLevel means the caller
// already pushed the block's scope; initialVariable is added to that level; call is non-null only
// when "return" is allowed.
StatementResult OpenQASM::ExecuteCompoundStatement(QuantumCircuit& circuit, QASMToken& token,
                                                   std::unique_ptr<QASMVariable> initialVariable,
                                                   bool preparedLevel, SubroutineCall* call) {
  if (token.kind != TokenLeftBrace) {
    Fail(kInvalidInstruction, token.text.size());
    return StatementResult::Error;
  }
  NestingGuard nesting(*this);
  if (!nesting.entered) return StatementResult::Error;
  QASMSourcePosition blockStart;
  // Saved just after "{", so leaveBlock can rewind here and read over the whole block by brace
  // matching.
  SavePosition(blockStart);
  if (!preparedLevel) scopes.emplace_back();
  const uint64_t level = scopes.size() - 1;
  if (initialVariable) scopes.back().variables.Add(std::move(initialVariable));
  // The block's own level goes on every way out, an exception included (an
  // if condition that fails is evaluated once more).
  ScopeLevels ownLevel(*this, preparedLevel ? scopes.size() : level);
  const auto removeOwnLevel = [&] { ownLevel.Drop(); };
  // Leaves by the block's closing brace: break, end and return read over the rest.
  const auto leaveBlock = [&](StatementResult result) {
    removeOwnLevel();
    RestorePosition(&blockStart);
    // SkipBraceBlock starts from a "{", which the rewound position no longer holds as the current
    // token.
    token.kind = TokenLeftBrace;
    return SkipBraceBlock(token) ? result : StatementResult::Error;
  };
  ReadNext(*this, token);
  for (;;) {
    if (IsStatementGap(token.kind)) {
      ReadNext(*this, token);
      continue;
    }
    switch (token.kind) {
      // The closing brace has been read, and the block's level is gone before returning.
      case TokenRightBrace: removeOwnLevel(); return StatementResult::Ok;
      case TokenEndOfInput:
        Fail(kUnexpectedEndOfFile);
        removeOwnLevel();
        return StatementResult::Error;
      case TokenBreak: return leaveBlock(StatementResult::Break);
      // Unlike break and end, continue does not rewind and read over the rest of the block here.
      case TokenContinue: removeOwnLevel(); return StatementResult::Continue;
      case TokenEnd: return leaveBlock(StatementResult::End);
      case TokenReturn:
        // Error returns skip removeOwnLevel; ownLevel's destructor drops the level instead.
        if (call == nullptr) {
          Fail(kReturnNotExpected, token.text.size());
          return StatementResult::Error;
        }
        ReadNext(*this, token);
        if (!ExecuteReturn(circuit, token, *call)) return StatementResult::Error;
        return leaveBlock(StatementResult::Ok);
      default: break;
    }
    // Every other statement is handled by ExecuteBlock at this block's level; CloseBrace from it
    // ends the block just as "}" does here.
    switch (ExecuteBlock(circuit, token, level)) {
      case StatementResult::Error: return StatementResult::Error;
      case StatementResult::End: return leaveBlock(StatementResult::End);
      case StatementResult::Continue: removeOwnLevel(); return StatementResult::Continue;
      case StatementResult::Break: return leaveBlock(StatementResult::Break);
      case StatementResult::CloseBrace: removeOwnLevel(); return StatementResult::Ok;
      case StatementResult::Ok: ReadNext(*this, token); break;
    }
  }
}

// A single-statement branch runs in the innermost open level with no new scope, but still counts
// toward the nesting limit.
StatementResult OpenQASM::ExecuteNestedStatement(QuantumCircuit& circuit, QASMToken& token) {
  NestingGuard nesting(*this);
  if (!nesting.entered) return StatementResult::Error;
  return ExecuteBlock(circuit, token, scopes.size() - 1);
}

// Tries a real evaluation first, then rewinds and tries a complex one. "if (1im)" fails as a real
// number but is true as a complex one.
bool OpenQASM::EvaluateCondition(QuantumCircuit& circuit, QASMToken& token, bool& isTrue) {
  QASMSourcePosition conditionStart;
  SavePosition(conditionStart);
  const int32_t codeBefore = errorCode;
  const EvaluationResult<double> real = EvaluateFloat64Expression(*this, &circuit, token, {});
  if (real.ok) {
    isTrue = real.value != 0.0;
    return true;
  }
  // A condition that is no real number may still be a complex one.
  RestorePosition(&conditionStart);
  const EvaluationResult<Complex128> complex = EvaluateComplex128Expression(*this, &circuit, token, {});
  if (!complex.ok) return false;
  // The error code from the failed real attempt is cleared only when the complex attempt succeeds;
  // if it fails too, its own code remains.
  errorCode = codeBefore;
  isTrue = complex.value.real() != 0.0 || complex.value.imag() != 0.0;
  return true;
}

// After a branch has run, any "else" body is read over; otherwise the token is pushed back for the
// caller.
bool OpenQASM::ReadOverElse(QASMToken& token) {
  ReadNext(*this, token);
  if (token.kind == TokenElse) return SkipElseBody(token);
  UngetString(token.text);
  return true;
}

// Returns Ok without reading anything when the token is not "if".
StatementResult OpenQASM::ExecuteIf(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenIf) return StatementResult::Ok;
  // An else-if chain is walked here, one pass per "if", so its length costs no stack.
  for (;;) {
    ReadNext(*this, token);
    if (token.kind != TokenLeftParen) {
      Fail(kLeftParenthesisExpected, token.text.size());
      return StatementResult::Error;
    }
    bool isTrue = false;
    if (!EvaluateCondition(circuit, token, isTrue)) return StatementResult::Error;
    ReadNext(*this, token);
    // A branch is a statement or a block; an empty statement is neither.
    if (token.kind == TokenSemicolon) {
      Fail(kInvalidInstruction, token.text.size());
      return StatementResult::Error;
    }
    if (isTrue) return ExecuteTakenBranch(circuit, token);
    // A non-brace branch is read over by SkipIfElseChain, since that statement may itself be an
    // if-else.
    const bool skipped = token.kind == TokenLeftBrace ? SkipBraceBlock(token) : SkipIfElseChain(token);
    if (!skipped) return StatementResult::Error;
    ReadNext(*this, token);
    if (token.kind != TokenElse) {
      // With no else, the token read ahead is pushed back so the caller reads it next.
      UngetString(token.text);
      return StatementResult::Ok;
    }
    ReadNext(*this, token);
    if (token.kind == TokenIf) continue;
    // A plain else body runs like a taken branch, but no further else can follow it.
    const StatementResult result = token.kind == TokenLeftBrace
                                       ? ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr)
                                       : ExecuteNestedStatement(circuit, token);
    switch (result) {
      case StatementResult::Error:
      case StatementResult::End:
      case StatementResult::Continue:
      case StatementResult::Break: return result;
      // Ok and CloseBrace both mean the if statement completed.
      default: return StatementResult::Ok;
    }
  }
}

// Runs the chosen branch, then reads over any else chain after it, unless the result is Error, End
// or Continue, which propagate at once.
StatementResult OpenQASM::ExecuteTakenBranch(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind == TokenLeftBrace) {
    const StatementResult result = ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr);
    switch (result) {
      case StatementResult::Error:
      case StatementResult::End:
      case StatementResult::Continue: return result;
      // A break from the branch block must still read over its else before the break result
      // propagates.
      case StatementResult::Break:
        ReadNext(*this, token);
        if (token.kind == TokenElse) return SkipElseBody(token) ? result : StatementResult::Error;
        // The if statement ended: the break leaves the enclosing block.
        if (!SkipBraceBlock(token)) return StatementResult::Error;
        return ReadOverElse(token) ? result : StatementResult::Error;
      default: return ReadOverElse(token) ? StatementResult::Ok : StatementResult::Error;
    }
  }
  const StatementResult result = ExecuteNestedStatement(circuit, token);
  switch (result) {
    case StatementResult::Error:
    case StatementResult::End:
    case StatementResult::Continue: return result;
    // A break from a single statement reads over any else, then propagates.
    case StatementResult::Break: return ReadOverElse(token) ? result : StatementResult::Error;
    default:
      ReadNext(*this, token);
      // An optional ";" after a single-statement branch is consumed before the check for else.
      if (token.kind != TokenSemicolon) UngetString(token.text);
      return ReadOverElse(token) ? StatementResult::Ok : StatementResult::Error;
  }
}

// Judged from the first token only: true and false are refused, names pass only when they are int
// or uint, and other tokens such as numbers or "(" pass. "switch (2.5)" passes here but fails the
// trunc check.
bool OpenQASM::IsIntegerOperand(const QASMToken& token) {
  switch (token.kind) {
    case TokenTrue:
    case TokenFalse:
      return false;
    case TokenIdentifier: {
      const QASMVariable* variable = FindScopedVariable(token.text);
      if (variable == nullptr) return true;  // the evaluation reports it
      return variable->dataType == QASMDataType::Int || variable->dataType == QASMDataType::UInt;
    }
    default:
      return true;
  }
}

// The first pass reads each case's values and body position, reading over the bodies. Then the
// matching case, or else the default, runs once with no fall-through, and reading resumes at the
// switch's "}".
StatementResult OpenQASM::ExecuteSwitch(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenSwitch) return StatementResult::Ok;
  const auto fail = [&](int32_t code) {
    Fail(code);
    return StatementResult::Error;
  };
  ReadNext(*this, token);
  if (token.kind != TokenLeftParen) return fail(kLeftParenthesisExpected);
  ReadNext(*this, token);
  // The controlling value is an integer: a float, bool or bit operand is refused.
  if (!IsIntegerOperand(token)) return fail(kInvalidDataType);
  const EvaluationResult<double> control = EvaluateFloat64Expression(*this, &circuit, token, {});
  if (!control.ok) return StatementResult::Error;
  // 3.0 is accepted and 3.5 is refused.
  if (std::trunc(control.value) != control.value) return fail(kInvalidDataType);
  ReadNext(*this, token);
  if (token.kind != TokenRightParen) return fail(kRightParenthesisExpected);
  ReadNext(*this, token);
  if (token.kind != TokenLeftBrace) return fail(kLeftCurlyBracesExpected);
  ReadNext(*this, token);

  // One case or default: its integer values, and the position of its "{".
  struct Case {
    std::vector<int64_t> values;  // empty: the default
    QASMSourcePosition body;
  };
  std::vector<Case> cases;
  bool defaultSeen = false;
  for (;;) {
    Case entry;
    if (token.kind == TokenCase) {
      // A case after the default is refused, so the default is always last.
      if (defaultSeen) return fail(kRightCurlyBracketExpected);  // the default comes last
      ReadNext(*this, token);
      // A comma-separated list of values continues while the token can start an expression.
      while (std::find(expressionStartKinds.begin(), expressionStartKinds.end(), token.kind) !=
             expressionStartKinds.end()) {
        // Case values are integer constants.
        if (const QASMVariable* variable = token.kind == TokenIdentifier ? FindScopedVariable(token.text) : nullptr;
            variable != nullptr && !variable->isConst) {
          // A name used as a case value must be const.
          return fail(kNumericalValueExpected);
        }
        if (!IsIntegerOperand(token)) return fail(kInvalidDataType);
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, {});
        if (!value.ok) return StatementResult::Error;
        if (std::trunc(value.value) != value.value) return fail(kInvalidDataType);
        entry.values.push_back(DoubleToInt64(value.value));
        ReadNext(*this, token);
        if (token.kind != TokenComma) break;
        ReadNext(*this, token);
      }
      // "case" followed directly by its body has no values.
      if (entry.values.empty()) return fail(kEmptyCaseStatement);
    } else if (token.kind == TokenDefault) {
      if (defaultSeen) return fail(kMoreThanOneDefault);
      defaultSeen = true;
      ReadNext(*this, token);
    } else if (token.kind == TokenRightBrace) {
      // The "}" is pushed back so it can be read again from switchEnd after a body runs.
      UngetString(token.text);
      break;
    } else {
      return fail(kRightCurlyBracketExpected);
    }
    // Each value is checked against earlier values in the same case and in every earlier case, so
    // "case 1, 1" and two separate "case 1" both fail.
    for (size_t i = 0; i < entry.values.size(); ++i) {
      const int64_t value = entry.values[i];
      bool repeated = std::find(entry.values.begin(), entry.values.begin() + i, value) != entry.values.begin() + i;
      for (const Case& earlier : cases) {
        repeated = repeated || std::find(earlier.values.begin(), earlier.values.end(), value) != earlier.values.end();
      }
      if (repeated) return fail(kCaseMembersNotUnique);
    }
    if (token.kind != TokenLeftBrace) return fail(kLeftCurlyBracesExpected);
    SavePosition(entry.body);
    cases.push_back(std::move(entry));
    if (!SkipBraceBlock(token)) return StatementResult::Error;
    ReadNext(*this, token);
  }
  // A switch with only a default, or with nothing, is refused.
  const bool anyCase = std::any_of(cases.begin(), cases.end(), [](const Case& entry) { return !entry.values.empty(); });
  if (!anyCase) return fail(kEmptyCaseStatement);
  QASMSourcePosition switchEnd;
  // Saved after the "}" was pushed back, so the ReadNext below reads that brace.
  SavePosition(switchEnd);

  const int64_t chosenValue = DoubleToInt64(control.value);
  const Case* chosen = nullptr;
  for (const Case& entry : cases) {
    if (std::find(entry.values.begin(), entry.values.end(), chosenValue) != entry.values.end()) {
      chosen = &entry;
      break;
    }
  }
  // The default is taken only when no case value matched.
  for (const Case& entry : cases) {
    if (chosen == nullptr && entry.values.empty()) chosen = &entry;
  }
  if (chosen != nullptr) {
    RestorePosition(&chosen->body);
    token.kind = TokenLeftBrace;
    switch (ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr)) {
      case StatementResult::Error: return StatementResult::Error;
      case StatementResult::End: return StatementResult::End;
      // continue is refused inside a switch body; break returns at once, without the check for the
      // closing "}" below.
      case StatementResult::Continue: return fail(kContinueNotSupported);
      case StatementResult::Break: return StatementResult::Break;
      default: break;
    }
  }
  RestorePosition(&switchEnd);
  ReadNext(*this, token);
  if (token.kind != TokenRightBrace) return fail(kRightCurlyBracketExpected);
  return StatementResult::Ok;
}

// An optional bracketed designator is read over unevaluated; the body then runs as an ordinary
// block.
StatementResult OpenQASM::ExecuteBoxStatement(QuantumCircuit& circuit, QASMToken& token) {
  ReadNext(*this, token);
  if (token.kind == TokenLeftBracket) {
    if (!SkipBracketed(token)) return StatementResult::Error;
    ReadNext(*this, token);
  }
  if (token.kind != TokenLeftBrace) {
    Fail(kLeftCurlyBracesExpected, 32);
    return StatementResult::Error;
  }
  switch (const StatementResult result = ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr)) {
    // continue is refused inside a box.
    case StatementResult::Continue:
      Fail(kContinueNotSupported);
      return StatementResult::Error;
    // CloseBrace from the body counts as a completed box; every other result is passed through.
    case StatementResult::CloseBrace: return StatementResult::Ok;
    default: return result;
  }
}

}  // namespace zentrix
