/*
 * Produces reordered copies of a circuit. ReverseBits deep-copies the circuit, then maps every
 * qubit i to n-1-i; for n = 4 the table is {3,2,1,0}. The qubit-used flags are reversed to match.
 * ReverseOps starts from an empty-like copy, so it also has no final layout or performance mode,
 * and pushes copies of the top-level instructions from last to first.
 */
#include "circuit/circuit_reorder.hpp"

#include <algorithm>

#include "circuit/circuit_copy.hpp"
#include "circuit/instruction.hpp"

namespace zentrix {

std::unique_ptr<QuantumCircuit> ReverseBits(const QuantumCircuit& source) {
  std::unique_ptr<QuantumCircuit> result = CopyCircuit(source, "");
  const int64_t n = result->total_qubits;
  std::vector<int64_t> reversed(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) reversed[static_cast<size_t>(i)] = n - 1 - i;
  RemapInstructionQubits(result->instruction_list, reversed);
  std::reverse(result->qubit_used.begin(), result->qubit_used.end());
  return result;
}

std::unique_ptr<QuantumCircuit> ReverseOps(const QuantumCircuit& source) {
  std::unique_ptr<QuantumCircuit> result = CopyCircuitEmptyLike(source, "");
  for (auto it = source.instruction_list.rbegin(); it != source.instruction_list.rend(); ++it) {
    result->instruction_list.push_back(std::make_shared<Instruction>(**it));
  }
  return result;
}

}  // namespace zentrix
