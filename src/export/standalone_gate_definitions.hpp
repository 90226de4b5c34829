#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gates/gate_kinds.hpp"

namespace zentrix {

struct Instruction;
class CustomGateRegistry;

// A gate that an OpenQASM text defines itself because its standard include lacks it.
struct StandaloneDefinition {
  std::string_view name;       // the name its calls use
  Qasm2Body form;              // Text, or SpecialUnitary: a body per distinct set of values
  std::string_view signature;  // "gate ryy(theta) a, b"
  std::string_view body;       // the statements for Qasm2Body::Text
};

// One definition line a text holds.
struct DefinitionLine {
  std::string name;
  std::string text;  // "<signature> { <body> }\n"
};

// "<signature> { <body> }\n" ("{ }" for an empty body).
std::string DefinitionText(std::string_view signature, std::string_view body);

// The name an instruction's call uses, as the definitions name it: a block's
// label in lower case, any other instruction's QASM name.
std::string DefinitionNameOf(const Instruction& instruction);

// The definitions the calls need, each once, in the order of `definitions`. A
// SpecialUnitary definition (rz ry rz angles computed from the matrix) is written
// once per distinct set of values, equal only when every bit is (0.0 and -0.0
// differ); when there are several they are named "<name>_1", "_2", ... and the
// registry learns each instruction's call name. Calls whose parameters are unbound get no such body.
std::vector<DefinitionLine> DefinitionsCalledBy(const std::vector<const Instruction*>& calls,
                                                std::span<const StandaloneDefinition> definitions,
                                                CustomGateRegistry& registry);

}  // namespace zentrix
