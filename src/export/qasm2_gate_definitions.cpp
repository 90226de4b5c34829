/*
 * Builds the OpenQASM 2 gate definitions a text needs. Qasm2DefinedKinds scans the gate table
 * once, caching its result in a function-local static. Qasm2DefinitionsUsed flattens the list with
 * Walk, turns those rows into StandaloneDefinitions and passes both to DefinitionsCalledBy, which
 * may record call names in the registry.
 */
#include "export/qasm2_gate_definitions.hpp"

#include <algorithm>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// The instructions of a list, blocks' bodies included, in order.
void Walk(const InstructionList& list, std::vector<const Instruction*>& out) {
  for (const InstructionPtr& instruction : list) {
    // A block itself is never collected, only its leaf instructions, so gates inside blocks still
    // pull in their definitions.
    if (instruction->IsComposite()) {
      Walk(instruction->nested, out);
    } else {
      out.push_back(instruction.get());
    }
  }
}

}  // namespace

const std::vector<const GateKind*>& Qasm2DefinedKinds() {
  static const std::vector<const GateKind*> rows = [] {
    std::vector<const GateKind*> found;
    for (const GateKind& row : GateKinds) {
      if (row.qasm2_definition.form == Qasm2Body::None) continue;
      // The first row of a name wins; later rows sharing it are skipped.
      if (std::none_of(found.begin(), found.end(), [&](const GateKind* r) { return r->qasm_name == row.qasm_name; })) {
        found.push_back(&row);
      }
    }
    // Gates that change nothing (delay) have always been defined after the others.
    std::stable_partition(found.begin(), found.end(), [](const GateKind* r) {
      // True keeps a row in front: for example, [delay (empty Text body), rzz, rv] becomes [rzz,
      // rv, delay].
      return r->qasm2_definition.form != Qasm2Body::Text || !r->qasm2_definition.body.empty();
    });
    return found;
  }();
  return rows;
}

std::string Qasm2DefinitionText(const GateKind& row) {
  return DefinitionText(row.qasm2_definition.signature, row.qasm2_definition.body);
}

std::vector<DefinitionLine> Qasm2DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry) {
  std::vector<const Instruction*> instructions;
  Walk(list, instructions);
  std::vector<StandaloneDefinition> definitions;
  for (const GateKind* row : Qasm2DefinedKinds()) {
    const Qasm2Definition& definition = row->qasm2_definition;
    definitions.push_back({row->qasm_name, definition.form, definition.signature, definition.body});
  }
  return DefinitionsCalledBy(instructions, definitions, registry);
}

}  // namespace zentrix
