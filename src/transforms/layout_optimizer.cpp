#include "transforms/layout_optimizer.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/output_sink.hpp"
#include "transforms/layout_search.hpp"

namespace zentrix {

namespace {

constexpr std::pair<int64_t, int64_t> kNotOptimized{-1, -1};

// The report goes out in pieces of about this size, so a large matrix is never
// held as one text.
constexpr size_t kReportPieceSize = size_t{1} << 20;

// Adds the pair of every instruction with exactly two qubits, entering composite
// blocks instead of looking at the block itself. False when some qubit index,
// at any depth, lies outside 0 .. num_qubits-1.
bool CollectTwoQubitPairs(InstructionList::const_iterator first, InstructionList::const_iterator last,
                          int64_t num_qubits, std::vector<std::pair<int32_t, int32_t>>& pairs) {
  for (; first != last; ++first) {
    const Instruction& instruction = **first;
    for (int64_t qubit : instruction.qubits) {
      if (qubit < 0 || qubit >= num_qubits) return false;
    }
    if (instruction.IsComposite()) {
      if (!CollectTwoQubitPairs(instruction.nested.begin(), instruction.nested.end(), num_qubits, pairs)) return false;
    } else if (instruction.qubits.size() == 2) {
      pairs.emplace_back(static_cast<int32_t>(instruction.qubits[0]), static_cast<int32_t>(instruction.qubits[1]));
    }
  }
  return true;
}

void AppendMatrixRow(std::string& text, const std::vector<int32_t>& row) {
  text += " {";
  char cell[32];
  for (int32_t value : row) {
    std::snprintf(cell, sizeof cell, "%+8d  ", value);
    text += cell;
  }
  text += "},\n";
}

// One row per interacting pair (1 in the columns of its two qubits), then the
// row naming the qubit at each column.
void PrintAdjacencyMatrix(const LayoutProblem& problem, const LayoutPermutation& permutation) {
  std::vector<int32_t> column_of(permutation.size());
  for (size_t c = 0; c < permutation.size(); ++c)
    column_of[static_cast<size_t>(permutation[c])] = static_cast<int32_t>(c);
  std::string text = "Final Adjacency Matrix\n{";
  std::vector<int32_t> row(permutation.size());
  for (const InteractingPair& pair : problem.pairs) {
    std::fill(row.begin(), row.end(), 0);
    row[static_cast<size_t>(column_of[static_cast<size_t>(pair.low)])] = 1;
    row[static_cast<size_t>(column_of[static_cast<size_t>(pair.high)])] = 1;
    AppendMatrixRow(text, row);
    if (text.size() >= kReportPieceSize) {
      PrintToUser(text);
      text.clear();
    }
  }
  AppendMatrixRow(text, permutation);
  text += "}\n";
  PrintToUser(text);
}

}  // namespace

std::pair<int64_t, int64_t> OptimizeForNearestNeighbor(QuantumCircuit& circuit) {
  const int64_t num_qubits = circuit.total_qubits;
  if (num_qubits < 0 || num_qubits > std::numeric_limits<int32_t>::max()) return kNotOptimized;
  const auto prefix_end =
      std::find_if(circuit.instruction_list.begin(), circuit.instruction_list.end(),
                   [](const InstructionPtr& instruction) { return IsMeasuringInstruction(*instruction); });
  std::vector<std::pair<int32_t, int32_t>> qubit_pairs;
  if (!CollectTwoQubitPairs(circuit.instruction_list.begin(), prefix_end, num_qubits, qubit_pairs))
    return kNotOptimized;
  const LayoutProblem problem = BuildLayoutProblem(static_cast<int32_t>(num_qubits), qubit_pairs);

  const int64_t initial_cost = ComputeLayoutCost(problem, IdentityLayout(problem.num_qubits));
  std::cout << "OptimizeForNearestNeighbor"
            << " Initial cost: " << initial_cost;

  const std::optional<LayoutCandidate> result = FindNearestNeighbourLayout(problem, initial_cost);
  if (!result || result->permutation.size() != static_cast<size_t>(num_qubits)) return kNotOptimized;
  PrintAdjacencyMatrix(problem, result->permutation);
  const int64_t final_cost = ComputeLayoutCost(problem, result->permutation);
  std::cout << " Final cost: " << final_cost << std::endl;

  // Entry q: the column that holds qubit q, its new index.
  std::vector<int64_t> layout(static_cast<size_t>(num_qubits));
  for (size_t c = 0; c < result->permutation.size(); ++c)
    layout[static_cast<size_t>(result->permutation[c])] = static_cast<int64_t>(c);
  RemapInstructionQubits(circuit.instruction_list.begin(), prefix_end, layout);

  // After an earlier call the prefix already stands in that call's numbering:
  // qubit q of the original circuit now sits at layout[earlier[q]].
  const std::vector<int64_t>& earlier = circuit.optimized_layout;
  const bool composable =
      earlier.size() == layout.size() &&
      std::all_of(earlier.begin(), earlier.end(), [&](int64_t q) { return q >= 0 && q < num_qubits; });
  if (composable) {
    std::vector<int64_t> composed(layout.size());
    for (size_t q = 0; q < layout.size(); ++q) composed[q] = layout[static_cast<size_t>(earlier[q])];
    layout = std::move(composed);
  }
  circuit.optimized_layout = layout;
  circuit.final_layout = std::move(layout);
  return {initial_cost, final_cost};
}

}  // namespace zentrix
