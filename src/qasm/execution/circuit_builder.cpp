// The builder's gate words: the dispatcher routes a call by its word
// (gate_vocabulary.cpp), the appliers turn it into the circuit's gate
// calls one broadcast position after another, its inverse when "inv" asks.
#include "qasm/execution/circuit_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "circuit/delay_units.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "gates/gate_kinds.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix {

namespace circuit_builder_words {

using namespace qasm_code;

// One gate of a broadcast position: which of the position's qubits it takes, in
// its own order, and its values.
struct PositionStep {
  CircuitGate gate;
  std::vector<uint8_t> picks;
  std::vector<double> values;
};

// Exactly `count` operands of one common, non-zero size, covering every listed qubit.
bool HasOperandShape(const ResolvedGateCall& gate, size_t count) {
  if (gate.operand_sizes.size() != count) return false;
  const int64_t width = gate.operand_sizes.front();
  if (width <= 0) return false;
  for (int64_t size : gate.operand_sizes) {
    if (size != width) return false;
  }
  return gate.qubits.size() % count == 0 && gate.qubits.size() / count == static_cast<uint64_t>(width);
}

// The word's own gate on its operands in their order: what almost every call makes.
bool TakesWordAsWritten(const GateWord& word, bool inverse) {
  return !inverse || word.inverse == WordInverse::Itself || word.inverse == WordInverse::Unread;
}

// The gates of one broadcast position: the word's own gate or, with `inverse`
// set, what undoes it. False when nothing does.
bool PositionSteps(const GateWord& word, const std::vector<double>& values, bool inverse, size_t operands,
                   std::vector<PositionStep>& steps) {
  std::vector<uint8_t> picks(operands);
  for (size_t k = 0; k < operands; ++k) picks[k] = static_cast<uint8_t>(k);
  const PositionStep forward{WordGate(word), picks, values};
  if (TakesWordAsWritten(word, inverse)) {
    steps = {forward};
    return true;
  }
  if (word.inverse == WordInverse::Refused) return false;
  const InverseOf& rule = GateKindOf(word.gate).inverse;
  switch (rule.rule) {
    case InverseRule::Copy:
      steps = {forward};
      return true;
    case InverseRule::Gate:
      steps = {{CircuitGate::Row(rule.kind), picks, MapValues(rule.values, values)}};
      return true;
    default:
      break;
  }
  steps.clear();
  for (const InverseStep& step : InverseSequence(rule.rule)) {
    PositionStep gate{step.gate, {step.first}, {}};
    if (step.second != InverseStep::kNoQubit) gate.picks.push_back(step.second);
    if (step.has_value) gate.values.push_back(step.value);
    steps.push_back(std::move(gate));
  }
  return !steps.empty();
}

}  // namespace circuit_builder_words

using namespace circuit_builder_words;
using qasm_execution::Fail;

ResolvedGateCall ScratchGateCall(const GateWord& word, size_t qubits, const std::vector<double>& values) {
  ResolvedGateCall call;
  call.word = &word;
  call.parameters = values;
  for (size_t q = 0; q < qubits; ++q) call.qubits.push_back(static_cast<int64_t>(q));
  call.operand_sizes.assign(qubits, 1);
  return call;
}

uint64_t CircuitBuilder::AddressedQubits(const ResolvedGateCall& gate) {
  uint64_t count = gate.qubits.size();
  for (const int64_t size : gate.operand_sizes) count += static_cast<uint64_t>(std::max<int64_t>(size, 0));
  return count;
}

void CircuitBuilder::CheckInterrupt(uint64_t step) const {
  if (step % qasm_execution::kInterruptInterval == 0 && owner_.check_interrupt) owner_.check_interrupt();
}

CircuitBuilder::Owner CircuitBuilder::BudgetOwner(uint64_t& spent, const std::function<bool()>& interrupt_check) {
  return {[&spent](uint64_t bytes) { return QASMCommon::SpendBudgetBytes(spent, bytes); },
          [&spent] { return QASMCommon::ProgramByteBudget() - std::min(spent, QASMCommon::ProgramByteBudget()); },
          // A single statement (a pow repeat, a deep expansion) may run long: it stops as loops do.
          [&interrupt_check] {
            if (interrupt_check && interrupt_check()) throw QASMInterrupt();
          }};
}

qasm_execution::Diagnostic CircuitBuilder::BeyondBudget(qasm_syntax::SourceSpan span, uint64_t bytes) const {
  const uint64_t budget = QASMCommon::ProgramByteBudget();
  const uint64_t reached = budget - std::min(BytesLeft(), budget) + bytes;
  return qasm_execution::Diagnostic{kInsufficientMemory, span, {}, BudgetReachedText(reached)};
}

uint64_t CircuitBuilder::BytesLeft() const {
  return owner_.bytes_left ? owner_.bytes_left() : QASMCommon::ProgramByteBudget();
}

Made CircuitBuilder::DispatchGate(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  const GateWord* word = gate.word;
  if (word == nullptr) return Fail(kInvalidInstruction, gate.span);
  switch (word->route) {
    case GateRoute::OnEachQubit:
    case GateRoute::Operands:
      return ApplyGateWord(circuit, *word, gate);
    case GateRoute::Barrier:
      return ApplyBarrier(circuit, gate);
    case GateRoute::Reset:
      if (gate.inverse && word->inverse == WordInverse::Refused) return Fail(kInverseNotSupported, gate.span);
      return ApplyReset(circuit, gate);
    case GateRoute::Delay:
      return ApplyDelay(circuit, *word, gate);
    case GateRoute::Nop:
      return true;
    case GateRoute::GlobalPhase:
      return ApplyGlobalPhase(circuit, gate);
    case GateRoute::Matrix:
      return ApplyMatrix(circuit, gate);
    case GateRoute::UserGate:
      return ApplyUserGate(circuit, gate);
    case GateRoute::Measure:  // a word of OpenQASM 2 alone
      break;
  }
  return Fail(kInvalidInstruction, gate.span);
}

// One operand of one or more qubits.
bool HasOneOperand(const ResolvedGateCall& gate) {
  return gate.operand_sizes.size() == 1 && gate.operand_sizes[0] > 0 &&
         static_cast<uint64_t>(gate.operand_sizes[0]) == gate.qubits.size();
}

// One operand, every listed qubit of it, one duration truncated to whole
// nanoseconds; a duration no run can wait is E23.
Made CircuitBuilder::ApplyDelay(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate) {
  if (!HasOneOperand(gate)) return Fail(kInvalidQubitCount, gate.span);
  if (gate.parameters.size() != 1) return Fail(kIncorrectParameterCount, gate.span);
  if (!IsWaitableDelay(gate.parameters[0])) return Fail(kNumberOutOfRange, gate.span);
  const double duration = std::trunc(gate.parameters[0]);
  const CircuitGate delay = WordGate(word);
  for (const int64_t& qubit : gate.qubits) {
    if (!AppendCircuitGate(circuit, delay, {&qubit, 1}, {&duration, 1})) return Fail(kInvalidInstruction, gate.span);
  }
  return true;
}

// A 2x2 matrix, its four entries as (re, im) row by row, on every listed qubit
// of one operand; inverted, its conjugate transpose, as the gate table inverts a unitary.
Made CircuitBuilder::ApplyMatrix(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  constexpr size_t kEntryValues = 8;
  if (!HasOneOperand(gate)) return Fail(kInvalidQubitCount, gate.span);
  if (gate.parameters.size() != kEntryValues) return Fail(kIncorrectParameterCount, gate.span);
  std::vector<double> entries = gate.parameters;
  if (gate.inverse) {
    const std::vector<double>& v = gate.parameters;
    entries = {v[0], -v[1], v[4], -v[5], v[2], -v[3], v[6], -v[7]};
  }
  for (const int64_t& qubit : gate.qubits) {
    if (!AppendCircuitGate(circuit, kUnitaryFromEntries, {&qubit, 1}, entries)) return Fail(kInvalidInstruction, gate.span);
  }
  return true;
}

Made CircuitBuilder::ApplyGlobalPhase(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  if (gate.operand_sizes.size() != 1 || gate.operand_sizes[0] != 0 || !gate.qubits.empty()) {
    return Fail(kInvalidQubitCount, gate.span);
  }
  if (gate.parameters.size() != 1) return Fail(kIncorrectParameterCount, gate.span);
  circuit.global_phase += gate.inverse ? -gate.parameters[0] : gate.parameters[0];
  return true;
}

// Operands of one common, non-zero size. The executor expands a program's
// gates itself, so a record naming one appends nothing here.
Made CircuitBuilder::ApplyUserGate(QuantumCircuit&, const ResolvedGateCall& gate) {
  if (gate.operand_sizes.empty()) return Fail(kQubitListError, gate.span);
  const int64_t width = gate.operand_sizes.front();
  for (int64_t size : gate.operand_sizes) {
    if (size <= 0 || size != width) return Fail(kBroadcastSizeNotUniform, gate.span);
  }
  return Fail(kInvalidInstruction, gate.span);
}

Made CircuitBuilder::ApplyGateWord(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate) {
  // The fixed one-qubit gates take every listed qubit, whatever the operands and parameters.
  const bool onEachQubit = word.route == GateRoute::OnEachQubit;
  const size_t operands = onEachQubit ? 1 : WordQubitCount(word);
  std::span<const double> values;
  if (!onEachQubit) {
    if (!HasOperandShape(gate, operands)) return Fail(kInvalidQubitCount, gate.span);
    if (gate.parameters.size() != WordValueCount(word)) return Fail(kIncorrectParameterCount, gate.span);
    values = gate.parameters;
  }
  // Steps are worked out only for a word that is not taken as written: the
  // usual gate call is one gate per position, with nothing to allocate for it.
  std::vector<PositionStep> steps;
  if (!TakesWordAsWritten(word, gate.inverse) &&
      !PositionSteps(word, std::vector<double>(values.begin(), values.end()), gate.inverse, operands, steps)) {
    return Fail(kInverseNotSupported, gate.span);
  }
  const size_t width = gate.qubits.size() / operands;
  std::vector<int64_t> position(operands);
  std::vector<int64_t> qubits;
  for (size_t n = 0; n < width; ++n) {
    for (size_t k = 0; k < operands; ++k) position[k] = gate.qubits[k * width + n];
    if (steps.empty()) {
      if (!AppendCircuitGate(circuit, WordGate(word), position, values)) return Fail(kInvalidInstruction, gate.span);
      continue;
    }
    for (const PositionStep& step : steps) {
      qubits.clear();
      for (uint8_t pick : step.picks) qubits.push_back(position[pick]);
      if (!AppendCircuitGate(circuit, step.gate, qubits, step.values)) return Fail(kInvalidInstruction, gate.span);
    }
  }
  return true;
}

Made CircuitBuilder::ApplyBarrier(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  if (!AppendCircuitGate(circuit, WordGate(*FindGateWord("barrier")), gate.qubits, {})) {
    return Fail(kGateCreationError, gate.span);
  }
  return true;
}

Made CircuitBuilder::ApplyReset(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  const CircuitGate reset = WordGate(*FindGateWord("reset"));
  for (const int64_t& qubit : gate.qubits) {
    if (!AppendCircuitGate(circuit, reset, {&qubit, 1}, {})) return Fail(kInvalidInstruction, gate.span);
  }
  return true;
}

Made CircuitBuilder::Measure(QuantumCircuit& circuit, int64_t qubit, int64_t clbit, qasm_syntax::SourceSpan span) {
  std::vector<int64_t>& pending = state_.pendingMeasuredClbits;
  if (std::find(pending.begin(), pending.end(), clbit) == pending.end()) pending.push_back(clbit);
  bool measured = false;
  try {
    measured = circuit.measure(static_cast<uint64_t>(qubit), static_cast<uint64_t>(clbit), "") != nullptr;
  } catch (const RunTimeError&) {
    measured = false;  // a qubit or bit the circuit does not hold
  }
  if (!measured) return Fail(kInvalidInstruction, span);
  return true;
}

bool CircuitBuilder::AppendCircuitGate(QuantumCircuit& circuit, const CircuitGate& gate,
                                       std::span<const int64_t> qubits, std::span<const double> values) {
  if (state_.gate_call_hook) return state_.gate_call_hook(circuit, gate, qubits, values);
  if (gate.call != nullptr) return gate.call(circuit, qubits, values) != nullptr;
  if (gate.kind == GateUnset) throw NotImplemented("QuantumCircuit." + std::string(gate.method));
  const std::vector<double> kept(values.begin(), values.end());
  const auto qubit = [&](size_t n) { return static_cast<uint64_t>(qubits[n]); };
  const int32_t status = GateKindOf(gate.kind).qubits == 2
                             ? AppendGateKind(circuit, gate.kind, {qubit(0), qubit(1)}, kept,
                                              circuit.instruction_list, "")
                             : AppendGateKind(circuit, gate.kind, {qubit(0)}, kept, circuit.instruction_list, "");
  return status == 0;
}

Made CircuitBuilder::CountGateApplication(qasm_syntax::SourceSpan span, uint64_t operands) {
  if (++state_.gate_applications > QASMCommon::kMaxProgramElements) return Fail(kNumberOutOfRange, span);
  // A single statement (a pow repeat, a deep expansion) may run long: it stops as loops do.
  CheckInterrupt(state_.gate_applications);
  const uint64_t bytes = QASMCommon::kInstructionBytes + QASMCommon::kOperandBytes * operands;
  if (!SpendBytes(bytes)) return BeyondBudget(span, bytes);
  return true;
}

Made CircuitBuilder::DispatchGuarded(QuantumCircuit& circuit, const ResolvedGateCall& gate) {
  if (Made counted = CountGateApplication(gate.span, AddressedQubits(gate)); !counted) return counted;
  const size_t before = circuit.instruction_list.size();
  try {
    Made made = DispatchGate(circuit, gate);
    if (!made) return made;
  } catch (const RunTimeError&) {
    return Fail(kInstructionGenerationError, gate.span);  // the circuit refused the gate
  }
  // A call over registers appends an instruction per qubit: the first was paid.
  const size_t appended = circuit.instruction_list.size() - std::min(before, circuit.instruction_list.size());
  const uint64_t more = (appended > 1 ? appended - 1 : 0) * QASMCommon::kInstructionBytes;
  if (more > 0 && !SpendBytes(more)) return BeyondBudget(gate.span, more);
  return true;
}

size_t CircuitBuilder::TargetQubitCount(const ResolvedGateCall& call) const {
  const GateWord* word = call.word;
  if (word == nullptr || !IsDefinableGateWord(*word)) return 0;
  return word->route == GateRoute::OnEachQubit ? 1 : WordQubitCount(*word);
}

}  // namespace zentrix
