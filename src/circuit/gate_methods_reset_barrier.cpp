// reset and barrier: instructions without a matrix, built here rather than by the
// append primitives, and so leaving the qubits' used flags alone.
#include "circuit/gate_method_frame.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

void AppendMatrixlessInstruction(QuantumCircuit& circuit, Gates opcode, uint64_t qubit, const std::string& label) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = {static_cast<int64_t>(qubit)};
  instruction->label = label;
  circuit.instruction_list.push_back(std::move(instruction));
}

template <class GateClass>
void Complete(GateClass& gate, QuantumCircuit& circuit, const std::string& label, int32_t num_qubits) {
  gate.name = label;
  gate.SetCircuit(circuit);
  gate.num_qubits = num_qubits;
  gate.num_clbits = 0;
}

}  // namespace

int32_t QuantumCircuit::AppendBarrier(uint64_t qubit, const std::string& label) {
  if (!IsValidQubit(qubit)) throw RunTimeError("Invalid qubit passed to the gate instruction.");
  AppendMatrixlessInstruction(*this, GateBarrier, qubit, label);
  return 0;
}

// Never refuses: a qubit outside the circuit is skipped, and a single one gives
// no gate. The gate counts every addressed qubit, skipped ones included.
std::unique_ptr<ResetGate> QuantumCircuit::reset(const QubitSelection& qubits, const std::string& label) {
  if (qubits.is_single() && !IsValidQubit(qubits.at(0))) return nullptr;
  auto gate = std::make_unique<ResetGate>(label);
  for (size_t n = 0; n < qubits.size(); ++n) {
    if (!IsValidQubit(qubits.at(n))) continue;
    AppendMatrixlessInstruction(*this, GateReset, qubits.at(n), label);
    gate->AddInstruction(instruction_list.back());
  }
  Complete(*gate, *this, label, static_cast<int32_t>(qubits.size()));
  return gate;
}

std::unique_ptr<BarrierGate> QuantumCircuit::barrier(const std::string& label) {
  auto gate = std::make_unique<BarrierGate>(label);
  for (int64_t qubit = 0; qubit < total_qubits; ++qubit) {
    AppendBarrier(static_cast<uint64_t>(qubit), label);
    gate->AddInstruction(instruction_list.back());
  }
  Complete(*gate, *this, label, static_cast<int32_t>(total_qubits));
  return gate;
}

// A register refuses its first qubit outside the circuit (what came before stays);
// a list stops quietly there. The gate counts the barriers appended.
std::unique_ptr<BarrierGate> QuantumCircuit::barrier(const QubitSelection& qubits, const std::string& label) {
  auto gate = std::make_unique<BarrierGate>(label);
  int32_t appended = 0;
  for (size_t n = 0; n < qubits.size(); ++n) {
    if (qubits.kind() == QubitSelection::Kind::List && !IsValidQubit(qubits.at(n))) break;
    AppendBarrier(qubits.at(n), label);
    gate->AddInstruction(instruction_list.back());
    ++appended;
  }
  Complete(*gate, *this, label, appended);
  return gate;
}

}  // namespace zentrix
