#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zentrix {

class InstructionList;

// How an OpenQASM 2 text defines a gate that qelib1.inc does not: one line
// "gate <name>(...) a, b { ... }" whose body, in qelib1.inc gates, has the
// gate's unitary, global phase included.
struct Qasm2GateDefinition {
  std::array<int32_t, 2> kinds;  // the gate's opcode and its parameterised form (0: none)
  std::string_view name;         // the name the writer calls it by
  std::string_view text;
};

// The row of an opcode, or nullptr when the writer has no definition for it
// (qelib1.inc gates, measure, reset, barrier, blocks, unitary).
const Qasm2GateDefinition* FindQasm2GateDefinition(int32_t opcode);

// Every row, in the order the writer emits them.
const std::vector<Qasm2GateDefinition>& Qasm2GateDefinitions();

// The rows the instructions of a list use, blocks' bodies included, each once, in table order.
std::vector<const Qasm2GateDefinition*> Qasm2GateDefinitionsUsed(const InstructionList& list);

}  // namespace zentrix
