// The gate appliers: a gate word's record becomes calls of the circuit's gate
// methods, one broadcast position after another, its inverse when "inv" asks.
#include <string>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {

namespace {

// One gate of a broadcast position: which of the position's qubits it takes, in
// its own order, and its values.
struct PositionStep {
  CircuitGate gate;
  std::vector<uint8_t> picks;
  std::vector<double> values;
};


// Exactly `count` operands of one common, non-zero size, covering every listed qubit.
bool HasOperandShape(const GateDefinition& gate, size_t count) {
  if (gate.operandSizes.size() != count) return false;
  const int64_t width = gate.operandSizes.front();
  if (width <= 0) return false;
  for (int64_t size : gate.operandSizes) {
    if (size != width) return false;
  }
  return gate.qubits.size() % count == 0 && gate.qubits.size() / count == static_cast<uint64_t>(width);
}

// The gates of one broadcast position: the word's own gate or, with `inverse`
// set, what undoes it. False when nothing does.
bool PositionSteps(const OpenQASMGateWord& word, const std::vector<double>& values, bool inverse, size_t operands,
                   std::vector<PositionStep>& steps) {
  std::vector<uint8_t> picks(operands);
  for (size_t k = 0; k < operands; ++k) picks[k] = static_cast<uint8_t>(k);
  const PositionStep forward{WordGate(word), picks, values};
  if (!inverse || word.inverse == WordInverse::Itself || word.inverse == WordInverse::Unread) {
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
    if (step.hasValue) gate.values.push_back(step.value);
    steps.push_back(std::move(gate));
  }
  return !steps.empty();
}

}  // namespace

bool OpenQASM::ApplyGateWord(QuantumCircuit& circuit, const OpenQASMGateWord& word, const GateDefinition& gate) {
  // The fixed one-qubit gates take every listed qubit, whatever the operands and parameters.
  const bool onEachQubit = word.route == GateRoute::OnEachQubit;
  const size_t operands = onEachQubit ? 1 : WordQubitCount(word);
  std::vector<double> values;
  if (!onEachQubit) {
    if (!HasOperandShape(gate, operands)) return Fail(73);
    if (gate.parameters.size() != WordValueCount(word)) return Fail(88);
    values = gate.parameters;
  }
  std::vector<PositionStep> steps;
  if (!PositionSteps(word, values, gate.inverse, operands, steps)) return Fail(95);
  const size_t width = gate.qubits.size() / operands;
  std::vector<int64_t> position(operands);
  std::vector<int64_t> qubits;
  for (size_t n = 0; n < width; ++n) {
    for (size_t k = 0; k < operands; ++k) position[k] = gate.qubits[k * width + n];
    for (const PositionStep& step : steps) {
      qubits.clear();
      for (uint8_t pick : step.picks) qubits.push_back(position[pick]);
      if (!AppendCircuitGate(circuit, step.gate, qubits, step.values)) return Fail(22);
    }
  }
  return true;
}

bool OpenQASM::ApplyBarrier(QuantumCircuit& circuit, const GateDefinition& gate) {
  if (!AppendCircuitGate(circuit, WordGate(*FindOpenQASMGateWord(TokenBarrier)), gate.qubits, {})) return Fail(36);
  return true;
}

bool OpenQASM::AppendCircuitGate(QuantumCircuit& circuit, const CircuitGate& gate, std::span<const int64_t> qubits,
                                 std::span<const double> values) {
  if (gateCallHook) return gateCallHook(circuit, gate, qubits, values);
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

}  // namespace zentrix
