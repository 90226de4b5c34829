// u, u3, u2, u1, r1 and u0: the general one-qubit rotation and its special forms.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

// u keeps three values, {theta, phi, lambda}, in that order under GateU. Both u and u3 append
// through this method.
int32_t QuantumCircuit::AppendU(uint64_t qubit, InstructionList& target, const std::string& label, double theta,
                                double phi, double lambda) {
  return AppendGateKind(*this, GateU, {qubit}, {theta, phi, lambda}, target, label);
}

// u2 stores only {phi, lambda} and has no theta slot, so a reader of params must not assume the u
// layout.
int32_t QuantumCircuit::AppendU2(uint64_t qubit, InstructionList& target, const std::string& label, double phi,
                                 double lambda) {
  return AppendGateKind(*this, GateU2, {qubit}, {phi, lambda}, target, label);
}

// u1 stores its one angle, lambda; r1 reaches this same appender through u1.
int32_t QuantumCircuit::AppendU1(uint64_t qubit, InstructionList& target, const std::string& label, double lambda) {
  return AppendGateKind(*this, GateU1, {qubit}, {lambda}, target, label);
}

// gamma is kept as the parameter but never enters the matrix.
int32_t QuantumCircuit::AppendU0(uint64_t qubit, InstructionList& target, const std::string& label, double gamma) {
  return AppendGateKind(*this, GateU0, {qubit}, {gamma}, target, label);
}

// The names go to AppendGateKindPlaceholder in the same order in which the numeric AppendU stores
// its values. Here the names come before the qubit in the signature.
int32_t QuantumCircuit::AppendUParameterized(const std::string& theta, const std::string& phi,
                                             const std::string& lambda, uint64_t qubit, InstructionList& target,
                                             const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateUParam, {qubit}, {theta, phi, lambda}, target, label);
}

int32_t QuantumCircuit::AppendU2Parameterized(const std::string& phi, const std::string& lambda, uint64_t qubit,
                                              InstructionList& target, const std::string& label) {
  // The two names keep the {phi, lambda} order of the numeric AppendU2.
  return AppendGateKindPlaceholder(*this, GateU2Param, {qubit}, {phi, lambda}, target, label);
}

int32_t QuantumCircuit::AppendU1Parameterized(const std::string& lambda, uint64_t qubit, InstructionList& target,
                                              const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateU1Param, {qubit}, {lambda}, target, label);
}

// The placeholder already is the final matrix.
int32_t QuantumCircuit::AppendU0Parameterized(const std::string& gamma, uint64_t qubit, InstructionList& target,
                                              const std::string& label) {
  // Even so, gamma's name is recorded as the one placeholder value under GateU0Param.
  return AppendGateKindPlaceholder(*this, GateU0Param, {qubit}, {gamma}, target, label);
}

namespace {

// u and u3 differ only in the class of the gate they return.
template <class GateClass>
std::unique_ptr<GateClass> AppendUGate(QuantumCircuit& circuit, double theta, double phi, double lambda,
                                       const QubitSelection& qubits, const std::string& label) {
  // The numeric template builds AngleTexts from all three values and passes the false flag. Both
  // UGate and U3Gate instantiate it, so the appended instruction has opcode GateU in either case.
  return AppendAngleGate<GateClass>(
      circuit, qubits, label, AngleTexts({theta, phi, lambda}), false,
      [&](uint64_t qubit) { return circuit.AppendU(qubit, circuit.instruction_list, label, theta, phi, lambda); });
}

// Overloading on Parameter lets u and u3 choose the placeholder path by argument type alone.
template <class GateClass>
std::unique_ptr<GateClass> AppendUGate(QuantumCircuit& circuit, const Parameter& theta, const Parameter& phi,
                                       const Parameter& lambda, const QubitSelection& qubits,
                                       const std::string& label) {
  // The true flag marks the Parameter form, and each instruction appended carries the three names
  // under GateUParam.
  return AppendAngleGate<GateClass>(
      circuit, qubits, label, ParameterNames(theta, phi, lambda), true, [&](uint64_t qubit) {
        return circuit.AppendUParameterized(theta.name, phi.name, lambda.name, qubit, circuit.instruction_list, label);
      });
}

}  // namespace

// No checking happens here; the selection is passed on as given.
std::unique_ptr<UGate> QuantumCircuit::u(double theta, double phi, double lambda, const QubitSelection& qubits,
                                         const std::string& label) {
  return AppendUGate<UGate>(*this, theta, phi, lambda, qubits, label);
}

std::unique_ptr<UGate> QuantumCircuit::u(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                                         const QubitSelection& qubits, const std::string& label) {
  return AppendUGate<UGate>(*this, theta, phi, lambda, qubits, label);
}

std::unique_ptr<U3Gate> QuantumCircuit::u3(double theta, double phi, double lambda, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendUGate<U3Gate>(*this, theta, phi, lambda, qubits, label);
}

std::unique_ptr<U3Gate> QuantumCircuit::u3(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                                           const QubitSelection& qubits, const std::string& label) {
  return AppendUGate<U3Gate>(*this, theta, phi, lambda, qubits, label);
}

// u2 is the only two-value member of the family, so it has no shared template. It calls
// AppendAngleGate directly with the AngleTexts of {phi, lambda}.
std::unique_ptr<U2Gate> QuantumCircuit::u2(double phi, double lambda, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<U2Gate>(*this, qubits, label, AngleTexts({phi, lambda}), false,
                                 [&](uint64_t qubit) { return AppendU2(qubit, instruction_list, label, phi, lambda); });
}

std::unique_ptr<U2Gate> QuantumCircuit::u2(const Parameter& phi, const Parameter& lambda, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<U2Gate>(*this, qubits, label, ParameterNames(phi, lambda), true, [&](uint64_t qubit) {
    return AppendU2Parameterized(phi.name, lambda.name, qubit, instruction_list, label);
  });
}

// This takes the same path as u2, with a single text and value, lambda.
std::unique_ptr<U1Gate> QuantumCircuit::u1(double lambda, const QubitSelection& qubits, const std::string& label) {
  return AppendAngleGate<U1Gate>(*this, qubits, label, AngleTexts({lambda}), false,
                                 [&](uint64_t qubit) { return AppendU1(qubit, instruction_list, label, lambda); });
}

std::unique_ptr<U1Gate> QuantumCircuit::u1(const Parameter& lambda, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<U1Gate>(*this, qubits, label, ParameterNames(lambda), true, [&](uint64_t qubit) {
    return AppendU1Parameterized(lambda.name, qubit, instruction_list, label);
  });
}

// r1 is u1 under a second name.
std::unique_ptr<U1Gate> QuantumCircuit::r1(double lambda, const QubitSelection& qubits, const std::string& label) {
  // The result is a U1Gate holding a GateU1 instruction, so neither its class nor its opcode
  // distinguishes it from u1's result.
  return u1(lambda, qubits, label);
}

std::unique_ptr<U1Gate> QuantumCircuit::r1(const Parameter& lambda, const QubitSelection& qubits,
                                           const std::string& label) {
  return u1(lambda, qubits, label);
}

// gamma still becomes the gate's angle text and the instruction's stored value, although AppendU0
// does not use it to build the matrix.
std::unique_ptr<U0Gate> QuantumCircuit::u0(double gamma, const QubitSelection& qubits, const std::string& label) {
  return AppendAngleGate<U0Gate>(*this, qubits, label, AngleTexts({gamma}), false,
                                 [&](uint64_t qubit) { return AppendU0(qubit, instruction_list, label, gamma); });
}

std::unique_ptr<U0Gate> QuantumCircuit::u0(const Parameter& gamma, const QubitSelection& qubits,
                                           const std::string& label) {
  return AppendAngleGate<U0Gate>(*this, qubits, label, ParameterNames(gamma), true, [&](uint64_t qubit) {
    return AppendU0Parameterized(gamma.name, qubit, instruction_list, label);
  });
}

}  // namespace zentrix
