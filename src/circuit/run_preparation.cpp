/*
 * Gets a circuit ready for a run and maps its results afterwards. It picks the maximum bond
 * dimension from a performance mode and the qubit count, and finds where the measurement-free
 * prefix ends and whether only measurements follow. It also strips trailing measurements and
 * barriers and chooses the layout a run starts with. Finally it permutes measured bit strings by
 * the final layout and refuses circuits with unassigned parameters. The bond-dimension helpers are
 * pure; the rest read or write fields of QuantumCircuit.
 */
#include "circuit/run_preparation.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "circuit/circuit_copy.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Qubit-count ladder of the automatic modes: the first row whose bound is not
// below the count gives the bond dimension.
struct LadderRow {
  // An inclusive bound; the rows ascend, so the first hit is the smallest bound covering the
  // count.
  int64_t up_to_qubits;
  uint64_t bond_dimension;
};

constexpr std::array<LadderRow, 10> kSmallCircuitLadder{{
    {12, 8}, {14, 12}, {16, 24}, {20, 28}, {22, 32}, {24, 36}, {26, 37}, {32, 48}, {34, 52}, {38, 64},
}};

// 39 .. 64 qubits, indexed by count - 39; not monotonic, and used as they stand.
constexpr int64_t kLadderTableFirstCount = 39;
constexpr std::array<uint64_t, 26> kMediumCircuitBondDimensions{
    74, 80, 88, 88, 128, 128, 132, 128, 128, 120, 128, 128, 128,
    256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256,
};

constexpr uint64_t kLargeCircuitBondDimension = 512;

uint64_t LadderBondDimension(int64_t qubits) {
  for (const LadderRow& row : kSmallCircuitLadder) {
    if (qubits <= row.up_to_qubits) return row.bond_dimension;
  }
  // Only counts above 38 get here: 39 gives index 0 (74), 51 gives index 12 (128), 52 to 64 give
  // 256, and 65 gives index 26, past the table, so 512.
  const int64_t index = qubits - kLadderTableFirstCount;
  if (index < static_cast<int64_t>(kMediumCircuitBondDimensions.size()))
    return kMediumCircuitBondDimensions[static_cast<size_t>(index)];
  return kLargeCircuitBondDimension;
}

// Up to this many qubits the default mode keeps every state exact: n qubits never need a
// bond above 2^floor(n/2), which is at most 256 here and cheap, where the ladder's 8 to 24
// would cut even a few Bell pairs across the middle.
constexpr int64_t kExactDefaultQubits = 16;

uint64_t AutomaticBondDimension(int64_t qubits) {
  const uint64_t ladder = LadderBondDimension(qubits);
  if (qubits > kExactDefaultQubits) return ladder;
  // Example: 10 qubits give ladder 8 against 2^5 = 32, so 32; 16 give max(24, 256) = 256; a
  // negative count is clamped to 0 and gives max(8, 1) = 8.
  return std::max(ladder, uint64_t{1} << (std::max<int64_t>(qubits, 0) / 2));
}

uint64_t StandardBondDimension(int64_t qubits) {
  if (qubits <= 16) return 16;
  if (qubits <= 32) return 32;
  if (qubits <= 64) return 64;
  return 100;
}

bool MayFollowFirstMeasurement(Gates opcode) {
  return opcode == GateMeasure || opcode == GateBarrierAlt || opcode == GateI || opcode == GateId;
}

// Walks from the back; `untouched[q]` says nothing later in the circuit touches q.
void RemoveTrailingMeasurements(InstructionList& list, std::vector<char>& untouched) {
  const auto flag = [&](int64_t qubit) -> char* {
    return qubit >= 0 && static_cast<uint64_t>(qubit) < untouched.size() ? &untouched[static_cast<size_t>(qubit)]
                                                                         : nullptr;
  };
  // erase returns the element after the removed one, and the next --it steps to the one before it,
  // so nothing is skipped.
  for (auto it = list.end(); it != list.begin();) {
    --it;
    Instruction& instruction = **it;
    // A body is walked with the same flags, and the block never clears flags itself. A block whose
    // walk is pending falls to the last branch, and its qubits count as touched.
    if (instruction.IsComposite() && !instruction.nested.PendingWalk()) {
      RemoveTrailingMeasurements(instruction.nested, untouched);
    } else if (instruction.opcode == GateMeasure || instruction.opcode == GateBarrier) {
      char* first = instruction.qubits.empty() ? nullptr : flag(instruction.qubits.front());
      if (first != nullptr && *first) {
        *first = 0;
        it = list.erase(it);
      }
    } else {
      for (int64_t qubit : instruction.qubits) {
        if (char* touched = flag(qubit)) *touched = 0;
      }
    }
  }
}

}  // namespace

bool IsMeasuringInstruction(const Instruction& instruction) {
  if (instruction.opcode == GateMeasure || instruction.opcode == GateReset) return true;
  // A pending body is not looked into, so such a block counts as measurement-free.
  if (!instruction.IsComposite() || instruction.nested.PendingWalk()) return false;
  for (const InstructionPtr& inner : instruction.nested) {
    if (IsMeasuringInstruction(*inner)) return true;
  }
  return false;
}

uint64_t MaxBondDimension(PerformanceMode mode, int64_t qubits, uint64_t custom_value) {
  switch (mode) {
    case PerformanceMode::BALANCEDACCURACY: return qubits < 50 ? 256 : 512;
    case PerformanceMode::HIGHESTACCURACY: return 512;
    case PerformanceMode::LIBERAL: return 4294967295u;
    case PerformanceMode::STANDARD: return StandardBondDimension(qubits);
    case PerformanceMode::FIXED_128: return 128;
    case PerformanceMode::FIXED_256: return 256;
    case PerformanceMode::FIXED_512: return 512;
    case PerformanceMode::FIXED_1024: return 1024;
    case PerformanceMode::FIXED_2048: return 2048;
    case PerformanceMode::CUSTOM: return custom_value;
    case PerformanceMode::AUTOMATIC: return AutomaticBondDimension(qubits);
    default: return LadderBondDimension(qubits);  // HIGHESTEFFICIENCY, unknown values
  }
}

void SetPerformanceMode(QuantumCircuit& circuit, PerformanceMode mode, uint64_t custom_value) {
  circuit.max_bond_dimension = MaxBondDimension(mode, circuit.total_qubits, custom_value);
  circuit.performance_mode = mode;
}

void FindTerminalMeasurements(QuantumCircuit& circuit, int64_t from) {
  const InstructionList& list = circuit.instruction_list;
  // Example: [h, cx, measure q0, measure q1] from 0 gives first_measure_index 2, terminal and
  // sequential true (1 = 0 + 1). Measuring q1 before q0 makes sequential false.
  int64_t index = std::clamp<int64_t>(from, 0, static_cast<int64_t>(list.size()));
  auto first = std::next(list.begin(), index);
  while (first != list.end() && !IsMeasuringInstruction(**first)) {
    ++first;
    ++index;
  }
  circuit.first_measure_index = index;
  circuit.terminal_measurements = first != list.end();
  for (auto it = first; it != list.end() && circuit.terminal_measurements; ++it) {
    circuit.terminal_measurements = MayFollowFirstMeasurement((*it)->opcode);
  }

  circuit.sequential_measurements = circuit.terminal_measurements;
  bool started = false;
  int64_t previous = 0;
  for (auto it = first; it != list.end() && circuit.sequential_measurements; ++it) {
    const Instruction& instruction = **it;
    // Measures without qubits, and barriers or identities between measures, leave the sequence
    // unbroken.
    if (instruction.opcode != GateMeasure || instruction.qubits.empty()) continue;
    const int64_t qubit = instruction.qubits.front();
    if (started && qubit != previous + 1) circuit.sequential_measurements = false;
    started = true;
    previous = qubit;
  }
}

std::unique_ptr<QuantumCircuit> RemoveFinalMeasurements(QuantumCircuit& circuit, bool inplace) {
  std::unique_ptr<QuantumCircuit> copy = inplace ? nullptr : CopyCircuit(circuit, "");
  QuantumCircuit& target = inplace ? circuit : *copy;
  // Every flag starts at 1, since nothing follows the end. A negative total gives no flags, so
  // flag() is always null and nothing is removed.
  std::vector<char> untouched(static_cast<size_t>(std::max<int64_t>(target.total_qubits, 0)), 1);
  RemoveTrailingMeasurements(target.instruction_list, untouched);
  target.first_measure_index = static_cast<int64_t>(target.instruction_list.size());
  return copy;
}

std::vector<int64_t> LayoutForRun(const QuantumCircuit& circuit, const std::vector<int64_t>& run_option_layout) {
  if (!run_option_layout.empty()) return run_option_layout;
  if (!circuit.optimized_layout.empty()) return circuit.optimized_layout;
  return circuit.final_layout;
}

void ApplyFinalLayout(const QuantumCircuit& circuit, std::string& bits) {
  const std::vector<int64_t>& layout = circuit.final_layout;
  // Example: layout [2, 0, 1] and "abc" give source [1, 2, 0], so the result is "bca". Layout
  // entries outside the text are ignored.
  if (layout.empty() || bits.size() > layout.size()) return;
  const int64_t length = static_cast<int64_t>(bits.size());
  // source[i]: the first position p whose entry names i, or -1.
  std::vector<int64_t> source(bits.size(), -1);
  for (int64_t p = 0; p < length; ++p) {
    const int64_t target = layout[static_cast<size_t>(p)];
    if (target >= 0 && target < length && source[static_cast<size_t>(target)] < 0)
      source[static_cast<size_t>(target)] = p;
  }
  // The copy is read while bits is overwritten, so no moved character is read twice.
  const std::string original = bits;
  for (int64_t i = 0; i < length; ++i) {
    if (source[static_cast<size_t>(i)] >= 0) bits[static_cast<size_t>(i)] = original[static_cast<size_t>(source[static_cast<size_t>(i)])];
  }
}

void RefuseUnassignedParameters(const QuantumCircuit& circuit) {
  for (const auto& instruction : circuit.instruction_list) {
    // Only top-level instructions are checked.
    if (!instruction->param_names.empty()) {
      throw RunTimeError(
          "This quantum circuit is parameterized. Assign values to the parameters using 'assign_parameters' before "
          "executing.");
    }
  }
}

}  // namespace zentrix
