// Gate call statements: the modifier prefix, the call read by walking a small
// grammar table, register operands expanded, and the modifiers applied before
// the record reaches the dispatcher.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Grammar actions beside token kinds.
constexpr int32_t kOperand = 109;
constexpr int32_t kParameter = 111;
constexpr int32_t kIndexExpression = 36;

enum Node : uint8_t { N0, N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, Accept };

struct GrammarEntry {
  int32_t code;
  Node next;
};

// Per node, the entries tried in order; TokenNone ends a node.
constexpr GrammarEntry kGateCallGrammar[][4] = {
    /* N0 */ {{kOperand, N1}, {TokenLeftParen, N2}, {TokenSemicolon, Accept}, {TokenNone, Accept}},
    /* N1 */ {{TokenSemicolon, Accept}, {TokenComma, N3}, {TokenLeftBracket, N4}, {TokenNone, Accept}},
    /* N2 */ {{TokenRightParen, N10}, {kParameter, N5}, {TokenNone, Accept}},
    /* N3 */ {{kOperand, N6}, {TokenNone, Accept}},
    /* N4 */ {{kIndexExpression, N8}, {TokenNone, Accept}},
    /* N5 */ {{TokenRightParen, N10}, {TokenComma, N7}, {TokenNone, Accept}},
    /* N6 */ {{TokenLeftBracket, N4}, {TokenSemicolon, Accept}, {TokenComma, N3}, {TokenNone, Accept}},
    /* N7 */ {{kParameter, N5}, {TokenNone, Accept}},
    /* N8 */ {{TokenRightBracket, N9}, {TokenNone, Accept}},
    /* N9 */ {{TokenSemicolon, Accept}, {TokenComma, N3}, {TokenNone, Accept}},
    /* N10 */ {{kOperand, N6}, {TokenSemicolon, Accept}, {TokenNone, Accept}},
};

// x under two, three and four controls.
constexpr int32_t kMultiControlledX[] = {TokenCcx, TokenC3x, TokenC4x};

int32_t ModifierKind(const std::string& word) {
  if (word == "ctrl") return TokenCtrl;
  if (word == "negctrl") return TokenNegctrl;
  if (word == "inv") return TokenInv;
  if (word == "pow") return TokenPow;
  return TokenNone;
}

// The written modifiers summed as the checks read them.
struct ModifierTotals {
  uint64_t controls = 0;
  uint64_t inv = 0;
  uint64_t pow = 0;
  bool powWritten = false;
  uint64_t powProduct = 1;
  size_t kinds[3] = {0, 0, 0};  // modifiers written of control, inv, pow kind
};

ModifierTotals TotalModifiers(const std::vector<GateModifier>& modifiers) {
  ModifierTotals totals;
  for (const GateModifier& modifier : modifiers) {
    switch (modifier.kind) {
      case TokenCtrl:
      case TokenNegctrl:
        totals.controls += modifier.count;
        ++totals.kinds[0];
        break;
      case TokenInv:
        totals.inv += modifier.count;
        ++totals.kinds[1];
        break;
      default:
        totals.pow += modifier.count;
        totals.powWritten = true;
        // Saturates: a repetition count that large fails on the circuit's size anyway.
        totals.powProduct = modifier.count != 0 && totals.powProduct > UINT64_MAX / modifier.count
                                ? UINT64_MAX
                                : totals.powProduct * modifier.count;
        ++totals.kinds[2];
        break;
    }
  }
  return totals;
}

// Whether the direct forms apply a prefix: one kind of modifier, and under
// controls a gate with a controlled word (x under up to four).
bool DirectFormsReach(const GateDefinition& call, const ModifierTotals& totals) {
  const size_t written = call.modifiers.size();
  const size_t kinds = (totals.kinds[0] != 0) + (totals.kinds[1] != 0) + (totals.kinds[2] != 0);
  if (kinds > 1) return false;
  if (totals.controls == 0) return true;
  if (totals.controls == 1) return ControlledGateWord(call.kind) != nullptr;
  return call.kind == TokenX && totals.kinds[0] == written;
}

// The language's reading of a prefix that the direct forms do not reach: the
// controls take the first operands and the gate the rest. Anything else keeps
// the direct forms' refusals.
bool NeedsModifiedBody(const GateDefinition& call, const ModifierTotals& totals, size_t targetQubits) {
  if (DirectFormsReach(call, totals)) return false;
  if (totals.controls > 4 || targetQubits == 0) return false;
  return call.operandSizes.size() == totals.controls + targetQubits;
}

}  // namespace

size_t OpenQASM::TargetQubitCount(const GateDefinition& call) {
  if (call.kind == TokenIdentifier || call.kind == TokenE) {
    const QASMUserGate* gate = FindUserGate(call.gateName);
    return gate != nullptr && gate->definitionReached ? gate->qubitNames.size() : 0;
  }
  const OpenQASMGateWord* word = FindOpenQASMGateWord(call.kind);
  if (word == nullptr || !IsBuiltinGateSignatureKind(call.kind)) return 0;
  return word->route == GateRoute::OnEachQubit ? 1 : WordQubitCount(*word);
}

bool OpenQASM::ParseGateModifiers(const std::string& firstWord, QASMToken& token,
                                  std::vector<GateModifier>& modifiers) {
  modifiers.clear();
  bool wordRead = false;
  std::string word = firstWord;
  for (;;) {
    const int32_t kind = ModifierKind(word);
    if (kind == TokenNone) {
      if (wordRead) UngetString(token.text);
      return true;
    }
    ReadNext(*this, token);
    uint64_t count = 1;
    if (token.kind == TokenLeftParen) {
      ReadNext(*this, token);
      const EvaluationResult<double> value = EvaluateFloat64Expression(*this, nullptr, token, GateParameters{});
      if (!value.ok) return Fail(kUndefinedOrInvalidParameter, token.text.size());
      if (!(value.value >= 0) || std::floor(value.value) != value.value || value.value >= 18446744073709551615.0) {
        return Fail(kNonNegativeIntegerExpected, token.text.size());
      }
      count = static_cast<uint64_t>(value.value);
      ReadNext(*this, token);
      if (token.kind != TokenRightParen) return Fail(kRightParenthesisExpected, token.text.size());
      ReadNext(*this, token);
    }
    if (token.kind == TokenAt) modifiers.push_back({kind, count});
    ReadNext(*this, token);
    wordRead = true;
    word = token.text;
  }
}

bool OpenQASM::ExecuteGateCall(QuantumCircuit& circuit, int32_t kind, std::string& gateName) {
  QASMToken token = currentToken;
  std::vector<GateModifier> modifiers;
  if (!ParseGateModifiers(gateName, token, modifiers)) return false;
  if (!modifiers.empty()) {
    gateName = token.text;
    kind = token.kind;
    ReadNext(*this, token);  // the gate name again
  }
  ReadNext(*this, token);
  if (token.kind == TokenEndOfInput) return false;

  GateDefinition call;
  const GateParameters none;
  Node node = N0;
  for (;;) {
    const GrammarEntry* matched = nullptr;
    for (const GrammarEntry& entry : kGateCallGrammar[node]) {
      if (entry.code == TokenNone) break;
      if (entry.code == kOperand) {
        if ((token.kind == TokenIdentifier || token.kind == TokenE) && IsNameDeclared(token.text)) {
          call.registerName = token.text;
          call.operands.push_back({token.text, 0, false});
          call.operandSizes.push_back(1);
          call.operandIndexed.push_back(0);
          matched = &entry;
        } else if (token.kind == TokenDollar) {
          ReadNext(*this, token);
          const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, none);
          if (!value.ok || !std::isfinite(value.value) || std::fabs(value.value) > 9.0e18) {
            return Fail(kPhysicalQubitError, token.text.size());
          }
          BitLocation location;
          try {
            location = circuit.GetQubitName(static_cast<int64_t>(value.value));
          } catch (const std::exception&) {
            return Fail(kPhysicalQubitError, token.text.size());
          }
          call.registerName = location.register_name;
          call.operands.push_back({location.register_name, location.index, true});
          call.operandSizes.push_back(1);
          call.operandIndexed.push_back(1);
          matched = &entry;
        }
      } else if (entry.code == kParameter) {
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, none);
        if (!value.ok) return Fail(kArithmeticExpressionError, token.text.size());
        call.parameters.push_back(value.value);
        matched = &entry;
      } else if (entry.code == kIndexExpression && node == N4) {
        // An index set's "{" starts an index too, and so does a range without its start.
        if (token.kind != TokenLeftBrace && token.kind != TokenColon &&
            std::find(expressionStartKinds.begin(), expressionStartKinds.end(), token.kind) ==
                expressionStartKinds.end()) {
          continue;
        }
        UngetString(token.text);
        QASMToken bracket{"[", TokenLeftBracket, 0};
        const IndexOperand selected = ParseIndexOperand(&circuit, bracket, FindQubitRegisterSize(call.registerName));
        if (!selected.ok) {
          return Fail(selected.refusedIndex ? kInvalidArrayIndex : kNonNegativeIntegerExpected, bracket.text.size());
        }
        call.operands.pop_back();
        call.operandSizes.pop_back();
        call.operandIndexed.pop_back();
        for (int64_t index : selected.indices) call.operands.push_back({call.registerName, index, true});
        call.operandSizes.push_back(static_cast<int64_t>(selected.indices.size()));
        call.operandIndexed.push_back(1);
        UngetString("]");
        matched = &entry;
      } else if (token.kind == entry.code) {
        matched = &entry;
      }
      if (matched != nullptr) break;
    }
    if (matched == nullptr) {
      UngetString(token.text);
      return Fail(kMissingArguments, token.text.size());
    }
    if (matched->next == Accept) break;
    node = matched->next;
    ReadNext(*this, token);
    if (token.kind == TokenEndOfInput) return Fail(kUnexpectedEndOfFile);
  }
  errorCode = 0;
  call.kind = CallKind(kind, gateName);
  // Without operands: barrier on every qubit, gphase on none; any other gate needs its qubits.
  if (call.operandSizes.empty()) {
    const OpenQASMGateWord* word = FindOpenQASMGateWord(call.kind);
    if (word != nullptr && word->route == GateRoute::Barrier && call.parameters.empty()) {
      for (uint64_t q = 0; q < circuit.num_qubits; ++q) call.qubits.push_back(static_cast<int64_t>(q));
      call.operandSizes = {static_cast<int64_t>(circuit.num_qubits)};
      return DispatchGuarded(circuit, call);
    }
    if (word == nullptr || word->route != GateRoute::GlobalPhase) {
      UngetString(";");
      return Fail(kMissingArguments, 1);
    }
    call.operandSizes = {0};
    return ApplyGateModifiers(circuit, call);
  }
  call.gateName = gateName;
  call.modifiers = modifiers;

  // Whole registers become one reference per element.
  std::vector<OperandRef> expanded;
  size_t at = 0;
  for (size_t n = 0; n < call.operandSizes.size(); ++n) {
    const OperandRef& first = call.operands[at];
    const int64_t size = FindQubitRegisterSize(first.registerName);
    if (call.operandSizes[n] == 1 && call.operandIndexed[n] == 0 && size > 1) {
      for (int64_t k = 0; k < size; ++k) expanded.push_back({first.registerName, k, true});
      call.operandSizes[n] = size;
      call.operandIndexed[n] = 1;
      at += 1;
      continue;
    }
    for (int64_t k = 0; k < call.operandSizes[n]; ++k) expanded.push_back(call.operands[at + k]);
    at += static_cast<size_t>(call.operandSizes[n]);
  }
  call.operands = std::move(expanded);
  for (const OperandRef& operand : call.operands) {
    const OperandIndex qubit =
        ParseQubitOperand(circuit, operand.registerName, static_cast<uint64_t>(operand.indexed ? operand.index : 0));
    if (!qubit.ok) return false;
    call.qubits.push_back(qubit.index);
  }
  return ApplyGateModifiers(circuit, call);
}

bool OpenQASM::CountGateApplication(uint64_t operands) {
  if (++gateApplications > kMaxProgramElements) return Fail(kNumberOutOfRange);
  // A single statement (a pow repeat, a deep expansion) may run long: it stops as loops do.
  if (gateApplications % kInterruptInterval == 0) CheckInterrupt();
  if (!SpendProgramBytes(kInstructionBytes + kOperandBytes * operands)) return Fail(kNumberOutOfRange);
  return true;
}

namespace {

// The qubits a gate record may address, for what its instructions hold.
uint64_t OperandCount(const GateDefinition& gate) {
  uint64_t count = gate.qubits.size();
  for (const int64_t size : gate.operandSizes) count += static_cast<uint64_t>(std::max<int64_t>(size, 0));
  return count;
}

}  // namespace

bool OpenQASM::DispatchGuarded(QuantumCircuit& circuit, const GateDefinition& gate) {
  if (!CountGateApplication(OperandCount(gate))) return false;
  const size_t before = circuit.instruction_list.size();
  try {
    if (DispatchGate(circuit, gate)) {
      // A record over registers appends an instruction per qubit: the first was paid.
      const size_t appended = circuit.instruction_list.size() - std::min(before, circuit.instruction_list.size());
      if (appended > 1 && !SpendProgramBytes((appended - 1) * kInstructionBytes)) return Fail(kNumberOutOfRange);
      return true;
    }
  } catch (const std::exception&) {
    return Fail(kInstructionGenerationError);
  }
  // A kind without a handler leaves no code of its own.
  if (errorCode == 0) Fail(kInvalidInstruction);
  return false;
}

bool OpenQASM::ApplyGateModifiers(QuantumCircuit& circuit, GateDefinition& call) {
  if (call.modifiers.empty()) return DispatchGuarded(circuit, call);
  const ModifierTotals totals = TotalModifiers(call.modifiers);
  const size_t written = call.modifiers.size();
  if (NeedsModifiedBody(call, totals, TargetQubitCount(call))) {
    if (totals.powProduct > kMaxProgramElements) return Fail(kNumberOutOfRange);
    ModifiedGate modified;
    for (const GateModifier& modifier : call.modifiers) {
      if (modifier.kind != TokenCtrl && modifier.kind != TokenNegctrl) continue;
      modified.negatedControls.insert(modified.negatedControls.end(), modifier.count, modifier.kind == TokenNegctrl);
    }
    modified.inverse = totals.inv % 2 == 1;
    modified.power = totals.powProduct;
    return ApplyModifiedGate(circuit, call, modified);
  }
  if (totals.inv > 1 && totals.kinds[1] != written) return Fail(kInvModifierNotUnique);
  if (totals.pow != 0 && totals.kinds[2] != written) return Fail(kPowModifierNotUnique);
  if (totals.controls != 0 && totals.kinds[0] != written) return Fail(kInvalidModifierSequence);
  if (totals.controls > 4) return Fail(kTooManyControlModifiers);
  if (totals.controls != 0 && call.operandSizes.size() != totals.controls + 1) return Fail(kControlQubitMismatch);

  // pow counts multiply; U to the power 0 is the identity.
  if (totals.powWritten) {
    // Refused whole, before the first application, when the repeats cannot all be held.
    const uint64_t each = kInstructionBytes + kOperandBytes * OperandCount(call);
    if (totals.powProduct > kMaxProgramElements ||
        totals.powProduct > (ProgramByteBudget() - std::min(programBytes, ProgramByteBudget())) / each) {
      return Fail(kNumberOutOfRange);
    }
    for (uint64_t n = 0; n < totals.powProduct; ++n) {
      if (!DispatchGuarded(circuit, call)) return false;
    }
    return true;
  }
  if (totals.inv > 0) {
    call.inverse = totals.inv % 2 == 1;
    return DispatchGuarded(circuit, call);
  }
  if (totals.controls == 0) return DispatchGuarded(circuit, call);

  // Controls pair with the target position by position: one common size, or
  // the X gates of negated controls would land on the wrong qubits.
  const int64_t common = call.operandSizes.front();
  for (int64_t size : call.operandSizes) {
    if (size != common) return Fail(kInvalidQubitCount);
  }
  const auto width = static_cast<uint64_t>(common);
  const auto flip = [&](std::vector<int64_t> qubits) {
    GateDefinition x;
    x.kind = TokenX;
    x.gateName = "x";
    x.operandSizes = {static_cast<int64_t>(qubits.size())};
    x.qubits = std::move(qubits);
    return DispatchGuarded(circuit, x);
  };
  if (totals.controls == 1) {
    const OpenQASMGateWord* controlledWord = ControlledGateWord(call.kind);
    if (controlledWord == nullptr) return Fail(kControlNotSupported);
    const int32_t controlled = controlledWord->kind;
    // Only the first modifier says whether the one control is negated.
    const bool negated = call.modifiers.front().kind == TokenNegctrl;
    const std::vector<int64_t> controls(call.qubits.begin(), call.qubits.begin() + static_cast<int64_t>(width));
    if (negated && !flip(controls)) return false;
    call.parameters = ControlledGateValues(call.kind, std::move(call.parameters));
    call.kind = controlled;
    call.gateName = std::string(QASMKeywordText(controlled));
    if (!DispatchGuarded(circuit, call)) return false;
    return !negated || flip(controls);
  }
  if (call.kind != TokenX) return Fail(kControlNotSupported);
  const int32_t controlled = kMultiControlledX[totals.controls - 2];
  const size_t operands = call.operandSizes.size();
  for (uint64_t p = 0; p < width; ++p) {
    std::vector<int64_t> negatedControls;
    uint64_t j = 0;
    for (const GateModifier& modifier : call.modifiers) {
      for (uint64_t c = 0; c < modifier.count; ++c, ++j) {
        if (modifier.kind == TokenNegctrl) negatedControls.push_back(call.qubits[width * j + p]);
      }
    }
    GateDefinition position;
    position.kind = controlled;
    position.gateName = std::string(QASMKeywordText(controlled));
    position.operandSizes.assign(operands, 1);
    for (size_t k = 0; k < operands; ++k) position.qubits.push_back(call.qubits[width * k + p]);
    if (!negatedControls.empty() && !flip(negatedControls)) return false;
    if (!DispatchGuarded(circuit, position)) return false;
    if (!negatedControls.empty() && !flip(negatedControls)) return false;
  }
  return true;
}

}  // namespace zentrix
