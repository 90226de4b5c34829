// Expansion of user-defined gates: every body statement is made concrete (its
// parameter text evaluated with the call's values, its formal qubits replaced by
// the call's) and run through the executor under the call's condition.
#include <algorithm>
#include <utility>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/builtin_definition_check.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

bool qasm2::EvaluateBodyParameters(const GateDefinition& body_statement, const UserGateDefinition& gate,
                                   const GateDefinition& call, GateDefinition& concrete) {
  if (body_statement.parameterText.empty()) return true;
  // The call's statement is read on afterwards, however the evaluation ends.
  struct CursorSetAside {
    Qasm2TokenCursor& cursor;
    Qasm2TokenCursor saved;
    ~CursorSetAside() { cursor = saved; }
  } set_aside{cursor_, std::exchange(cursor_, Qasm2TokenCursor(ParameterTokens(body_statement)))};
  QASMToken t = ReadSignificantToken(false);
  while (t.kind != TokenEndOfInput) {
    const ExpressionResult result = EvaluateExpression(t, gate.parameter_names, call.parameters);
    if (!result.ok) return false;
    concrete.parameters.push_back(result.value);
    t = ReadSignificantToken(false);
    if (t.kind == TokenEndOfInput) break;
    if (t.kind != TokenComma) {
      error_code = qasm_code::kUndefinedOrInvalidParameter;  // two expressions without a comma between them
      return false;
    }
    t = ReadSignificantToken(false);
  }
  return true;
}

namespace {

uint64_t Saturated(uint64_t value) { return std::min(value, QASMCommon::kMaxProgramElements + 1); }

// Instructions one gate statement of a body appends.
uint64_t InstructionsOfBodyStatement(const GateDefinition& statement) {
  const QASM2GateWord* word = FindQASM2GateWord(statement.kind);
  const bool per_qubit = word != nullptr && (word->application == QASM2Application::Broadcast ||
                                             word->application == QASM2Application::Barrier);
  return per_qubit ? std::max<uint64_t>(statement.qubits.size(), 1) : 1;
}

}  // namespace

qasm2::ExpansionCharge qasm2::ChargeOf(const UserGateDefinition& gate, size_t depth) {
  // A gate met again on its own path (a cycle) or too deep adds nothing here: the
  // expansion refuses it, and the instruction count stays bounded meanwhile.
  if (const auto known = expansion_charges_.find(&gate); known != expansion_charges_.end()) {
    return known->second.computing ? ExpansionCharge{} : known->second;
  }
  if (depth >= kQasm2Expansion.max_depth) return {};
  expansion_charges_[&gate].computing = true;
  uint64_t elements = 1;
  uint64_t nested = 0;
  for (const GateDefinition& statement : gate.body) {
    if (statement.kind != TokenIdentifier && statement.kind != TokenE && !ReplacesBuiltin(statement.kind)) {
      elements = Saturated(elements + InstructionsOfBodyStatement(statement));
      continue;
    }
    const UserGateDefinition* callee = FindGateDefinition(statement.gateName);
    if (callee == nullptr || !callee->definition_reached) continue;  // refused when called
    const ExpansionCharge inner = ChargeOf(*callee, depth + 1);
    elements = Saturated(elements + inner.elements);
    nested = Saturated(nested + inner.charge);
  }
  const ExpansionCharge charge{elements, Saturated(elements + nested), false};
  expansion_charges_[&gate] = charge;
  return charge;
}

bool qasm2::WithinElementBudget(const QuantumCircuit& circuit, uint64_t more) {
  // Inside an expansion only the instructions count: its charge was paid up front.
  const uint64_t used = circuit.instruction_list.size() + (expansion_stack_.Empty() ? charged_elements_ : 0);
  // The instructions the byte budget holds, at most kMaxProgramElements.
  const uint64_t limit = std::min({kMaxProgramElements, ProgramByteBudget() / kInstructionBytes, element_cap_});
  if (used < limit && more <= limit - used) return true;
  error_code = qasm_code::kNumberOutOfRange;
  return false;
}

bool qasm2::ExpandUserGate(QuantumCircuit& circuit, const GateDefinition& call, const GateCondition& condition) {
  const UserGateDefinition* gate = FindGateDefinition(call.gateName);
  // A gate is known once the statement pass has read its definition.
  const bool known = gate != nullptr && gate->definition_reached;
  const ExpansionCall facts{gate,
                            known,
                            call.parameters.size(),
                            known ? gate->parameter_names.size() : 0,
                            call.qubits.size(),
                            known ? gate->qubit_names.size() : 0,
                            true,
                            known && gate->body.empty()};
  // The whole expansion is paid before its first gate, so a call past the budget appends nothing.
  const auto pay_budget = [&] {
    const uint64_t charge = ChargeOf(*gate).charge;
    if (!WithinElementBudget(circuit, charge)) return false;
    charged_elements_ += charge;
    return true;
  };
  const ExpansionDecision decision = DecideExpansion(kQasm2Expansion, facts, expansion_stack_, pay_budget);
  if (decision.refusal != 0) return Fail(decision.refusal);
  if (decision.body_skipped) return true;
  const ExpansionStack::Entry on_stack(expansion_stack_, gate);

  for (const GateDefinition& body_statement : gate->body) {
    GateDefinition concrete;
    concrete.kind = body_statement.kind;
    concrete.gateName = body_statement.gateName;
    if (!EvaluateBodyParameters(body_statement, *gate, call, concrete)) return false;
    for (const int64_t entry : body_statement.qubits) {
      if (entry >= 0) {
        concrete.qubits.push_back(entry);
        continue;
      }
      const auto formal = static_cast<size_t>(~entry);
      if (formal >= call.qubits.size()) {
        error_code = qasm_code::kNumberOutOfRange;  // the call does not supply this formal qubit
        return false;
      }
      concrete.qubits.push_back(call.qubits[formal]);
    }
    try {
      if (!ExecuteStatement(circuit, concrete, condition)) return false;
    } catch (const RunTimeError&) {  // the circuit refused the instruction
      error_code = qasm_code::kInstructionGenerationError;
      return false;
    }
  }
  return true;
}

namespace {

// Runs its function when it goes out of scope.
template <class Restore>
struct Restored {
  Restore restore;
  ~Restored() { restore(); }
};

}  // namespace

void qasm2::DecideBuiltinDefinition(UserGateDefinition& gate) {
  const size_t qubits = gate.qubit_names.size();
  const size_t parameters = gate.parameter_names.size();
  const std::string name = gate.name;
  const auto application = [&](int32_t kind) {
    return [&, kind](QuantumCircuit& scratch, const std::vector<double>& values) {
      return ExecuteStatement(scratch, ScratchCall(kind, name, qubits, values), GateCondition{});
    };
  };
  // The scratch expansions spend nothing of the program's budget, make
  // kMaxComparedGates elements at most and leave no code, however they end.
  // The scratch circuits take the gates themselves, never a caller's hook.
  const Restored restored{[this, charged = charged_elements_, code = error_code,
                           hook = std::exchange(gate_word_hook, {})] {
    gate_word_hook = hook;
    element_cap_ = UINT64_MAX;
    charged_elements_ = charged;
    error_code = code;
    expansion_charges_.clear();
  }};
  element_cap_ = kMaxComparedGates;
  gate.replaces_builtin =
      !DefinitionComputesBuiltin(qubits, parameters, application(TokenIdentifier), application(gate.builtin_kind));
}

}  // namespace zentrix
