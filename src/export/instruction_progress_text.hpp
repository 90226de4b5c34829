#pragma once
#include <string>

namespace zentrix {

struct Instruction;
class QuantumCircuit;

// The text of one instruction for the executor's progress line: its OpenQASM
// statement with register operands, under its plain gate name (no custom-gate
// number), ending in ";" without a line end, e.g. "if (c == 3) x q[0];".
// Fitting it to the line's width is the caller's business. RunTimeError "Invalid
// Qubit Index: <i>" / "Invalid Classical Bit Index: <i>" for a bit outside every register.
std::string FormatInstruction(const Instruction& instruction, const QuantumCircuit& circuit);

}  // namespace zentrix
