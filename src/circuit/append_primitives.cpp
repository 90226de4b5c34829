/*
 * Appends one-qubit and two-qubit gate instructions to an instruction list. Each public Append
 * member checks its qubits and then hands off to the AppendGate template. AppendGate builds a
 * shared Instruction from the matrix, opcode, qubits, label and either numeric values or parameter
 * names. It pushes that instruction onto the given target list and marks each of its qubits in
 * qubit_used. The Double and Float members differ only in matrix type, and the Parameterized ones
 * only in storing names instead of values. A bad qubit throws RunTimeError before any instruction
 * is built; otherwise the result is always 0.
 */
#include <complex>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr const char* kInvalidQubit = "Invalid qubit passed to the gate instruction.";

// Overloads picked by AppendGate's Parameters type: numeric values go to params and names go to
// param_names, and the other field is left as constructed.
void StoreParameters(Instruction& instruction, const std::vector<double>& values) { instruction.params = values; }

void StoreParameters(Instruction& instruction, const std::vector<std::string>& names) {
  instruction.param_names = names;
}

}  // namespace

// Instantiated by the eight members below, one for each pairing of a double or float matrix with
// values or names.
template <class Matrix, class Parameters>
int32_t QuantumCircuit::AppendGate(Gates opcode, const Matrix& matrix, std::vector<int64_t> qubits,
                                   const Parameters& parameters, InstructionList& target, const std::string& label) {
  auto instruction = std::make_shared<Instruction>();
  // SetMatrix receives either a double or a float matrix, with the overload chosen by Matrix.
  instruction->SetMatrix(matrix);
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->label = label;
  StoreParameters(*instruction, parameters);
  // target is whichever list the caller passes, yet this circuit's qubit_used is marked in either
  // case.
  target.push_back(instruction);
  // No bound is checked here; the members below pass each qubit through IsValidQubit before
  // calling this.
  for (int64_t qubit : instruction->qubits) qubit_used[static_cast<size_t>(qubit)] = 1;
  return 0;
}

namespace {

void CheckOneQubit(const QuantumCircuit& circuit, uint64_t qubit) {
  if (!circuit.IsValidQubit(qubit)) throw RunTimeError(kInvalidQubit);
}

// A repeated qubit is refused as well as an invalid one, so (3, 3) raises the same message as an
// out-of-range qubit.
void CheckTwoQubits(const QuantumCircuit& circuit, uint64_t qubit_a, uint64_t qubit_b) {
  if (qubit_a == qubit_b || !circuit.IsValidQubit(qubit_a) || !circuit.IsValidQubit(qubit_b))
    throw RunTimeError(kInvalidQubit);
}

// Instruction::qubits holds int64_t, so the unsigned indices are converted here.
std::vector<int64_t> Qubits(uint64_t qubit) { return {static_cast<int64_t>(qubit)}; }

std::vector<int64_t> Qubits(uint64_t qubit_a, uint64_t qubit_b) {
  return {static_cast<int64_t>(qubit_a), static_cast<int64_t>(qubit_b)};
}

}  // namespace

// This is the double-matrix, numeric-value one-qubit form; its Float twin below differs only in
// matrix type.
int32_t QuantumCircuit::AppendOneQubitInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                        uint64_t qubit, const std::vector<double>& params,
                                                        InstructionList& target, const std::string& label) {
  CheckOneQubit(*this, qubit);
  return AppendGate(opcode, matrix, Qubits(qubit), params, target, label);
}

int32_t QuantumCircuit::AppendOneQubitInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                       uint64_t qubit, const std::vector<double>& params,
                                                       InstructionList& target, const std::string& label) {
  CheckOneQubit(*this, qubit);
  return AppendGate(opcode, matrix, Qubits(qubit), params, target, label);
}

// The Parameterized forms store the names in param_names instead of numeric values in params.
int32_t QuantumCircuit::AppendOneQubitParameterizedInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                                     uint64_t qubit,
                                                                     const std::vector<std::string>& param_names,
                                                                     InstructionList& target,
                                                                     const std::string& label) {
  CheckOneQubit(*this, qubit);
  return AppendGate(opcode, matrix, Qubits(qubit), param_names, target, label);
}

int32_t QuantumCircuit::AppendOneQubitParameterizedInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                                    uint64_t qubit,
                                                                    const std::vector<std::string>& param_names,
                                                                    InstructionList& target,
                                                                    const std::string& label) {
  CheckOneQubit(*this, qubit);
  return AppendGate(opcode, matrix, Qubits(qubit), param_names, target, label);
}

// Qubit order is kept: qubit_a becomes position 0 and qubit_b position 1 of the instruction's
// qubits.
int32_t QuantumCircuit::AppendTwoQubitInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                        uint64_t qubit_a, uint64_t qubit_b,
                                                        const std::vector<double>& params, InstructionList& target,
                                                        const std::string& label) {
  CheckTwoQubits(*this, qubit_a, qubit_b);
  return AppendGate(opcode, matrix, Qubits(qubit_a, qubit_b), params, target, label);
}

int32_t QuantumCircuit::AppendTwoQubitInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                       uint64_t qubit_a, uint64_t qubit_b,
                                                       const std::vector<double>& params, InstructionList& target,
                                                       const std::string& label) {
  CheckTwoQubits(*this, qubit_a, qubit_b);
  return AppendGate(opcode, matrix, Qubits(qubit_a, qubit_b), params, target, label);
}

int32_t QuantumCircuit::AppendTwoQubitParameterizedInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                                     uint64_t qubit_a, uint64_t qubit_b,
                                                                     const std::vector<std::string>& param_names,
                                                                     InstructionList& target,
                                                                     const std::string& label) {
  CheckTwoQubits(*this, qubit_a, qubit_b);
  return AppendGate(opcode, matrix, Qubits(qubit_a, qubit_b), param_names, target, label);
}

int32_t QuantumCircuit::AppendTwoQubitParameterizedInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                                    uint64_t qubit_a, uint64_t qubit_b,
                                                                    const std::vector<std::string>& param_names,
                                                                    InstructionList& target,
                                                                    const std::string& label) {
  CheckTwoQubits(*this, qubit_a, qubit_b);
  return AppendGate(opcode, matrix, Qubits(qubit_a, qubit_b), param_names, target, label);
}

}  // namespace zentrix
