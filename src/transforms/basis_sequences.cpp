/*
 * Turns a table of BasisStep entries into appender calls on a QuantumCircuit, mapping each step's
 * operand indices through the caller's qubit list.
 */
#include "transforms/basis_sequences.hpp"

#include <numbers>

namespace zentrix {

namespace {

int32_t AppendBasisStep(QuantumCircuit& circuit, const BasisStep& step, std::span<const uint64_t> qubits,
                        InstructionList& target, const std::string& label) {
  // first and second index the qubits span, not the circuit's qubits; second is read only for the
  // two-qubit gates.
  const uint64_t first = qubits[step.first];
  switch (step.gate) {
    case BasisGate::H:
      return circuit.AppendH(first, target, label);
    case BasisGate::T:
      return circuit.AppendT(first, target, label);
    case BasisGate::Tdg:
      return circuit.AppendTdg(first, target, label);
    case BasisGate::Cx:
      return circuit.AppendCX(first, qubits[step.second], target, label);
    case BasisGate::P:
      return circuit.AppendP(first, target, label, step.angle);
    case BasisGate::U1:
      return circuit.AppendU1(first, target, label, step.angle);
    case BasisGate::U2ZeroPi:
      return circuit.AppendU2(first, target, label, 0.0, std::numbers::pi);
    case BasisGate::Cu1:
      return circuit.AppendCU1(first, qubits[step.second], target, label, step.angle);
  }
  // Reached only for a value outside the listed enumerators, which appends nothing and counts as
  // success.
  return 0;
}

}  // namespace

int32_t AppendBasisSteps(QuantumCircuit& circuit, std::span<const BasisStep> steps, std::span<const uint64_t> qubits,
                         InstructionList& target, const std::string& label) {
  for (const BasisStep& step : steps) {
    // On a nonzero status the remaining steps are skipped, while those already appended stay in
    // target.
    if (const int32_t status = AppendBasisStep(circuit, step, qubits, target, label); status != 0) return status;
  }
  return 0;
}

}  // namespace zentrix
