// The fixed-gate appenders: each appends its row of the gate table.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

// Each appender forwards its qubits in the given order, an empty value list and the label to
// AppendGateKind with one opcode, and returns its result. Each of these kinds' rows takes 0
// values, so the empty list matches. H's row inverts by Copy and controls as ch.
int32_t QuantumCircuit::AppendH(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateH, {qubit}, {}, target, label);
}

// X's row carries kernel X and controls as cx, or as Mcx with more than one control.
int32_t QuantumCircuit::AppendX(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateX, {qubit}, {}, target, label);
}

// T inverts to tdg and controls as ct.
int32_t QuantumCircuit::AppendT(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateT, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendS(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateS, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendTdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateTdg, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendSdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateSdg, {qubit}, {}, target, label);
}

// sx has no one-qubit kernel, unlike t or s, and it inverts to sxdg.
int32_t QuantumCircuit::AppendSX(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateSx, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendSXdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateSxdg, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendY(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateY, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendZ(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateZ, {qubit}, {}, target, label);
}

// Uses GateI, not GateId: its QASM name is i, and it is neither flagged qelib1 nor in the backend
// basis, unlike the id row.
int32_t QuantumCircuit::AppendI(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKind(*this, GateI, {qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCX(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  // The control comes first in the qubit list. The cx row has pair kernel Cx, while GateCxAlt,
  // which no method makes, does not.
  return AppendGateKind(*this, GateCx, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCY(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendGateKind(*this, GateCy, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCZ(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendGateKind(*this, GateCz, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCH(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  // ch carries a multi-controlled phase of pi about H.
  return AppendGateKind(*this, GateCh, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCS(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  // cs is outside qelib1, so its row carries the definition cp(pi/2) a, b and a multi-controlled
  // phase of pi/2 about Z.
  return AppendGateKind(*this, GateCs, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCSdg(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                   const std::string& label) {
  // csdg likewise defines itself as cp(-pi/2).
  return AppendGateKind(*this, GateCsdg, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCSX(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label) {
  return AppendGateKind(*this, GateCsx, {control, target_qubit}, {}, target, label);
}

int32_t QuantumCircuit::AppendCT(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  // ct is excluded from the backend basis and inverts to cp(-pi/4) through the MinusQuarterPi map.
  return AppendGateKind(*this, GateCt, {control, target_qubit}, {}, target, label);
}

}  // namespace zentrix
