#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix {

struct Instruction;
class InstructionList;
class CustomGateRegistry;

// How an OpenQASM 2 text defines a gate that qelib1.inc does not:
// "<signature> { <body> }", the body in qelib1.inc gates with the gate's unitary,
// global phase included.
struct Qasm2GateDefinition {
  std::array<int32_t, 2> kinds;  // the gate's opcode and its parameterised form (0: none)
  std::string_view name;         // the name the writer calls it by
  std::string_view signature;    // "gate ryy(theta) a, b"
  std::string_view body;         // empty when value_body computes it
  // For a gate whose body OpenQASM 2 expressions cannot write from its
  // parameters: the body for one instruction's values.
  std::string (*value_body)(const Instruction& instruction) = nullptr;
};

// The row of an opcode, or nullptr when the writer has no definition for it
// (qelib1.inc gates, measure, reset, barrier, blocks, unitary).
const Qasm2GateDefinition* FindQasm2GateDefinition(int32_t opcode);

// Every row, in the order the writer emits them.
const std::vector<Qasm2GateDefinition>& Qasm2GateDefinitions();

// A definition line ("...}\n") of a row with a fixed body.
std::string Qasm2DefinitionText(const Qasm2GateDefinition& definition);

// One definition an OpenQASM 2 text holds for gates outside qelib1.inc.
struct Qasm2DefinitionLine {
  std::string name;
  std::string text;  // ends with "\n"
};

// The definitions the instructions of a list use, blocks' bodies included, each
// once, in table order. A row with a value body gets one definition per distinct
// set of values (matched as block values are); when there are several, they are
// named "<name>_1", "_2", ... and the registry learns each instruction's call name.
// Instructions whose parameters are unbound get no value-body definition.
std::vector<Qasm2DefinitionLine> Qasm2DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry);

}  // namespace zentrix
