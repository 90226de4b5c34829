// cp, crx, cry, crz, cu, cu1, cr1 and cu3: controlled one-qubit rotations, the
// control first.
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

int32_t QuantumCircuit::AppendCP(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label, double theta) {
  // The control is passed first in {control, target_qubit}, so the order of the two arguments
  // decides which qubit controls. The one angle travels as a one-element value list under opcode
  // GateCp.
  return AppendGateKind(*this, GateCp, {control, target_qubit}, {theta}, target, label);
}

// Same shape as AppendCP; only the opcode differs, GateCrx here.
int32_t QuantumCircuit::AppendCRX(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label, double theta) {
  return AppendGateKind(*this, GateCrx, {control, target_qubit}, {theta}, target, label);
}

// Same shape as AppendCP with opcode GateCry.
int32_t QuantumCircuit::AppendCRY(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label, double theta) {
  return AppendGateKind(*this, GateCry, {control, target_qubit}, {theta}, target, label);
}

// Same shape as AppendCP with opcode GateCrz.
int32_t QuantumCircuit::AppendCRZ(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label, double theta) {
  return AppendGateKind(*this, GateCrz, {control, target_qubit}, {theta}, target, label);
}

// Same shape as AppendCP with opcode GateCu1. The cu1 and cr1 methods both end up here.
int32_t QuantumCircuit::AppendCU1(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label, double theta) {
  return AppendGateKind(*this, GateCu1, {control, target_qubit}, {theta}, target, label);
}

// The value list carries numbers only, so their order theta, phi, lambda, gamma is all that tells
// them apart. Reordering the arguments changes which angle is which.
int32_t QuantumCircuit::AppendCU(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label, double theta, double phi, double lambda, double gamma) {
  return AppendGateKind(*this, GateCu, {control, target_qubit}, {theta, phi, lambda, gamma}, target, label);
}

// Unlike the numeric form, the parameter name comes before the qubits. Only the text of the name
// is stored, and it goes under its own opcode GateCpParam, so a numeric CP and a parameterized CP
// are different opcodes.
int32_t QuantumCircuit::AppendCPParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                              InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCpParam, {control, target_qubit}, {theta}, target, label);
}

// Same as AppendCPParameterized with opcode GateCrxParam.
int32_t QuantumCircuit::AppendCRXParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                               InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCrxParam, {control, target_qubit}, {theta}, target, label);
}

// Same as AppendCPParameterized with opcode GateCryParam.
int32_t QuantumCircuit::AppendCRYParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                               InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCryParam, {control, target_qubit}, {theta}, target, label);
}

// Same as AppendCPParameterized with opcode GateCrzParam.
int32_t QuantumCircuit::AppendCRZParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                               InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCrzParam, {control, target_qubit}, {theta}, target, label);
}

// Same as AppendCPParameterized with opcode GateCu1Param.
int32_t QuantumCircuit::AppendCU1Parameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                               InstructionList& target, const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCu1Param, {control, target_qubit}, {theta}, target, label);
}

// The four names are taken in theta, phi, lambda, gamma order, then the qubits with the control
// first. They are passed on in that same order.
int32_t QuantumCircuit::AppendCUParameterized(const std::string& theta, const std::string& phi,
                                              const std::string& lambda, const std::string& gamma, uint64_t control,
                                              uint64_t target_qubit, InstructionList& target,
                                              const std::string& label) {
  return AppendGateKindPlaceholder(*this, GateCuParam, {control, target_qubit}, {theta, phi, lambda, gamma}, target, label);
}

// The numeric angle is used twice: AngleTexts({theta}) goes to AppendTwoQubitGate, and the
// captured theta goes into the instruction. The false flag marks the non-parameterized path.
std::unique_ptr<CPGate> QuantumCircuit::cp(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                           const std::string& label) {
  // The lambda captures by reference, this included. Whenever AppendTwoQubitGate runs it, it
  // appends to this circuit's instruction_list with the caller's control, target and label, so it
  // must not be kept past this call.
  return AppendTwoQubitGate<CPGate>(*this, label, AngleTexts({theta}), false, [&] {
    return AppendCP(control_qubit, target_qubit, instruction_list, label, theta);
  });
}

// Chosen over the double overload by the type of theta. Only theta.name reaches the instruction,
// while ParameterNames(theta) and the true flag go to AppendTwoQubitGate.
std::unique_ptr<CPGate> QuantumCircuit::cp(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                           const std::string& label) {
  return AppendTwoQubitGate<CPGate>(*this, label, ParameterNames(theta), true, [&] {
    return AppendCPParameterized(theta.name, control_qubit, target_qubit, instruction_list, label);
  });
}

// Same pattern as cp, appending through AppendCRX.
std::unique_ptr<CRXGate> QuantumCircuit::crx(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRXGate>(*this, label, AngleTexts({theta}), false, [&] {
    return AppendCRX(control_qubit, target_qubit, instruction_list, label, theta);
  });
}

// Parameterized counterpart of crx, appending through AppendCRXParameterized.
std::unique_ptr<CRXGate> QuantumCircuit::crx(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRXGate>(*this, label, ParameterNames(theta), true, [&] {
    return AppendCRXParameterized(theta.name, control_qubit, target_qubit, instruction_list, label);
  });
}

// Same pattern as cp, appending through AppendCRY.
std::unique_ptr<CRYGate> QuantumCircuit::cry(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRYGate>(*this, label, AngleTexts({theta}), false, [&] {
    return AppendCRY(control_qubit, target_qubit, instruction_list, label, theta);
  });
}

// Parameterized counterpart of cry, appending through AppendCRYParameterized.
std::unique_ptr<CRYGate> QuantumCircuit::cry(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRYGate>(*this, label, ParameterNames(theta), true, [&] {
    return AppendCRYParameterized(theta.name, control_qubit, target_qubit, instruction_list, label);
  });
}

// Same pattern as cp, appending through AppendCRZ.
std::unique_ptr<CRZGate> QuantumCircuit::crz(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRZGate>(*this, label, AngleTexts({theta}), false, [&] {
    return AppendCRZ(control_qubit, target_qubit, instruction_list, label, theta);
  });
}

// Parameterized counterpart of crz, appending through AppendCRZParameterized.
std::unique_ptr<CRZGate> QuantumCircuit::crz(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CRZGate>(*this, label, ParameterNames(theta), true, [&] {
    return AppendCRZParameterized(theta.name, control_qubit, target_qubit, instruction_list, label);
  });
}

// The four angles go to AngleTexts and to AppendCU in the same theta, phi, lambda, gamma order.
// Here the qubits follow the angles, but in AppendCU they come before them.
std::unique_ptr<CUGate> QuantumCircuit::cu(double theta, double phi, double lambda, double gamma,
                                           uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendTwoQubitGate<CUGate>(*this, label, AngleTexts({theta, phi, lambda, gamma}), false, [&] {
    return AppendCU(control_qubit, target_qubit, instruction_list, label, theta, phi, lambda, gamma);
  });
}

// Each Parameter contributes only its name. The four names are passed to AppendCUParameterized in
// the same order as the numeric cu uses.
std::unique_ptr<CUGate> QuantumCircuit::cu(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                                           const Parameter& gamma, uint64_t control_qubit, uint64_t target_qubit,
                                           const std::string& label) {
  return AppendTwoQubitGate<CUGate>(*this, label, ParameterNames(theta, phi, lambda, gamma), true, [&] {
    return AppendCUParameterized(theta.name, phi.name, lambda.name, gamma.name, control_qubit, target_qubit,
                                 instruction_list, label);
  });
}

// Same pattern as cp, appending through AppendCU1 with opcode GateCu1.
std::unique_ptr<CU1Gate> QuantumCircuit::cu1(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CU1Gate>(*this, label, AngleTexts({theta}), false, [&] {
    return AppendCU1(control_qubit, target_qubit, instruction_list, label, theta);
  });
}

// Parameterized counterpart of cu1, appending through AppendCU1Parameterized.
std::unique_ptr<CU1Gate> QuantumCircuit::cu1(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return AppendTwoQubitGate<CU1Gate>(*this, label, ParameterNames(theta), true, [&] {
    return AppendCU1Parameterized(theta.name, control_qubit, target_qubit, instruction_list, label);
  });
}

// cr1 is a second name for cu1. It produces the same GateCu1 instruction and returns a CU1Gate, so
// any change to cu1 also changes cr1.
std::unique_ptr<CU1Gate> QuantumCircuit::cr1(double theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return cu1(theta, control_qubit, target_qubit, label);
}

// Forwards to the Parameter overload of cu1, so the instruction uses GateCu1Param.
std::unique_ptr<CU1Gate> QuantumCircuit::cr1(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                                             const std::string& label) {
  return cu1(theta, control_qubit, target_qubit, label);
}

// No AppendCU3 member is used. The lambda calls AppendGateKind itself with GateCu3 and three
// angles, theta, phi and lambda, so unlike cu there is no fourth angle.
std::unique_ptr<CU3Gate> QuantumCircuit::cu3(double theta, double phi, double lambda, uint64_t control_qubit,
                                             uint64_t target_qubit, const std::string& label) {
  return AppendTwoQubitGate<CU3Gate>(*this, label, AngleTexts({theta, phi, lambda}), false, [&] {
    return AppendGateKind(*this, GateCu3, {control_qubit, target_qubit}, {theta, phi, lambda}, instruction_list,
                          label);
  });
}

// Likewise calls AppendGateKindPlaceholder directly, with GateCu3Param and the three names in
// theta, phi, lambda order.
std::unique_ptr<CU3Gate> QuantumCircuit::cu3(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                                             uint64_t control_qubit, uint64_t target_qubit, const std::string& label) {
  return AppendTwoQubitGate<CU3Gate>(*this, label, ParameterNames(theta, phi, lambda), true, [&] {
    return AppendGateKindPlaceholder(*this, GateCu3Param, {control_qubit, target_qubit},
                                     {theta.name, phi.name, lambda.name}, instruction_list, label);
  });
}

}  // namespace zentrix
