/*
 * Formats one instruction for a progress line. It calls InstructionLine with the plain QASM name
 * and register operands without renaming, leaves every other naming choice at its default, and
 * appends ";".
 */
#include "export/instruction_progress_text.hpp"

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/instruction_names.hpp"
#include "export/instruction_qasm_text.hpp"

namespace zentrix {

std::string FormatInstruction(const Instruction& instruction, const QuantumCircuit& circuit) {
  const InstructionLineNaming naming{GetInstructionQasmName,
                                     [&](int64_t qubit) { return QubitRegisterOperand(circuit, qubit); },
                                     [&](int64_t clbit) { return ClbitRegisterOperand(circuit, clbit); }, {}, false};
  return InstructionLine(instruction, circuit, naming) + ";";
}

}  // namespace zentrix
