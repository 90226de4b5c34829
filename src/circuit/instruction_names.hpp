#pragma once
#include <string>

namespace zentrix {

struct Instruction;

// Gate name of an Instruction as OpenQASM text writes it ("h", "cx", "measure").
// A composite block is named by its label, except that labels reading ccx or
// ccz in any letter case give "ccx" / "ccz". An opcode without a row in the gate table
// gives the empty text.
std::string GetInstructionQasmName(const Instruction& instruction);
// The same with the gate table's display names ("H", "RX", "|0>").
std::string GetInstructionDisplayName(const Instruction& instruction);

}  // namespace zentrix
