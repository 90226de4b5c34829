/*
 * Computes read-only metrics by walking the instruction tree. ForEachOperation descends into
 * composite bodies, or, for a list holding a pending walk, visits what the walk produces instead
 * of the stored instructions. Counts are built on CountOperations with a predicate, and depth on
 * per-qubit counters. The timing finders walk the tree themselves, because they must treat a block
 * with a pending walk as one step carrying the block's own times. ClearCircuit is the one function
 * that modifies the circuit.
 */
#include "circuit/circuit_statistics.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/phase_walk_body.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

bool IsBarrier(Gates opcode) { return opcode == GateBarrierAlt || opcode == GateBarrier; }

bool IsDelay(Gates opcode) { return opcode == GateDelay || opcode == GateDelayParam; }

bool Touches(const Instruction& instruction, int64_t qubit) {
  return std::find(instruction.qubits.begin(), instruction.qubits.end(), qubit) != instruction.qubits.end();
}

// Calls visit on every instruction that is not a composite block, bodies walked in place
// (a body still kept as its walk one made instruction at a time, so it stays small).
template <class Visit>
void ForEachOperation(const InstructionList& list, Visit&& visit) {
  // A pending walk replaces the list's stored instructions entirely: only the walk's instructions
  // are visited, and the function returns without looking at the list.
  if (const auto& walk = list.PendingWalk()) {
    walk->ForEachInstruction([&](const InstructionPtr& instruction) { visit(*instruction); });
    return;
  }
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      ForEachOperation(instruction->nested, visit);
    } else {
      visit(*instruction);
    }
  }
}

template <class Predicate>
int32_t CountOperations(const InstructionList& list, Predicate&& counts) {
  int32_t total = 0;
  ForEachOperation(list, [&](const Instruction& instruction) { total += counts(instruction) ? 1 : 0; });
  return total;
}

void LiftToDepth(const InstructionList& list, std::vector<int64_t>& counters) {
  ForEachOperation(list, [&](const Instruction& instruction) {
    if (IsBarrier(instruction.opcode)) {
      // A barrier lifts every counter to the current maximum; for example, {2,0,1} becomes
      // {2,2,2}.
      const int32_t level = static_cast<int32_t>(*std::max_element(counters.begin(), counters.end()));
      std::fill(counters.begin(), counters.end(), level);
    } else {
      for (int64_t qubit : instruction.qubits) {
        // Qubit indices that are negative or past the counters are passed over rather than
        // indexed.
        if (qubit >= 0 && static_cast<uint64_t>(qubit) < counters.size()) ++counters[static_cast<size_t>(qubit)];
      }
    }
  });
}

// Whole milliseconds between two nanosecond time points.
double Milliseconds(int64_t later, int64_t earlier) { return static_cast<double>((later - earlier) / 1000000); }

// Timing origin: the first top-level instruction's start time, or 0 for an empty list.
int64_t FirstStartOfList(const InstructionList& list) {
  return list.empty() ? 0 : list.front()->start_time;
}

}  // namespace

// For example, 3 qubits and 2 classical bits give a width of 5.
int32_t CircuitWidth(const QuantumCircuit& circuit) {
  return static_cast<int32_t>(circuit.total_qubits + static_cast<int64_t>(circuit.clbit_values.size()));
}

int32_t CircuitSize(const QuantumCircuit& circuit) {
  return CountOperations(circuit.instruction_list,
                         [](const Instruction& instruction) { return !IsBarrier(instruction.opcode); });
}

int32_t CircuitDepth(const QuantumCircuit& circuit) {
  // Zero or negative total_qubits returns 0 before anything is allocated; a failed allocation is
  // reported as RunTimeError.
  if (circuit.total_qubits <= 0) return 0;
  std::vector<int64_t> counters;
  try {
    counters.assign(static_cast<size_t>(circuit.total_qubits), 0);
  } catch (const std::bad_alloc&) {
    throw RunTimeError("Error allocating memory in depth");
  }
  LiftToDepth(circuit.instruction_list, counters);
  // Worked example on two qubits: h q0 gives {1,0}, cx q0,q1 gives {2,1}, a barrier gives {2,2}, x
  // q1 gives {2,3}, so the depth is 3.
  return static_cast<int32_t>(*std::max_element(counters.begin(), counters.end()));
}

void ClearCircuit(QuantumCircuit& circuit) {
  circuit.instruction_list.clear();
  // The optimiser's renumbering described the instructions just removed; a
  // final layout it set and no run has consumed goes with it.
  if (circuit.final_layout == circuit.optimized_layout) circuit.final_layout.clear();
  // This runs after the comparison above, which needs the optimised layout still intact.
  circuit.optimized_layout.clear();
}

void CountOpsRecursive(const InstructionList& list, OperationCounts& counts) {
  // std::map's operator[] starts a name it has not seen at 0 before the increment.
  ForEachOperation(list, [&](const Instruction& instruction) { ++counts[GetInstructionQasmName(instruction)]; });
}

OperationCounts CountOps(const QuantumCircuit& circuit) {
  OperationCounts counts;
  CountOpsRecursive(circuit.instruction_list, counts);
  return counts;
}

// Counts every one-qubit instruction except those with opcode GateBarrierAlt; an instruction with
// opcode GateBarrier on one qubit is counted.
int32_t NumConnectedComponents(const QuantumCircuit& circuit) {
  return CountOperations(circuit.instruction_list, [](const Instruction& instruction) {
    return instruction.opcode != GateBarrierAlt && instruction.qubits.size() == 1;
  });
}

int32_t NumNonlocalGates(const QuantumCircuit& circuit) {
  return CountOperations(circuit.instruction_list, [](const Instruction& instruction) {
    return instruction.opcode != GateBarrierAlt && instruction.qubits.size() >= 2;
  });
}

// Scans forward and returns the first nonzero start time. An instruction touching the qubit but
// with start time 0 is passed over as if absent. Only opcode GateDelay is skipped. A composite
// block without a pending walk is searched inside; one with a pending walk counts as a single step
// timed by the block itself.
int64_t FindQubitFirstStartTime(const InstructionList& list, int64_t qubit) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      // A body still kept as its walk ran as one step, with the block's times.
      const int64_t found = !instruction->nested.PendingWalk() ? FindQubitFirstStartTime(instruction->nested, qubit)
                            : Touches(*instruction, qubit)      ? instruction->start_time
                                                                : 0;
      if (found != 0) return found;
    } else if (instruction->opcode != GateDelay && Touches(*instruction, qubit)) {
      return instruction->start_time;
    }
  }
  return 0;
}

// Mirrors FindQubitFirstStartTime, scanning backwards and returning the first nonzero end time
// found.
int64_t FindQubitLastEndTime(const InstructionList& list, int64_t qubit) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Instruction& instruction = **it;
    if (instruction.IsComposite()) {
      const int64_t found = !instruction.nested.PendingWalk() ? FindQubitLastEndTime(instruction.nested, qubit)
                            : Touches(instruction, qubit)      ? instruction.end_time
                                                               : 0;
      if (found != 0) return found;
    } else if (instruction.opcode != GateDelay && Touches(instruction, qubit)) {
      return instruction.end_time;
    }
  }
  return 0;
}

// For example, origin 5,000,000 ns and first start 17,500,000 ns give 12,500,000 / 1,000,000 = 12
// whole milliseconds, returned as 12.0.
double QubitStartTime(const QuantumCircuit& circuit, int32_t qubit) {
  const InstructionList& list = circuit.instruction_list;
  if (list.empty()) return -1.0;
  const int64_t origin = FirstStartOfList(list);
  const int64_t first = FindQubitFirstStartTime(list, qubit);
  return first > 0 && origin > 0 ? Milliseconds(first, origin) : -1.0;
}

// For example, origin 1,000,000, first 3,000,000 and last 9,500,000 give end 8 and start 2, so
// 6.0. Without a start time the result is end + 1.0, so a qubit with neither time gives 0.0.
double QubitDuration(const QuantumCircuit& circuit, int32_t qubit) {
  const InstructionList& list = circuit.instruction_list;
  if (list.empty()) return 0.0;
  const int64_t origin = FirstStartOfList(list);
  const int64_t last = FindQubitLastEndTime(list, qubit);
  const int64_t first = FindQubitFirstStartTime(list, qubit);
  const double end = last > 0 && origin > 0 ? Milliseconds(last, origin) : -1.0;
  return first > 0 && origin > 0 ? end - Milliseconds(first, origin) : end + 1.0;
}

void CollectTwoQubitPairs(const InstructionList& list, std::vector<uint64_t>& pairs) {
  ForEachOperation(list, [&](const Instruction& instruction) {
    if (instruction.qubits.size() != 2) return;
    const auto [low, high] = std::minmax(instruction.qubits[0], instruction.qubits[1]);
    // For example, qubits (5,2) pack as high 5 and low 2, i.e. 0x0000000500000002; order within
    // the instruction does not matter.
    pairs.push_back((static_cast<uint64_t>(high) << 32) | static_cast<uint32_t>(low));
  });
}

// Worked example: with 4 qubits, 3 weighing gates, 1 one-qubit reset and one cx on qubits 0 and 3,
// the score is 15 + 5*5*1 + 7*(3+1) = 68.
int64_t GetCircuitComplexity(const QuantumCircuit* circuit) {
  if (circuit == nullptr) return 0;
  const InstructionList& list = circuit->instruction_list;
  const int64_t resets = CountOperations(list, [](const Instruction& instruction) {
    return instruction.opcode == GateReset && instruction.qubits.size() == 1;
  });
  const int64_t weighing_gates = CountOperations(list, [](const Instruction& instruction) {
    const Gates op = instruction.opcode;
    // A weighing gate is any one-qubit instruction that is not a measurement, barrier, reset or
    // delay.
    return instruction.qubits.size() == 1 && op != GateMeasure && !IsBarrier(op) && op != GateReset && !IsDelay(op);
  });
  std::vector<uint64_t> pairs;
  CollectTwoQubitPairs(list, pairs);
  int64_t score = 5 * weighing_gates + 5 * (static_cast<int64_t>(circuit->num_qubits) + 1) * resets;
  for (uint64_t pair : pairs) {
    // Unpacks the two halves in the layout CollectTwoQubitPairs gives them.
    const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(pair >> 32));
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(pair));
    score += 7 * (std::abs(int64_t{high} - int64_t{low}) + 1);
  }
  return score;
}

// Only the low 32 bits of the counter are kept, read as a signed value.
int32_t CircuitInstances() { return static_cast<int32_t>(static_cast<uint32_t>(CircuitNameCounter.load())); }

}  // namespace zentrix
