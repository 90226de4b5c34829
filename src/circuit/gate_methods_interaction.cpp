// rxx, ryy, rzx and rzz: two-qubit interaction rotations.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

namespace {

// Numeric path: theta goes through AngleTexts to AppendTwoQubitGate with the false flag, and also
// becomes the instruction's one value.
template <class GateClass>
std::unique_ptr<GateClass> AppendInteraction(QuantumCircuit& circuit, Gates opcode, double theta, uint64_t qubit1,
                                             uint64_t qubit2, const std::string& label) {
  return AppendTwoQubitGate<GateClass>(circuit, label, AngleTexts({theta}), false, [&] {
    // qubit1 and qubit2 keep the caller's order. The opcode comes from the public method, so this
    // one template serves all four rotations.
    return AppendGateKind(circuit, opcode, {qubit1, qubit2}, {theta}, circuit.instruction_list, label);
  });
}

// This overload is picked when theta is a Parameter. Only theta.name reaches the instruction,
// through AppendGateKindPlaceholder, and the flag passed is true.
template <class GateClass>
std::unique_ptr<GateClass> AppendInteraction(QuantumCircuit& circuit, Gates opcode, const Parameter& theta,
                                             uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  // ParameterNames(theta) takes the place of AngleTexts. The lambda captures by reference and
  // appends to circuit's instruction_list when AppendTwoQubitGate runs it.
  return AppendTwoQubitGate<GateClass>(circuit, label, ParameterNames(theta), true, [&] {
    return AppendGateKindPlaceholder(circuit, opcode, {qubit1, qubit2}, {theta.name}, circuit.instruction_list, label);
  });
}

}  // namespace

// The numeric and Parameter forms differ only in opcode, GateRxx versus GateRxxParam. The type of
// theta selects the matching AppendInteraction overload.
std::unique_ptr<RXXGate> QuantumCircuit::rxx(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendInteraction<RXXGate>(*this, GateRxx, theta, qubit1, qubit2, label);
}

std::unique_ptr<RXXGate> QuantumCircuit::rxx(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                                             const std::string& label) {
  // The Param opcode must go with the Parameter overload, since this is the only place the two are
  // paired.
  return AppendInteraction<RXXGate>(*this, GateRxxParam, theta, qubit1, qubit2, label);
}

// Same pattern with GateRyy.
std::unique_ptr<RYYGate> QuantumCircuit::ryy(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendInteraction<RYYGate>(*this, GateRyy, theta, qubit1, qubit2, label);
}

std::unique_ptr<RYYGate> QuantumCircuit::ryy(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                                             const std::string& label) {
  // Parameterized form uses GateRyyParam.
  return AppendInteraction<RYYGate>(*this, GateRyyParam, theta, qubit1, qubit2, label);
}

// Same pattern with GateRzx. qubit1 and qubit2 are passed in the caller's order, so swapping them
// changes the instruction.
std::unique_ptr<RZXGate> QuantumCircuit::rzx(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendInteraction<RZXGate>(*this, GateRzx, theta, qubit1, qubit2, label);
}

std::unique_ptr<RZXGate> QuantumCircuit::rzx(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                                             const std::string& label) {
  // Parameterized form uses GateRzxParam.
  return AppendInteraction<RZXGate>(*this, GateRzxParam, theta, qubit1, qubit2, label);
}

// Same pattern with GateRzz.
std::unique_ptr<RZZGate> QuantumCircuit::rzz(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label) {
  return AppendInteraction<RZZGate>(*this, GateRzz, theta, qubit1, qubit2, label);
}

std::unique_ptr<RZZGate> QuantumCircuit::rzz(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                                             const std::string& label) {
  // Parameterized form uses GateRzzParam.
  return AppendInteraction<RZZGate>(*this, GateRzzParam, theta, qubit1, qubit2, label);
}

}  // namespace zentrix
