#pragma once
// The steps the gates on three or more qubits share: checking their qubits,
// making the composite block that carries their basis gates, and the gate
// handed back for what they appended.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// The status text of a multi-controlled construction that could not be built.
inline constexpr const char* kMultiControlError = "Error handling multi control gate.";

// The texts with which a control-list gate refuses an empty list and a target
// that is one of its controls; the methods word them differently.
struct ControlListMessages {
  const char* empty_list;
  const char* target_among_controls;
};
inline constexpr ControlListMessages kControlListMessages = {"The control qubit list is empty.",
                                                             "The target qubit is found in the control qubits list."};

// Checks a control list and its target, in this order: the list is empty; the
// target is one of the listed controls; the target is outside the circuit
// ("Invalid Parameter passed to the gate instruction."); the smallest or the
// largest control is outside it ("Invalid Qubit Vector Parameter passed to the
// gate instruction."). All RunTimeError. Returns the controls in ascending
// order without repeats.
std::vector<int64_t> CheckedControls(const QuantumCircuit& circuit, const std::vector<int64_t>& controls,
                                     uint64_t target, const ControlListMessages& messages);

// The text of a repeated or invalid qubit of the fixed-size gates.
inline constexpr const char* kInvalidQubit = "Invalid qubit passed to the gate instruction.";

// RunTimeError(repeated_message) when two of the qubits are equal, then
// RunTimeError(outside_message) at the first, in order, outside the circuit.
void CheckFixedQubits(const QuantumCircuit& circuit, std::span<const uint64_t> qubits, const char* repeated_message,
                      const char* outside_message);

// A new composite block (opcode 53) on `qubits`, labelled `label` or, when that
// is empty, default_label, with control_count leading controls. Its qubits are
// marked used in the circuit; the block belongs to no list yet.
InstructionPtr MakeCompositeBlock(QuantumCircuit& circuit, const std::string& label, std::string_view default_label,
                                  const std::vector<int64_t>& qubits, int64_t control_count);

// Makes the block as MakeCompositeBlock does, has fill(block) append its basis
// gates and pushes it onto the back of `target`, returning 0. A nonzero status
// of fill is returned instead and the block is dropped; so is it when fill
// throws. Either way `target` is unchanged (the qubits stay marked used).
template <class Fill>
int32_t AppendCompositeBlock(QuantumCircuit& circuit, InstructionList& target, const std::string& label,
                             std::string_view default_label, const std::vector<int64_t>& qubits, int64_t control_count,
                             Fill&& fill) {
  InstructionPtr block = MakeCompositeBlock(circuit, label, default_label, qubits, control_count);
  if (const int32_t status = fill(*block); status != 0) return status;
  target.push_back(std::move(block));
  return 0;
}

// Control qubits followed by the target, as a block lists them.
std::vector<int64_t> ControlsThenTarget(const std::vector<int64_t>& controls, uint64_t target);

// RunTimeError(message) for a nonzero status.
void ThrowOnStatus(int32_t status, const char* message);

// The gate for the instruction just appended at the tail of the circuit's list:
// label and name `label`, num_qubits, no clbits, the argument texts.
template <class GateClass>
std::unique_ptr<GateClass> GateNamingLastInstruction(QuantumCircuit& circuit, const std::string& label,
                                                     int32_t num_qubits, std::vector<std::string> texts = {},
                                                     bool parameterized = false) {
  auto gate = std::make_unique<GateClass>(label);
  gate->name = label;
  gate->AddInstruction(circuit.instruction_list.back());
  gate->SetCircuit(circuit);
  gate->num_qubits = num_qubits;
  gate->num_clbits = 0;
  gate->param_texts = std::move(texts);
  gate->parameterized = parameterized;
  return gate;
}

}  // namespace zentrix
