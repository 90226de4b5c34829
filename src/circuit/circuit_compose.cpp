/*
 * Attaches another circuit or a gate to a target circuit as one composite block. Each public entry
 * picks a column of AttachRules and runs CheckMaps, which tests widths and fills in or checks the
 * qubit and clbit maps. It then builds a block whose nested list is a mapped copy of the other's
 * instructions. The block is linked at the front or back of the target's instruction list, and its
 * qubits are marked in qubit_used. Append always works in place, while compose can instead link
 * into a copy and return it, returning null when in place. AttachCircuit and AttachGate skip
 * CheckMaps, so their callers must pass valid maps.
 */
#include "circuit/circuit_compose.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "circuit/circuit_copy.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr const char* kInvalidQubitEntry = "Invalid Qubit Vector Parameter passed to the gate instruction.";
constexpr const char* kInvalidClbitEntry = "Invalid Classical Vector Parameter passed to the gate instruction.";

// What an empty map becomes.
enum class DefaultMap {
  OtherWidth,   // 0 .. k-1 (m-1): the other's own bits
  TargetWidth,  // 0 .. n-1 (c-1): every bit of this circuit
  None,         // no default: the list must have the other's width (an empty one passes only for width 0)
};

// Exact wants a given clbit list exactly as long as the other's clbit width, while AtLeast lets it
// be longer; for 2 clbits, [0, 1, 2] passes under AtLeast and fails under Exact.
enum class ClbitLength { Exact, AtLeast };

// One column of the check table: the texts and map rules of one way of attaching.
struct AttachRules {
  const char* wider_qubits;
  const char* wider_clbits;
  DefaultMap qubit_default;
  const char* qubit_size;
  DefaultMap clbit_default;
  ClbitLength clbit_length;
  const char* clbit_size;
};

// Append rules: empty maps become the other's own numbering 0..k-1 and 0..m-1, and given maps must
// match its widths exactly.
constexpr AttachRules kAppendCircuit{
    "Input circuit has a wider number of qubits and hence can't attach.",
    "Input circuit has a wider number of classical bits and hence can't attach.",
    DefaultMap::OtherWidth, "The qubit list is not of the correct size",
    DefaultMap::OtherWidth, ClbitLength::Exact, "The clbit list is not of the correct size"};

constexpr AttachRules kAppendGate{
    "Input Gate has a wider number of qubits and hence can't attach.",
    "Input Gate has a wider number of classical bits and hence can't attach.",
    DefaultMap::OtherWidth, "The qubit list is not of the correct size",
    DefaultMap::OtherWidth, ClbitLength::Exact, "The clbit list is not of the correct size"};

// Compose rules: an empty qubit map becomes every target qubit and its size is then not tested, so
// a 3-qubit circuit composed onto 5 qubits with no list gets the map 0..4. A given clbit list may
// also be longer than the other's clbit width.
constexpr AttachRules kComposeCircuit{
    "Input circuit has a wider number of qubits or classical bits and hence can't attach.",
    "Input circuit has a wider number of qubits or classical bits and hence can't attach.",
    DefaultMap::TargetWidth, "The qubit list is not of the correct size",
    DefaultMap::TargetWidth, ClbitLength::AtLeast, "The classical register size of the other circuit is larger."};

// An empty clbit list takes the default map, as append does.
constexpr AttachRules kComposeGate{
    "Input Gate has a wider number of qubits or classical bits and hence can't attach.",
    "Input Gate has a wider number of qubits or classical bits and hence can't attach.",
    DefaultMap::None, "Either the qubit list is not of the correct size",
    DefaultMap::OtherWidth, ClbitLength::Exact, "Either the clbit list is not of the correct size"};

// A negative count yields an empty vector rather than a huge size_t length.
std::vector<int64_t> Iota(int64_t count) {
  std::vector<int64_t> indices(static_cast<size_t>(std::max<int64_t>(count, 0)));
  std::iota(indices.begin(), indices.end(), int64_t{0});
  return indices;
}

// Fills only an empty map; under DefaultMap::None the map stays empty for the size check to catch.
void ApplyDefault(std::vector<int64_t>& map, DefaultMap rule, int64_t other_width, int64_t target_width) {
  if (!map.empty()) return;
  if (rule == DefaultMap::OtherWidth) map = Iota(other_width);
  if (rule == DefaultMap::TargetWidth) map = Iota(target_width);
}

// The widths being attached: k qubits and m clbits of the other circuit or gate instruction.
struct Widths {
  int64_t qubits;
  int64_t clbits;
};

// Runs the checks of one column in table order and fills in the defaults.
void CheckMaps(const AttachRules& rules, const QuantumCircuit& target, Widths other, std::vector<int64_t>& qubit_map,
               std::vector<int64_t>& clbit_map) {
  const int64_t n = target.total_qubits;
  const int64_t c = static_cast<int64_t>(target.num_clbits);

  // Width checks come first, so a too-wide other reports its width message even when the maps are
  // also wrong.
  if (other.qubits > n) throw RunTimeError(rules.wider_qubits);
  if (other.clbits > c) throw RunTimeError(rules.wider_clbits);

  const bool qubit_map_given = !qubit_map.empty();
  ApplyDefault(qubit_map, rules.qubit_default, other.qubits, n);
  // A defaulted map is size-checked only under DefaultMap::None. For ComposeGate with a 2-qubit
  // gate and no list, the map stays empty, 0 differs from 2, and qubit_size is raised.
  if ((qubit_map_given || rules.qubit_default == DefaultMap::None) &&
      static_cast<int64_t>(qubit_map.size()) != other.qubits)
    throw RunTimeError(rules.qubit_size);

  const bool clbit_map_given = !clbit_map.empty();
  ApplyDefault(clbit_map, rules.clbit_default, other.clbits, c);
  // Only a list the caller gave is length-checked; a defaulted one is taken as built.
  if (clbit_map_given) {
    const int64_t length = static_cast<int64_t>(clbit_map.size());
    const bool fits = rules.clbit_length == ClbitLength::Exact ? length == other.clbits : length >= other.clbits;
    if (!fits) throw RunTimeError(rules.clbit_size);
  }

  // Every entry must lie in 0..n-1 and none may repeat, so [0, 2, 2] is refused.
  if (!qubit_map.empty()) {
    const auto [lowest, highest] = std::minmax_element(qubit_map.begin(), qubit_map.end());
    if (*lowest < 0 || *highest > n - 1) throw RunTimeError(kInvalidQubitEntry);
    // Two of the other's qubits on one qubit would give two-qubit gates a repeated qubit.
    if (std::set<int64_t>(qubit_map.begin(), qubit_map.end()).size() != qubit_map.size())
      throw RunTimeError(kInvalidQubitEntry);
  }
  // Clbit entries may repeat, and the upper bound is tested only when the target has classical
  // bits.
  if (!clbit_map.empty()) {
    const auto [lowest, highest] = std::minmax_element(clbit_map.begin(), clbit_map.end());
    if (*lowest < 0) throw RunTimeError(kInvalidClbitEntry);
    if (c > 0 && *highest > c - 1) throw RunTimeError(kInvalidClbitEntry);
  }
}

// The block's own qubits and clbits are the maps, so the target sees it acting on the mapped bits.
InstructionPtr NewBlock(const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map) {
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->qubits = qubit_map;
  block->clbits = clbit_map;
  return block;
}

// The block carries the other circuit's name as its label, along with its control count and phase.
// It then holds its instructions, with each qubit and clbit renumbered through the maps.
InstructionPtr BuildCircuitBlock(const QuantumCircuit& other, const std::vector<int64_t>& qubit_map,
                                 const std::vector<int64_t>& clbit_map) {
  InstructionPtr block = NewBlock(qubit_map, clbit_map);
  block->label = other.name;
  block->control_count = other.num_ctrl_qubits;
  block->global_phase = other.global_phase;
  // Copied before anything is linked, so a circuit attached to itself gets its previous instructions.
  CopyInstructionListMapped(other.instruction_list, block->nested, qubit_map, clbit_map);
  return block;
}

void CollectQubits(const InstructionList& list, std::set<int64_t>& qubits) {
  for (const InstructionPtr& instruction : list) {
    qubits.insert(instruction->qubits.begin(), instruction->qubits.end());
    // Recurses into nested lists, so qubits used deep inside composite instructions are counted
    // too.
    CollectQubits(instruction->nested, qubits);
  }
}

// Map from the gate's own qubit numbering to this circuit's: the qubit at
// position j of the gate instruction lands on qubit_map[j]. Every qubit the body
// uses must be one of the gate instruction's qubits.
std::vector<int64_t> GateQubitTranslation(const Instruction& gate_instruction, const InstructionList& body,
                                          const std::vector<int64_t>& qubit_map) {
  std::set<int64_t> used;
  CollectQubits(body, used);
  int64_t largest = -1;
  for (int64_t q : gate_instruction.qubits) largest = std::max(largest, q);
  if (!used.empty()) largest = std::max(largest, *used.rbegin());
  // -1 marks an index with no target qubit, and the vector spans the largest index in the gate or
  // its body. For example, gate qubits [4, 7] with qubit_map [0, 2] give translation[4] = 0 and
  // translation[7] = 2, and a body that uses qubit 5 is refused.
  std::vector<int64_t> translation(static_cast<size_t>(largest + 1), -1);
  // Pairing stops at the shorter of the two lists, and a qubit listed twice keeps its first
  // mapping.
  for (size_t j = 0; j < gate_instruction.qubits.size() && j < qubit_map.size(); ++j) {
    const int64_t q = gate_instruction.qubits[j];
    if (q >= 0 && translation[static_cast<size_t>(q)] < 0) translation[static_cast<size_t>(q)] = qubit_map[j];
  }
  for (int64_t q : used) {
    if (q < 0 || translation[static_cast<size_t>(q)] < 0) throw RunTimeError(kInvalidQubitEntry);
  }
  return translation;
}

// The instructions the block will apply: the gate instruction's body, or for a
// plain gate the gate itself (its condition stays on the block alone).
InstructionList GateBody(const Instruction& gate_instruction) {
  // A composite gate's body is its nested list as it stands; a plain gate becomes a one-entry body
  // holding a copy of itself.
  if (gate_instruction.IsComposite()) return gate_instruction.nested;
  auto copy = std::make_shared<Instruction>(gate_instruction);
  copy->condition = ClassicalCondition{};
  InstructionList body;
  body.push_back(std::move(copy));
  return body;
}

InstructionPtr BuildGateBlock(const Instruction& gate_instruction, const std::vector<int64_t>& qubit_map,
                              const std::vector<int64_t>& clbit_map) {
  const InstructionList body = GateBody(gate_instruction);
  const std::vector<int64_t> translation = GateQubitTranslation(gate_instruction, body, qubit_map);
  InstructionPtr block = NewBlock(qubit_map, clbit_map);
  // The block takes over the gate's matrices, precision, label, parameters, Pauli letters, control
  // count, library block, phase, timing and condition, so it carries every one of these fields in
  // the gate's place.
  block->matrix = gate_instruction.matrix;
  block->matrix_float = gate_instruction.matrix_float;
  block->double_precision = gate_instruction.double_precision;
  block->label = gate_instruction.label;
  block->params = gate_instruction.params;
  block->param_names = gate_instruction.param_names;
  block->pauli_letters = gate_instruction.pauli_letters;
  block->control_count = gate_instruction.control_count;
  block->library_block = gate_instruction.library_block;
  block->global_phase = gate_instruction.global_phase;
  block->start_time = gate_instruction.start_time;
  block->end_time = gate_instruction.end_time;
  block->condition = gate_instruction.condition;
  // Body qubits go through the translation, while clbits go straight through clbit_map.
  CopyInstructionListMapped(body, block->nested, translation, clbit_map);
  return block;
}

void LinkBlock(QuantumCircuit& target, InstructionPtr block, bool front) {
  const auto inside = [&](int64_t q) { return q >= 0 && static_cast<uint64_t>(q) < target.qubit_used.size(); };
  // Every qubit is range-checked against qubit_used before any is marked, so a refused block
  // leaves the target unchanged.
  if (!std::all_of(block->qubits.begin(), block->qubits.end(), inside)) throw RunTimeError(kInvalidQubitEntry);
  for (int64_t q : block->qubits) target.qubit_used[static_cast<size_t>(q)] = 1;
  if (front) {
    // front places the block before every existing instruction.
    target.instruction_list.push_front(std::move(block));
  } else {
    target.instruction_list.push_back(std::move(block));
  }
}

InstructionPtr GateInstruction(const Gate& gate) {
  // The first live instruction stands for the gate, and a gate with none cannot be attached.
  const std::vector<InstructionPtr> live = gate.LiveInstructions();
  if (live.empty()) throw RunTimeError("The gate has no instruction to attach.");
  return live.front();
}

Widths WidthsOf(const QuantumCircuit& other) {
  return {other.total_qubits, static_cast<int64_t>(other.num_clbits)};
}

Widths WidthsOf(const Instruction& gate_instruction) {
  return {static_cast<int64_t>(gate_instruction.qubits.size()), static_cast<int64_t>(gate_instruction.clbits.size())};
}

// Links a finished block into target itself or into a copy of it.
std::unique_ptr<QuantumCircuit> Place(QuantumCircuit& target, InstructionPtr block, bool front, bool inplace) {
  if (inplace) {
    LinkBlock(target, std::move(block), front);
    return nullptr;
  }
  // When not in place, the block is linked into a CopyCircuit copy of the target, and the target
  // itself is left unchanged.
  std::unique_ptr<QuantumCircuit> result = CopyCircuit(target, "");
  LinkBlock(*result, std::move(block), front);
  return result;
}

}  // namespace

// Builds and links without CheckMaps, always returns 0 and reports failure only by throwing.
int32_t AttachCircuit(QuantumCircuit& target, const QuantumCircuit& other, const std::vector<int64_t>& qubit_map,
                      const std::vector<int64_t>& clbit_map, bool front) {
  LinkBlock(target, BuildCircuitBlock(other, qubit_map, clbit_map), front);
  return 0;
}

int32_t AttachGate(QuantumCircuit& target, const Instruction& gate_instruction,
                   const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map, bool front) {
  LinkBlock(target, BuildGateBlock(gate_instruction, qubit_map, clbit_map), front);
  return 0;
}

int32_t AppendCircuit(QuantumCircuit& target, const QuantumCircuit& other, std::vector<int64_t> qubits,
                      std::vector<int64_t> clbits) {
  // Append links at the back and always works in place.
  CheckMaps(kAppendCircuit, target, WidthsOf(other), qubits, clbits);
  return AttachCircuit(target, other, qubits, clbits, false);
}

int32_t AppendGate(QuantumCircuit& target, const Gate& gate, std::vector<int64_t> qubits,
                   std::vector<int64_t> clbits) {
  const InstructionPtr gate_instruction = GateInstruction(gate);
  CheckMaps(kAppendGate, target, WidthsOf(*gate_instruction), qubits, clbits);
  return AttachGate(target, *gate_instruction, qubits, clbits, false);
}

std::unique_ptr<QuantumCircuit> ComposeCircuit(QuantumCircuit& target, const QuantumCircuit& other,
                                               std::vector<int64_t> qubits, std::vector<int64_t> clbits, bool front,
                                               bool inplace) {
  CheckMaps(kComposeCircuit, target, WidthsOf(other), qubits, clbits);
  // The other's phase joins this circuit's, as composing the two unitaries gives.
  InstructionPtr block = BuildCircuitBlock(other, qubits, clbits);
  // Zeroed so the phase is counted once: the phase is added to the receiving circuit below instead
  // of riding on the block.
  block->global_phase = 0.0;
  std::unique_ptr<QuantumCircuit> result = Place(target, std::move(block), front, inplace);
  (result ? *result : target).global_phase += other.global_phase;
  return result;
}

std::unique_ptr<QuantumCircuit> ComposeGate(QuantumCircuit& target, const Gate& gate, std::vector<int64_t> qubits,
                                            std::vector<int64_t> clbits, bool front, bool inplace) {
  const InstructionPtr gate_instruction = GateInstruction(gate);
  CheckMaps(kComposeGate, target, WidthsOf(*gate_instruction), qubits, clbits);
  // Unlike ComposeCircuit, the gate's phase stays on the block, where BuildGateBlock copied it,
  // and the target's phase is left alone.
  return Place(target, BuildGateBlock(*gate_instruction, qubits, clbits), front, inplace);
}

}  // namespace zentrix
