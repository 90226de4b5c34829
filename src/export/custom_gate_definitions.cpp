#include "export/custom_gate_definitions.hpp"

#include <algorithm>
#include <cstdint>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/custom_gate_registry.hpp"
#include "circuit/instruction_names.hpp"
#include "export/instruction_qasm_text.hpp"

namespace zentrix {

namespace {

// A call writes at most four parameters, so a header declares at most four.
constexpr size_t kMostParametersDeclared = 4;

// "q3" for the fourth bit of the block's list; a bit outside the list keeps its
// circuit-wide index, so only blocks reaching the same outside bit agree.
std::string PositionalOperand(const std::vector<int64_t>& block_bits, char kind, int64_t bit) {
  const auto found = std::find(block_bits.begin(), block_bits.end(), bit);
  if (found == block_bits.end()) return std::string(1, kind) + "!" + std::to_string(bit);
  return std::string(1, kind) + std::to_string(found - block_bits.begin());
}

// A nested call in a body key: blocks are told apart by the definition they are
// tied to, whatever number their name ends up with.
std::string CallIdentity(const CustomGateRegistry& registry, const Instruction& nested) {
  const CustomGateDefinition* definition = nested.IsComposite() ? registry.DefinitionOf(nested) : nullptr;
  if (definition == nullptr) return QasmCallName(registry, nested);
  std::string identity(1, '#');
  identity += std::to_string(definition->number);
  return identity;
}

// What two blocks must agree on, besides name, values and bit counts, to be one gate.
std::string BodyKey(const CustomGateRegistry& registry, const Instruction& block, const QuantumCircuit& circuit,
                    UnitaryMatrixText unitary_matrix) {
  const InstructionLineNaming naming{
      [&](const Instruction& nested) { return CallIdentity(registry, nested); },
      [&](int64_t qubit) { return PositionalOperand(block.qubits, 'q', qubit); },
      [&](int64_t clbit) { return PositionalOperand(block.clbits, 'c', clbit); },
      {},
      false,
      unitary_matrix};
  std::string key;
  for (const InstructionPtr& nested : block.nested) key += InstructionLine(*nested, circuit, naming) + ";\n";
  return key;
}

// "(p0, p1) ": one formal per value a block is called with, or per name of
// BlockParameterNames when its parameters are unbound. Formals sort in their
// order, as some readers bind them by sorted name.
std::string FormalParameters(const Instruction& block) {
  const size_t count = block.params.empty() ? BlockParameterNames(block).size() : block.params.size();
  std::string text;
  for (size_t i = 0; i < std::min(count, kMostParametersDeclared); ++i) {
    text += (i > 0 ? ", p" : "p") + std::to_string(i);
  }
  return text.empty() ? "" : "(" + text + ") ";
}

// The body of a block with unbound parameters reads its names as its formals.
ParameterNameMap BodyParameterNames(const Instruction& block, const ParameterNameMap& parameter_name) {
  if (!block.params.empty()) return parameter_name;
  return [names = BlockParameterNames(block), parameter_name](const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return "p" + std::to_string(found - names.begin());
    return parameter_name ? parameter_name(name) : name;
  };
}

// Classical bits only when the body uses them: OpenQASM gates take qubits.
std::string FormalOperands(const Instruction& block) {
  std::string text;
  for (int64_t qubit : block.qubits) text += (text.empty() ? "" : ", ") + FormalQubitOperand(qubit);
  if (!BlockUsesClbits(block)) return text;
  for (int64_t clbit : block.clbits) text += (text.empty() ? "" : ", ") + FormalClbitOperand(clbit);
  return text;
}

}  // namespace

void CollectCustomGates(CustomGateRegistry& registry, const Instruction& block, const QuantumCircuit& circuit,
                        UnitaryMatrixText unitary_matrix) {
  for (const InstructionPtr& nested : block.nested) {
    if (nested->IsComposite()) CollectCustomGates(registry, *nested, circuit, unitary_matrix);
  }
  const std::string name = GetInstructionQasmName(block);
  if (registry.IsBuiltinGateName(LowerCased(name))) return;
  registry.Record(block, name, BodyKey(registry, block, circuit, unitary_matrix));
}

std::string WriteCustomGateDefinitions(CustomGateRegistry& registry, const Instruction& block,
                                       std::vector<std::string>& emitted_gate_names, const QuantumCircuit& circuit,
                                       const RegisterNameMap& register_name, UnitaryMatrixText unitary_matrix,
                                       const ParameterNameMap& parameter_name) {
  std::string text;
  for (const InstructionPtr& nested : block.nested) {
    if (nested->IsComposite()) {
      text += WriteCustomGateDefinitions(registry, *nested, emitted_gate_names, circuit, register_name,
                                         unitary_matrix, parameter_name);
    }
  }
  const std::string lower_name = LowerCased(GetInstructionDisplayName(block));
  if (registry.IsBuiltinGateName(lower_name)) return text;
  const CustomGateDefinition* definition = registry.DefinitionOf(block);
  if (definition == nullptr) return text;

  const std::string suffix = registry.NameSuffix(block);
  const std::string definition_name = lower_name + suffix;
  if (std::find(emitted_gate_names.begin(), emitted_gate_names.end(), definition_name) != emitted_gate_names.end()) {
    return text;
  }
  emitted_gate_names.push_back(definition_name);

  if (!registry.header_written) {
    text += "\n// Custom gate definitions\n";
    registry.header_written = true;
  }
  text += "gate " + registry.CallName(block) + " " + FormalParameters(block) + FormalOperands(block) + " {\n";
  text += WriteCustomGateBody(registry, block.nested, circuit, register_name, unitary_matrix,
                              BodyParameterNames(block, parameter_name));
  text += "}\n\n";
  return text;
}

}  // namespace zentrix
