// The gate dispatcher: the one point where a resolved gate application becomes
// instructions, routed by its gate word (openqasm_gate_words.cpp).
#include <cmath>
#include <limits>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {

namespace {

// One operand, every listed qubit of it, one duration truncated to whole
// nanoseconds; a duration that is not finite or leaves int32 is E23.
bool ApplyDelay(OpenQASM& reader, QuantumCircuit& circuit, const OpenQASMGateWord& word, const GateDefinition& gate) {
  // A delay takes exactly one non-empty operand, and the qubits listed must be all of it; any
  // other shape fails before the duration is read.
  if (gate.operandSizes.size() != 1 || gate.operandSizes[0] <= 0 ||
      static_cast<uint64_t>(gate.operandSizes[0]) != gate.qubits.size()) {
    return reader.Fail(73);
  }
  if (gate.parameters.size() != 1) return reader.Fail(88);
  // Truncation comes before the range test, so 2147483647.9 becomes 2147483647 and passes.
  const double duration = std::trunc(gate.parameters[0]);
  if (!std::isfinite(duration) || duration < std::numeric_limits<int32_t>::min() ||
      duration > std::numeric_limits<int32_t>::max()) {
    return reader.Fail(23);
  }
  // The gate is built once and appended per qubit with the truncated duration as its one value;
  // the first failed append stops the loop, and earlier appends stay in the circuit.
  const CircuitGate delay = WordGate(word);
  for (const int64_t& qubit : gate.qubits) {
    if (!reader.AppendCircuitGate(circuit, delay, {&qubit, 1}, {&duration, 1})) return reader.Fail(22);
  }
  return true;
}

bool ApplyGlobalPhase(OpenQASM& reader, QuantumCircuit& circuit, const GateDefinition& gate) {
  // gphase takes one operand of size zero and lists no qubit.
  if (gate.operandSizes.size() != 1 || gate.operandSizes[0] != 0 || !gate.qubits.empty()) return reader.Fail(73);
  if (gate.parameters.size() != 1) return reader.Fail(88);
  // No instruction is appended; under inv the angle is subtracted, so inv @ gphase(0.5) moves
  // global_phase by -0.5.
  circuit.global_phase += gate.inverse ? -gate.parameters[0] : gate.parameters[0];
  return true;
}

// Operands of one common, non-zero size; the body once per position.
bool ApplyUserGate(OpenQASM& reader, QuantumCircuit& circuit, const GateDefinition& gate) {
  if (gate.operandSizes.empty()) return reader.Fail(74);
  // The first operand fixes the width: sizes {3, 3} expand the body at positions 0, 1 and 2, while
  // {3, 1} or {0} fail.
  const int64_t width = gate.operandSizes.front();
  for (int64_t size : gate.operandSizes) {
    if (size <= 0 || size != width) return reader.Fail(75);
  }
  for (int64_t position = 0; position < width; ++position) {
    // A failed expansion returns false with no further Fail call here.
    if (!reader.ExpandUserGate(circuit, gate, static_cast<uint64_t>(position))) return false;
  }
  return true;
}

}  // namespace

bool OpenQASM::DispatchGate(QuantumCircuit& circuit, const GateDefinition& gate) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(gate.kind);
  // A kind with no row returns false without a Fail call.
  if (word == nullptr) return false;
  switch (word->route) {
    case GateRoute::OnEachQubit:
    case GateRoute::Operands:
      return ApplyGateWord(circuit, *word, gate);
    case GateRoute::Barrier:
      return ApplyBarrier(circuit, gate);
    case GateRoute::Reset:
      // Reset's row refuses inv, so inv on reset fails before any qubit is reset.
      if (gate.inverse && word->inverse == WordInverse::Refused) return Fail(95);
      return ApplyReset(circuit, gate);
    case GateRoute::Delay:
      return ApplyDelay(*this, circuit, *word, gate);
    case GateRoute::Nop:
      return true;
    case GateRoute::GlobalPhase:
      return ApplyGlobalPhase(*this, circuit, gate);
    case GateRoute::UserGate:
      return ApplyUserGate(*this, circuit, gate);
  }
  // The Matrix route has no case above, so it ends here as false, as does any route value outside
  // the enumerators.
  return false;
}

bool OpenQASM::ApplyReset(QuantumCircuit& circuit, const GateDefinition& gate) {
  // The table holds a reset row, so the lookup is not null-checked.
  const CircuitGate reset = WordGate(*FindOpenQASMGateWord(TokenReset));
  for (const int64_t& qubit : gate.qubits) {
    if (!AppendCircuitGate(circuit, reset, {&qubit, 1}, {})) return Fail(22);
  }
  return true;
}

}  // namespace zentrix
