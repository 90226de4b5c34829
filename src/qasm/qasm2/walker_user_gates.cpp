// Expansion of user-defined gates: the body's statements run with the formal
// names bound to the call's values and qubits, under the call's condition.
#include <algorithm>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/builtin_definition_check.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm/qasm2/tree_walker.hpp"

namespace zentrix::qasm2_import {

namespace syntax = qasm_syntax;
using qasm_execution::Fail;

namespace {

uint64_t Saturated(uint64_t value) { return std::min(value, QASMCommon::kMaxProgramElements + 1); }

// The qubits of a call's single-qubit operands; a whole register supplies none.
std::vector<int64_t> SingleQubits(const ResolvedCall& call) {
  std::vector<int64_t> qubits;
  for (const Operand& operand : call.operands) {
    if (!operand.whole_register) qubits.push_back(call.qubits[operand.first]);
  }
  return qubits;
}

// Instructions one body statement appends: a word applied qubit by qubit makes one per operand.
uint64_t InstructionsOf(const syntax::Statement& statement) {
  if (const auto* barrier = statement.As<syntax::BarrierStatement>()) {
    return std::max<uint64_t>(barrier->operands.size(), 1);
  }
  const auto* call = statement.As<syntax::GateCall>();
  const GateWord* word = call != nullptr ? FindGateWord(call->name.text) : nullptr;
  const QASM2Application application = word != nullptr ? ApplicationOf(*word) : QASM2Application::None;
  const bool per_qubit = application == QASM2Application::Broadcast || application == QASM2Application::Barrier;
  return per_qubit ? std::max<uint64_t>(call->operands.size(), 1) : 1;
}

}  // namespace

Failure TreeWalker::Expand(DeclaredGate* gate, const ResolvedCall& call, const Condition& condition) {
  const bool known = gate != nullptr && gate->reached && !gate->definition->opaque;
  const syntax::GateDefinition* definition = known ? gate->definition : nullptr;
  // Without a whole register every operand is one qubit: the call's own list serves.
  const bool whole_register = call.HasWholeRegister();
  const std::vector<int64_t> single = whole_register ? SingleQubits(call) : std::vector<int64_t>{};
  const std::span<const int64_t> qubits = whole_register ? std::span<const int64_t>(single) : call.qubits;
  const ExpansionCall facts{definition,
                            known,
                            call.params.size(),
                            known ? definition->parameters.size() : 0,
                            qubits.size(),
                            known ? definition->qubits.size() : 0,
                            true,
                            known && definition->body.statements.empty()};
  // The whole expansion is paid before its first gate, so a call past the budget appends nothing.
  const auto pay_budget = [&] {
    const uint64_t charge = ChargeOf(*definition).charge;
    if (!WithinBudget(charge)) return false;
    charged_elements_ += charge;
    return true;
  };
  const ExpansionDecision decision = DecideExpansion(kQasm2Expansion, facts, expansion_stack_, pay_budget);
  if (decision.refusal != 0) return Fail(decision.refusal, call.end);
  if (decision.body_skipped) return std::nullopt;
  const ExpansionStack::Entry on_stack(expansion_stack_, definition);
  return ExpandBody(*definition, GateFrame{definition, call.params, qubits, call.end}, condition);
}

Failure TreeWalker::ExpandBody(const syntax::GateDefinition& gate, const GateFrame& frame, const Condition& condition) {
  const FormalParameterScope formals(values_, gate.parameters, frame.values);
  for (const syntax::StatementPtr& statement : gate.body.statements) {
    CheckInterrupt();
    try {
      Failure failure;
      if (const auto* call = statement->As<syntax::GateCall>()) {
        failure = WalkCall(*call, condition, &frame, frame.end);
      } else if (const auto* barrier = statement->As<syntax::BarrierStatement>()) {
        failure = WalkBarrier(*barrier, &frame, frame.end);
      } else {
        failure = Fail(qasm_code::kInvalidInstruction, frame.end);
      }
      if (failure) return failure;
    } catch (const RunTimeError&) {  // the circuit refused the instruction
      return Fail(qasm_code::kInstructionGenerationError, frame.end);
    }
  }
  return std::nullopt;
}

uint64_t TreeWalker::UsedElements() const {
  // Inside an expansion only the instructions count: its charge was paid up front.
  return circuit_.instruction_list.size() + (expansion_stack_.Empty() ? charged_elements_ : 0);
}

uint64_t TreeWalker::InstructionsInBudget() const {
  const uint64_t budget = QASMCommon::ProgramByteBudget();
  return (budget - std::min(held_bytes, budget)) / QASMCommon::kInstructionBytes;
}

bool TreeWalker::WithinBudget(uint64_t more) const {
  const uint64_t used = UsedElements();
  const uint64_t limit = std::min({QASMCommon::kMaxProgramElements, InstructionsInBudget(), element_cap_});
  return used < limit && more <= limit - used;
}

Failure TreeWalker::RefuseBeyondBudget(syntax::SourceSpan span) const {
  if (InstructionsInBudget() >= std::min(QASMCommon::kMaxProgramElements, element_cap_)) {
    return Fail(qasm_code::kNumberOutOfRange, span);
  }
  const uint64_t reached = held_bytes + (UsedElements() + 1) * QASMCommon::kInstructionBytes;
  return syntax::SyntaxDiagnostic{qasm_code::kInsufficientMemory, span, {}, BudgetReachedText(reached)};
}

TreeWalker::ExpansionCharge TreeWalker::ChargeOf(const syntax::GateDefinition& gate, size_t depth) {
  // A gate met again on its own path (a cycle) or too deep adds nothing here: the
  // expansion refuses it, and the count stays bounded meanwhile.
  if (const auto known = charges_.find(&gate); known != charges_.end()) {
    return known->second.computing ? ExpansionCharge{} : known->second.charge;
  }
  if (depth >= kQasm2Expansion.max_depth) return {};
  charges_[&gate].computing = true;
  uint64_t elements = 1;
  uint64_t nested = 0;
  for (const syntax::StatementPtr& statement : gate.body.statements) {
    const auto* call = statement->As<syntax::GateCall>();
    DeclaredGate* callee = call != nullptr ? declarations_.FindGate(call->name.text) : nullptr;
    const bool replaced = callee != nullptr && callee->replaces_builtin && callee->reached;
    if (call == nullptr || (FindQASMKeyword(call->name.text, kQASM2Dialect) != nullptr && !replaced)) {
      elements = Saturated(elements + InstructionsOf(*statement));
      continue;
    }
    if (callee == nullptr || !callee->reached || callee->definition->opaque) continue;  // refused when called
    const ExpansionCharge inner = ChargeOf(*callee->definition, depth + 1);
    elements = Saturated(elements + inner.elements);
    nested = Saturated(nested + inner.charge);
  }
  const ExpansionCharge charge{elements, Saturated(elements + nested)};
  charges_[&gate] = KnownCharge{charge, false};
  return charge;
}

void TreeWalker::DecideBuiltin(DeclaredGate& gate) {
  const syntax::GateDefinition& definition = *gate.definition;
  const size_t qubit_count = definition.qubits.size();
  const GateWord& word = *gate.builtin;
  // The scratch circuits take the gates themselves, never a caller's hook, and
  // make kMaxComparedGates elements at most.
  const auto scratch_walker = [this](QuantumCircuit& scratch) {
    TreeWalker walker(declarations_, scratch);
    walker.element_cap_ = kMaxComparedGates;
    return walker;
  };
  const auto scratch_qubits = [qubit_count] {
    std::vector<int64_t> qubits(qubit_count);
    for (size_t i = 0; i < qubit_count; ++i) qubits[i] = static_cast<int64_t>(i);
    return qubits;
  };
  const ScratchApplication body = [&](QuantumCircuit& scratch, const std::vector<double>& values) {
    const std::vector<int64_t> qubits = scratch_qubits();
    return !scratch_walker(scratch).ExpandBody(definition, GateFrame{&definition, values, qubits, {}}, Condition{});
  };
  const ScratchApplication builtin = [&](QuantumCircuit& scratch, const std::vector<double>& values) {
    const std::vector<int64_t> qubits = scratch_qubits();
    return !scratch_walker(scratch).Append(word, qubits, values, Condition{}, definition.name.span);
  };
  gate.replaces_builtin = !DefinitionComputesBuiltin(qubit_count, definition.parameters.size(), body, builtin);
}

}  // namespace zentrix::qasm2_import
