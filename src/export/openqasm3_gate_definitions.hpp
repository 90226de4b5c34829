#pragma once
#include <vector>

#include "export/standalone_gate_definitions.hpp"

namespace zentrix {

class InstructionList;
class CustomGateRegistry;

// Every gate an OpenQASM 3 text defines when it calls it, since stdgates.inc
// lacks it: the gate table's kinds (one per QASM name, in table order), then the
// composite gates called by their library name (rccx, ...). Each body uses only
// stdgates.inc gates, U, gphase and modifiers, so no definition needs another.
const std::vector<StandaloneDefinition>& OpenQasm3Definitions();

// The definitions the text of a list calls, each once, in the order of
// OpenQasm3Definitions: calls at the top level and in the bodies the text
// writes, not in the body of a block called by a library name (rccx, ...).
std::vector<DefinitionLine> OpenQasm3DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry);

}  // namespace zentrix
