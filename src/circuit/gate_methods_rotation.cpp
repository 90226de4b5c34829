// p, rx, ry, rz, r and rv: one-qubit rotations and the phase gate.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

// Each numeric appender here forwards its opcode, the one qubit and its values in argument order
// to AppendGateKind. It writes into `target`, which may be the circuit's own list or a composite
// block's nested body, and passes back the int32_t status unchanged.
int32_t QuantumCircuit::AppendP(uint64_t qubit, InstructionList& target, const std::string& label, double theta) {
  return AppendGateKind(*this, GateP, {qubit}, {theta}, target, label);
}

int32_t QuantumCircuit::AppendRX(uint64_t qubit, InstructionList& target, const std::string& label, double theta) {
  return AppendGateKind(*this, GateRx, {qubit}, {theta}, target, label);
}

int32_t QuantumCircuit::AppendRY(uint64_t qubit, InstructionList& target, const std::string& label, double theta) {
  return AppendGateKind(*this, GateRy, {qubit}, {theta}, target, label);
}

// rz calls its angle phi, but it is stored as the single value, just as p, rx and ry store theta.
int32_t QuantumCircuit::AppendRZ(uint64_t qubit, InstructionList& target, const std::string& label, double phi) {
  return AppendGateKind(*this, GateRz, {qubit}, {phi}, target, label);
}

// The values are kept as {theta, phi}, so a reader of params must take them in that order.
int32_t QuantumCircuit::AppendR(uint64_t qubit, InstructionList& target, const std::string& label, double theta,
                                double phi) {
  return AppendGateKind(*this, GateR, {qubit}, {theta, phi}, target, label);
}

// rv takes three components rather than one angle, and all three are stored in the order {vx, vy,
// vz}.
int32_t QuantumCircuit::AppendRV(uint64_t qubit, InstructionList& target, const std::string& label, double vx,
                                 double vy, double vz) {
  return AppendGateKind(*this, GateRv, {qubit}, {vx, vy, vz}, target, label);
}

// The parameterised appenders pass parameter names, not values, to AppendGateKindPlaceholder under
// a separate opcode (GatePParam here). The name comes before the qubit in these signatures, unlike
// the numeric ones. Per Instruction, such an instruction keeps the names in param_names, and its
// params stay empty until values are assigned and ResolveParameters turns it into the numeric
// form.
int32_t QuantumCircuit::AppendPParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                                             const std::string& label) {
  return AppendGateKindPlaceholder(*this, GatePParam, {qubit}, {theta}, target, label);
}

int32_t QuantumCircuit::AppendRXParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                                              const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateRxParam, {qubit}, {theta}, target, label);
}

int32_t QuantumCircuit::AppendRYParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                                              const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateRyParam, {qubit}, {theta}, target, label);
}

int32_t QuantumCircuit::AppendRZParameterized(const std::string& phi, uint64_t qubit, InstructionList& target,
                                              const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateRzParam, {qubit}, {phi}, target, label);
}

// Names go in as {theta, phi}, the same order the numeric AppendR stores its values.
int32_t QuantumCircuit::AppendRParameterized(const std::string& theta, const std::string& phi, uint64_t qubit,
                                             InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateRParam, {qubit}, {theta, phi}, target, label);
}

// The three names keep the {vx, vy, vz} order of the numeric AppendRV.
int32_t QuantumCircuit::AppendRVParameterized(const std::string& vx, const std::string& vy, const std::string& vz,
                                              uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateRvParam, {qubit}, {vx, vy, vz}, target, label);
}

// Each public method hands AppendAngleGate the gate class to build, the selection, the label,
// texts describing the angles, and a flag. The flag is false in every numeric overload and true in
// every Parameter overload. It also passes a callback that, given a qubit, appends one instruction
// to the circuit's own instruction_list.
std::unique_ptr<PhaseGate> QuantumCircuit::p(double theta, const QubitSelection& qubits, const std::string& label) {
  // The lambda captures theta and label by reference, so those references are valid only while p
  // is running.
  return AppendAngleGate<PhaseGate>(*this, qubits, label, AngleTexts({theta}), false,
                                    [&](uint64_t qubit) { return AppendP(qubit, instruction_list, label, theta); });
}

std::unique_ptr<PhaseGate> QuantumCircuit::p(const Parameter& theta, const QubitSelection& qubits,
                                             const std::string& label) {
  // The instruction receives the parameter's name, not its value, and ParameterNames supplies the
  // texts for the gate object.
  return AppendAngleGate<PhaseGate>(*this, qubits, label, ParameterNames(theta), true, [&](uint64_t qubit) {
    return AppendPParameterized(theta.name, qubit, instruction_list, label);
  });
}

std::unique_ptr<RGate> QuantumCircuit::r(double theta, double phi, const QubitSelection& qubits,
                                         const std::string& label) {
  return AppendAngleGate<RGate>(*this, qubits, label, AngleTexts({theta, phi}), false,
                                [&](uint64_t qubit) { return AppendR(qubit, instruction_list, label, theta, phi); });
}

std::unique_ptr<RGate> QuantumCircuit::r(const Parameter& theta, const Parameter& phi, const QubitSelection& qubits,
                                         const std::string& label) {
  // Both angles must be Parameters here; no overload in this file mixes a number with a Parameter.
  return AppendAngleGate<RGate>(*this, qubits, label, ParameterNames(theta, phi), true, [&](uint64_t qubit) {
    return AppendRParameterized(theta.name, phi.name, qubit, instruction_list, label);
  });
}

std::unique_ptr<RVGate> QuantumCircuit::rv(double vx, double vy, double vz, const QubitSelection& qubits,
                                           const std::string& label) {
  // AngleTexts receives the three components in the same order in which AppendRV stores them.
  return AppendAngleGate<RVGate>(*this, qubits, label, AngleTexts({vx, vy, vz}), false,
                                 [&](uint64_t qubit) { return AppendRV(qubit, instruction_list, label, vx, vy, vz); });
}

std::unique_ptr<RVGate> QuantumCircuit::rv(const Parameter& vx, const Parameter& vy, const Parameter& vz,
                                           const QubitSelection& qubits, const std::string& label) {
  // All three components must be Parameters, and their names reach the instruction in the order
  // vx, vy, vz.
  return AppendAngleGate<RVGate>(*this, qubits, label, ParameterNames(vx, vy, vz), true, [&](uint64_t qubit) {
    return AppendRVParameterized(vx.name, vy.name, vz.name, qubit, instruction_list, label);
  });
}

// This follows the same path as p; only the opcode reached through AppendRX differs.
std::unique_ptr<RXGate> QuantumCircuit::rx(double theta, const QubitSelection& qubits, const std::string& label) {
  return AppendAngleGate<RXGate>(*this, qubits, label, AngleTexts({theta}), false,
                                 [&](uint64_t qubit) { return AppendRX(qubit, instruction_list, label, theta); });
}

std::unique_ptr<RXGate> QuantumCircuit::rx(const Parameter& theta, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<RXGate>(*this, qubits, label, ParameterNames(theta), true, [&](uint64_t qubit) {
    return AppendRXParameterized(theta.name, qubit, instruction_list, label);
  });
}

std::unique_ptr<RYGate> QuantumCircuit::ry(double theta, const QubitSelection& qubits, const std::string& label) {
  return AppendAngleGate<RYGate>(*this, qubits, label, AngleTexts({theta}), false,
                                 [&](uint64_t qubit) { return AppendRY(qubit, instruction_list, label, theta); });
}

std::unique_ptr<RYGate> QuantumCircuit::ry(const Parameter& theta, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<RYGate>(*this, qubits, label, ParameterNames(theta), true, [&](uint64_t qubit) {
    return AppendRYParameterized(theta.name, qubit, instruction_list, label);
  });
}

// The per-qubit callback is the only place where rz differs from rx and ry.
std::unique_ptr<RZGate> QuantumCircuit::rz(double phi, const QubitSelection& qubits, const std::string& label) {
  return AppendAngleGate<RZGate>(*this, qubits, label, AngleTexts({phi}), false,
                                 [&](uint64_t qubit) { return AppendRZ(qubit, instruction_list, label, phi); });
}

std::unique_ptr<RZGate> QuantumCircuit::rz(const Parameter& phi, const QubitSelection& qubits,
                                           const std::string& label) {
  // The single name is passed as phi, matching the numeric overload's angle.
  return AppendAngleGate<RZGate>(*this, qubits, label, ParameterNames(phi), true, [&](uint64_t qubit) {
    return AppendRZParameterized(phi.name, qubit, instruction_list, label);
  });
}

}  // namespace zentrix
