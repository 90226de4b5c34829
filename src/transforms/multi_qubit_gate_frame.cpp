#include "transforms/multi_qubit_gate_frame.hpp"

#include <algorithm>

#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

bool IsInsideCircuit(const QuantumCircuit& circuit, uint64_t qubit) {
  return circuit.total_qubits > 0 && qubit < static_cast<uint64_t>(circuit.total_qubits);
}

}  // namespace

std::vector<int64_t> CheckedControls(const QuantumCircuit& circuit, const std::vector<int64_t>& controls,
                                     uint64_t target, const ControlListMessages& messages) {
  if (controls.empty()) throw RunTimeError(messages.empty_list);
  // A negative control is never the (unsigned) target.
  if (std::any_of(controls.begin(), controls.end(),
                  [&](int64_t control) { return control >= 0 && static_cast<uint64_t>(control) == target; })) {
    throw RunTimeError(messages.target_among_controls);
  }
  if (!IsInsideCircuit(circuit, target)) throw RunTimeError("Invalid Parameter passed to the gate instruction.");
  const auto [smallest, largest] = std::minmax_element(controls.begin(), controls.end());
  if (*smallest < 0 || !IsInsideCircuit(circuit, static_cast<uint64_t>(*largest))) {
    throw RunTimeError("Invalid Qubit Vector Parameter passed to the gate instruction.");
  }
  // Repeated controls are not an error: each control counts once.
  std::vector<int64_t> sorted = controls;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

void CheckFixedQubits(const QuantumCircuit& circuit, std::span<const uint64_t> qubits, const char* repeated_message,
                      const char* outside_message) {
  for (size_t i = 0; i < qubits.size(); ++i) {
    for (size_t j = i + 1; j < qubits.size(); ++j) {
      if (qubits[i] == qubits[j]) throw RunTimeError(repeated_message);
    }
  }
  for (uint64_t qubit : qubits) {
    if (!IsInsideCircuit(circuit, qubit)) throw RunTimeError(outside_message);
  }
}

InstructionPtr MakeCompositeBlock(QuantumCircuit& circuit, const std::string& label, std::string_view default_label,
                                  const std::vector<int64_t>& qubits, int64_t control_count) {
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->label = label.empty() ? std::string(default_label) : label;
  // Under another label the block is no longer the gate that name would call.
  block->library_block = block->label == default_label;
  block->qubits = qubits;
  block->control_count = control_count;
  // The decompositions do not check their qubits; one outside the circuit is
  // refused by the first basis gate on it, so it is simply not marked here.
  for (int64_t qubit : qubits) {
    if (qubit >= 0 && static_cast<uint64_t>(qubit) < circuit.qubit_used.size()) {
      circuit.qubit_used[static_cast<size_t>(qubit)] = 1;
    }
  }
  return block;
}

std::vector<int64_t> ControlsThenTarget(const std::vector<int64_t>& controls, uint64_t target) {
  std::vector<int64_t> qubits = controls;
  qubits.push_back(static_cast<int64_t>(target));
  return qubits;
}

void ThrowOnStatus(int32_t status, const char* message) {
  if (status != 0) throw RunTimeError(message);
}

}  // namespace zentrix
