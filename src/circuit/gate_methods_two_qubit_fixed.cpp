// cx, cnot, cy, cz, ch, cs, csdg, csx, ct, dcx, ecr, iswap and swap: two-qubit
// gates whose matrix is a constant.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

namespace {

using TwoQubitAppender = int32_t (QuantumCircuit::*)(uint64_t, uint64_t, InstructionList&, const std::string&);

// This is the shared path for gates that have a named appender. It binds `appender`, a pointer to
// a QuantumCircuit member taking (qubit1, qubit2, target, label), into a callback that
// AppendTwoQubitGate runs against the circuit's own instruction_list. It passes no angle texts and
// the false flag, because these gates take no values.
template <class GateClass>
std::unique_ptr<GateClass> AppendFixedTwoQubitGate(QuantumCircuit& circuit, uint64_t qubit1, uint64_t qubit2,
                                                   const std::string& label, TwoQubitAppender appender) {
  // The callback captures the qubits, label and appender by reference, and these live only for
  // this call.
  return AppendTwoQubitGate<GateClass>(
      circuit, label, {}, false, [&] { return (circuit.*appender)(qubit1, qubit2, circuit.instruction_list, label); });
}

}  // namespace

// The control comes first: AppendCX receives control_qubit and then target_qubit, and per
// Instruction a two-qubit gate keeps that argument order in qubits.
std::unique_ptr<CXGate> QuantumCircuit::cx(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CXGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCX);
}

// The same instruction as cx under its other name.
std::unique_ptr<CXGate> QuantumCircuit::cnot(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CXGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCX);
}

// This follows the same path as cx; only the appender and the returned class change.
std::unique_ptr<CYGate> QuantumCircuit::cy(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CYGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCY);
}

std::unique_ptr<CZGate> QuantumCircuit::cz(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CZGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCZ);
}

std::unique_ptr<CHGate> QuantumCircuit::ch(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CHGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCH);
}

std::unique_ptr<CSGate> QuantumCircuit::cs(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CSGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCS);
}

std::unique_ptr<CSdgGate> QuantumCircuit::csdg(uint64_t control_qubit, uint64_t target_qubit,
                                               const std::string& label) {
  return AppendFixedTwoQubitGate<CSdgGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCSdg);
}

std::unique_ptr<CSXGate> QuantumCircuit::csx(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CSXGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCSX);
}

std::unique_ptr<CTGate> QuantumCircuit::ct(uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendFixedTwoQubitGate<CTGate>(*this, control_qubit, target_qubit, label, &QuantumCircuit::AppendCT);
}

std::unique_ptr<DCXGate> QuantumCircuit::dcx(uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  // dcx, ecr, iswap and swap do not go through a named appender here. Each builds its callback
  // from AppendGateKind with its own opcode, the two qubits in argument order, and an empty value
  // list.
  return AppendTwoQubitGate<DCXGate>(*this, label, {}, false, [&] {
    return AppendGateKind(*this, GateDcx, {qubit1, qubit2}, {}, instruction_list, label);
  });
}

std::unique_ptr<ECRGate> QuantumCircuit::ecr(uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendTwoQubitGate<ECRGate>(*this, label, {}, false, [&] {
    return AppendGateKind(*this, GateEcr, {qubit1, qubit2}, {}, instruction_list, label);
  });
}

// This takes the same direct path as dcx, with the opcode GateIswap.
std::unique_ptr<ISWAPGate> QuantumCircuit::iswap(uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendTwoQubitGate<ISWAPGate>(*this, label, {}, false, [&] {
    return AppendGateKind(*this, GateIswap, {qubit1, qubit2}, {}, instruction_list, label);
  });
}

// qubit1 and qubit2 are stored in the order given, even though swap names no control.
std::unique_ptr<SWAPGate> QuantumCircuit::swap(uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendTwoQubitGate<SWAPGate>(*this, label, {}, false, [&] {
    return AppendGateKind(*this, GateSwap, {qubit1, qubit2}, {}, instruction_list, label);
  });
}

}  // namespace zentrix
