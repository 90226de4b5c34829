#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/standalone_gate_definitions.hpp"

namespace zentrix {

struct GateKind;
struct Instruction;
class InstructionList;
class CustomGateRegistry;

// The rows of the gate table whose kinds an OpenQASM 2 text defines when it uses
// them ("<signature> { <body> }", the body in qelib1.inc gates with the gate's
// unitary, global phase included): one row per QASM name, in the order the writer
// emits them (table order, with a gate that changes nothing last).
const std::vector<const GateKind*>& Qasm2DefinedKinds();

// The definition line ("...}\n") of a row with a fixed body.
std::string Qasm2DefinitionText(const GateKind& row);

// The definitions the instructions of a list use, blocks' bodies included, each
// once, in the order of Qasm2DefinedKinds. A row whose body is computed from the
// values (Qasm2Body::SpecialUnitary) gets one definition per distinct set of
// values, bit for bit (DefinitionsCalledBy); when there are several, they are
// named "<name>_1", "_2", ... and the registry learns each instruction's call name.
// Instructions whose parameters are unbound get no value-body definition.
std::vector<DefinitionLine> Qasm2DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry);

}  // namespace zentrix
