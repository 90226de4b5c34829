#include "circuit/quantum_circuit.hpp"
#include "foundation/constant_matrices.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

int32_t QuantumCircuit::AppendFixedGate(Gates opcode, const ComplexMatrixDouble& matrix_double,
                                        const ComplexMatrixFloat& matrix_float, uint64_t qubit,
                                        InstructionList& target, const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return AppendOneQubitInstructionDouble(opcode, matrix_double, qubit, {}, target, label);
  }
  return AppendOneQubitInstructionFloat(opcode, matrix_float, qubit, {}, target, label);
}

int32_t QuantumCircuit::AppendFixedGate(Gates opcode, const ComplexMatrixDouble& matrix_double,
                                        const ComplexMatrixFloat& matrix_float, uint64_t control,
                                        uint64_t target_qubit, InstructionList& target, const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return AppendTwoQubitInstructionDouble(opcode, matrix_double, control, target_qubit, {}, target, label);
  }
  return AppendTwoQubitInstructionFloat(opcode, matrix_float, control, target_qubit, {}, target, label);
}

int32_t QuantumCircuit::AppendH(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateH, HadamardMatrixDouble, HadamardMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendX(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateX, PauliXMatrixDouble, PauliXMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendT(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateT, TMatrixDouble, TMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendS(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateS, SMatrixDouble, SMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendTdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateTdg, TdgMatrixDouble, TdgMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendSdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateSdg, SdgMatrixDouble, SdgMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendSX(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateSx, SXMatrixDouble, SXMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendSXdg(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateSxdg, SXdgMatrixDouble, SXdgMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendY(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateY, PauliYMatrixDouble, PauliYMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendZ(uint64_t qubit, InstructionList& target, const std::string& label) {
  return AppendFixedGate(GateZ, PauliZMatrixDouble, PauliZMatrixFloat, qubit, target, label);
}

int32_t QuantumCircuit::AppendCX(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCx, CXMatrixDouble, CXMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCY(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCy, CYMatrixDouble, CYMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCZ(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCz, CZMatrixDouble, CZMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCH(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCh, CHMatrixDouble, CHMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCS(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCs, CSMatrixDouble, CSMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCSdg(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                   const std::string& label) {
  return AppendFixedGate(GateCsdg, CSdgMatrixDouble, CSdgMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCSX(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                  const std::string& label) {
  return AppendFixedGate(GateCsx, CSXMatrixDouble, CSXMatrixFloat, control, target_qubit, target, label);
}

int32_t QuantumCircuit::AppendCT(uint64_t control, uint64_t target_qubit, InstructionList& target,
                                 const std::string& label) {
  return AppendFixedGate(GateCt, CTMatrixDouble, CTMatrixFloat, control, target_qubit, target, label);
}

}  // namespace zentrix
