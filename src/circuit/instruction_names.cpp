/*
 * Derives an instruction's QASM or display name: composite blocks are named from their label, any
 * other instruction by looking up its opcode in the gate table column handed to the shared helper.
 */
#include "circuit/instruction_names.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "circuit/instruction.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// The case fold is only for comparison: "CcX" gives "ccx", while any other label, such as "Ccx2",
// comes back with its case unchanged.
std::string CompositeName(const std::string& label) {
  std::string upper = label;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "CCX") return "ccx";
  if (upper == "CCZ") return "ccz";
  return label;
}

template <class CatalogueColumn>
std::string InstructionName(const Instruction& instruction, CatalogueColumn column) {
  if (instruction.IsComposite()) return CompositeName(instruction.label);
  return std::string(column(instruction.opcode));
}

}  // namespace

std::string GetInstructionQasmName(const Instruction& instruction) {
  return InstructionName(instruction, GateQasmName);
}

std::string GetInstructionDisplayName(const Instruction& instruction) {
  return InstructionName(instruction, GateDisplayName);
}

}  // namespace zentrix
