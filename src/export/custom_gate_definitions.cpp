#include "export/custom_gate_definitions.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/binary_key.hpp"
#include "export/custom_gate_registry.hpp"
#include "circuit/instruction_names.hpp"
#include "export/instruction_qasm_text.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// A body key is a list of entries, each a tag and then its fields (AppendKeyWord,
// AppendKeyText), so that two bodies meet only when every entry does.
enum class BodyEntry : char { Line, Call, Phase };

// The same as a number: 3 for the fourth bit of the list, an outside bit's index
// complemented, which meets no position.
uint64_t OperandPosition(const std::vector<int64_t>& block_bits, int64_t bit) {
  const auto found = std::find(block_bits.begin(), block_bits.end(), bit);
  return found == block_bits.end() ? ~static_cast<uint64_t>(bit) : static_cast<uint64_t>(found - block_bits.begin());
}

// "q3" for the fourth bit of the block's list; a bit outside the list keeps its
// circuit-wide index, so only blocks reaching the same outside bit agree.
std::string PositionalOperand(const std::vector<int64_t>& block_bits, char kind, int64_t bit) {
  const auto found = std::find(block_bits.begin(), block_bits.end(), bit);
  if (found == block_bits.end()) return std::string(1, kind) + "!" + std::to_string(bit);
  return std::string(1, kind) + std::to_string(found - block_bits.begin());
}

// A nested call in a body line: blocks are told apart by the definition they are
// tied to, whatever number their name ends up with.
std::string CallIdentity(const CustomGateRegistry& registry, const Instruction& nested) {
  const CustomGateDefinition* definition = nested.IsComposite() ? registry.DefinitionOf(nested) : nullptr;
  if (definition == nullptr) return QasmCallName(registry, nested);
  std::string identity(1, '#');
  identity += std::to_string(definition->number);
  return identity;
}

// The call of a nested block tied to a definition, as the fields of its line:
// the definition, the positions of its qubits (a block is called with its
// qubits only) and the texts of its values. Such calls fill most bodies, and
// every copy of a body repeats them, so they skip the text of the line.
// Returns false for a call whose line says more (a condition, parameter names).
bool AppendCall(std::string& key, const CustomGateRegistry& registry, const Instruction& block,
                const Instruction& nested) {
  if (!nested.IsComposite() || nested.condition.is_set) return false;
  const CustomGateDefinition* definition = registry.DefinitionOf(nested);
  if (definition == nullptr || !registry.Facts(nested).parameter_names.empty()) return false;
  key += static_cast<char>(BodyEntry::Call);
  AppendKeyWord(key, static_cast<uint64_t>(definition->number));
  AppendKeyWord(key, nested.qubits.size());
  for (const int64_t qubit : nested.qubits) AppendKeyWord(key, OperandPosition(block.qubits, qubit));
  const size_t values = BlockValueCount(nested);
  AppendKeyWord(key, values);
  for (size_t i = 0; i < values; ++i) AppendKeyText(key, FormatAngleAsPi(nested.params[i]));
  return true;
}

// What two blocks must agree on, besides name, values and bit counts, to be one
// gate: each nested instruction's line with operands named by their position in
// the block (a nested block's call by its fields), and the block's phase.
// Written into `key`, which the caller keeps for the next block.
void BodyKey(std::string& key, const CustomGateRegistry& registry, const Instruction& block,
             const QuantumCircuit& circuit, QasmDialect dialect) {
  key.clear();
  std::optional<InstructionLineNaming> naming;  // made for the first line written as text
  for (const InstructionPtr& nested : block.nested) {
    if (AppendCall(key, registry, block, *nested)) continue;
    if (!naming) {
      naming.emplace(InstructionLineNaming{
          [&](const Instruction& call) { return CallIdentity(registry, call); },
          [&](int64_t qubit) { return PositionalOperand(block.qubits, 'q', qubit); },
          [&](int64_t clbit) { return PositionalOperand(block.clbits, 'c', clbit); },
          {},
          true,
          dialect,
          // The matrix itself, whatever the dialect calls it by: bodies of other unitaries differ.
          UnitaryMatrixText::FullPrecision,
          false,
          {},
          [&](const Instruction& call) -> const BlockFacts& { return registry.Facts(call); }});
    }
    key += static_cast<char>(BodyEntry::Line);
    AppendKeyText(key, InstructionLine(*nested, circuit, *naming));
  }
  // Bodies alike but for their phase are other gates; the bits tell every phase apart.
  if (block.global_phase != 0.0) {
    key += static_cast<char>(BodyEntry::Phase);
    AppendKeyWord(key, std::bit_cast<uint64_t>(block.global_phase));
  }
}

// "(p0, p1) ": one formal per value and per name a block is called with
// (BlockValueCount, BlockFacts::parameter_names). Formals sort in their order,
// as some readers bind them by sorted name.
std::string FormalParameters(const CustomGateRegistry& registry, const Instruction& block) {
  const size_t count = BlockValueCount(block) + registry.Facts(block).parameter_names.size();
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + FormalParameter(i);
  return text.empty() ? "" : "(" + text + ") ";
}

// The body of a block reads each name it is called with as its formal.
ParameterNameMap BodyParameterNames(const CustomGateRegistry& registry, const Instruction& block) {
  const std::vector<std::string>& names = registry.Facts(block).parameter_names;
  std::unordered_map<std::string, std::string> formals;
  for (size_t k = 0; k < names.size(); ++k) formals.emplace(names[k], FormalParameter(BlockValueCount(block) + k));
  return [formals = std::move(formals)](const std::string& name) {
    const auto found = formals.find(name);
    return found == formals.end() ? name : found->second;
  };
}

// OpenQASM gates take qubits: a body that uses classical bits is written in place.
std::string FormalOperands(const Instruction& block) {
  std::string text;
  for (int64_t qubit : block.qubits) text += (text.empty() ? "" : ", ") + FormalQubitOperand(qubit);
  return text;
}

// A block called by a library name, or written in place, has no definition of its own.
bool NeedsDefinition(const CustomGateRegistry& registry, const Instruction& block) {
  return !registry.CallsLibraryGate(block) && !registry.Facts(block).written_in_place;
}

// Inner blocks first, so that a body's calls are tied to definitions when its key
// is made; key: room the blocks' keys are written in, one after another.
void Collect(CustomGateRegistry& registry, const Instruction& block, const QuantumCircuit& circuit,
             QasmDialect dialect, std::string& key) {
  for (const InstructionPtr& nested : block.nested) {
    if (nested->IsComposite()) Collect(registry, *nested, circuit, dialect, key);
  }
  if (!NeedsDefinition(registry, block)) return;
  BodyKey(key, registry, block, circuit, dialect);
  registry.Record(block, GetInstructionQasmName(block), key);
}

}  // namespace

void CollectCustomGates(CustomGateRegistry& registry, const Instruction& block, const QuantumCircuit& circuit,
                        QasmDialect dialect) {
  std::string key;
  Collect(registry, block, circuit, dialect, key);
}

std::string WriteCustomGateDefinitions(CustomGateRegistry& registry, const Instruction& block,
                                       const QuantumCircuit& circuit, const RegisterNameMap& register_name,
                                       QasmDialect dialect) {
  // A block of a definition already written: the blocks inside it were written with it.
  const CustomGateDefinition* definition = registry.DefinitionOf(block);
  if (definition != nullptr && definition->written) return "";
  std::string text;
  for (const InstructionPtr& nested : block.nested) {
    if (nested->IsComposite()) text += WriteCustomGateDefinitions(registry, *nested, circuit, register_name, dialect);
  }
  if (definition == nullptr || !NeedsDefinition(registry, block)) return text;
  registry.MarkWritten(*definition);

  if (!registry.header_written) {
    text += "\n// Custom gate definitions\n";
    registry.header_written = true;
  }
  text += "gate " + registry.CallName(block) + " " + FormalParameters(registry, block) + FormalOperands(block) +
          " {\n";
  text += WriteCustomGateBody(registry, block.nested, circuit, register_name, dialect,
                              BodyParameterNames(registry, block));
  if (!block.qubits.empty()) text += GlobalPhaseLines(block.global_phase, FormalQubitOperand(block.qubits[0]), dialect);
  text += "}\n\n";
  return text;
}

}  // namespace zentrix
