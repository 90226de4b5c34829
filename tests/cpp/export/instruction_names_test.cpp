/*
 * Checks the two name lookups for a single instruction, the OpenQASM name and the display name. It
 * covers catalogue opcodes and composite blocks: labels matching a standard name, in any letter
 * case, come out lowercased, other labels are kept as written, and the unset opcode or a cast
 * integer gives empty names.
 */
#include <gtest/gtest.h>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"

namespace zentrix {
namespace {

// Builds an instruction from only an opcode and a label, leaving every other field at its default.
Instruction Of(Gates opcode, const std::string& label = "") {
  Instruction instruction;
  instruction.opcode = opcode;
  instruction.label = label;
  return instruction;
}

TEST(InstructionNames, CatalogueAndCompositeNames) {
  struct Case {
    Instruction instruction;
    const char* qasm;
    const char* display;
  } cases[] = {
      {Of(GateI), "i", "I"},
      {Of(GateReset), "reset", "|0>"},
      {Of(GateCx), "cx", "X"},
      {Of(GatePParam), "p", "P"},
      {Of(GateComposite, "ccx"), "ccx", "ccx"},
      {Of(GateComposite, "Ccx"), "ccx", "ccx"},
      {Of(GateComposite, "CCZ"), "ccz", "ccz"},
      {Of(GateComposite, "MyBlock"), "MyBlock", "MyBlock"},
      {Of(GateUnset), "", ""},
      {Of(static_cast<Gates>(91)), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qasm);
    EXPECT_EQ(GetInstructionQasmName(c.instruction), c.qasm);
    EXPECT_EQ(GetInstructionDisplayName(c.instruction), c.display);
  }
}

}  // namespace
}  // namespace zentrix
