#include "export/openqasm3_gate_definitions.hpp"

#include <algorithm>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "export/custom_gate_registry.hpp"
#include "gates/composite_gates.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// The calls the text writes: every instruction of a written list, a block
// called by a library name included; a block's own body is written only when it
// gets a definition of its own or is written in place (not under a library name).
void CollectCalls(const InstructionList& list, const CustomGateRegistry& registry, bool written,
                  std::vector<const Instruction*>& calls) {
  for (const InstructionPtr& instruction : list) {
    const bool library_block = registry.CallsLibraryGate(*instruction);
    if (written && (!instruction->IsComposite() || library_block)) calls.push_back(instruction.get());
    if (instruction->IsComposite()) CollectCalls(instruction->nested, registry, !library_block, calls);
  }
}

}  // namespace

const std::vector<StandaloneDefinition>& OpenQasm3Definitions() {
  static const std::vector<StandaloneDefinition> definitions = [] {
    std::vector<StandaloneDefinition> found;
    // Rows sharing a name (a kind and its parameterised form) share one definition.
    auto add = [&found](const StandaloneDefinition& definition) {
      const auto same = [&](const StandaloneDefinition& d) { return d.name == definition.name; };
      if (std::none_of(found.begin(), found.end(), same)) found.push_back(definition);
    };
    for (const GateKind& row : GateKinds) {
      const OpenQasm3Definition& own = row.openqasm3_definition;
      const Qasm2Definition& qasm2 = row.qasm2_definition;
      if (own.form == OpenQasm3Body::AsQasm2) add({row.qasm_name, qasm2.form, qasm2.signature, qasm2.body});
      if (own.form == OpenQasm3Body::Text) add({row.qasm_name, Qasm2Body::Text, own.signature, own.body});
    }
    for (const CompositeGate& gate : kCompositeGates) {
      const OpenQasm3Definition& own = gate.openqasm3_definition;
      if (own.form == OpenQasm3Body::Text) add({gate.qasm_name, Qasm2Body::Text, own.signature, own.body});
    }
    return found;
  }();
  return definitions;
}

std::vector<DefinitionLine> OpenQasm3DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry) {
  std::vector<const Instruction*> calls;
  CollectCalls(list, registry, true, calls);
  return DefinitionsCalledBy(calls, OpenQasm3Definitions(), registry);
}

}  // namespace zentrix
