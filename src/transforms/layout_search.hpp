#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zentrix {

// The search for a qubit layout in which qubits that meet in two-qubit
// instructions sit close to each other. A layout is a permutation of the
// columns (positions) 0 .. n-1: entry c names the qubit placed at column c. Its
// cost is, over every interacting pair, the pair's interaction count times the
// distance between the pair's two columns. A move takes one column out and puts
// it back at another place, the columns between shifting towards its old place.

// Two qubits that meet, low < high, and the number of instructions on them.
struct InteractingPair {
  int32_t low;
  int32_t high;
  int64_t weight;
};

// A qubit that another one meets, and how often.
struct InteractionPartner {
  int32_t qubit;
  int64_t weight;
};

// What a layout's cost is measured against: the distinct interacting pairs in
// ascending order of (low, high), and per qubit the pairs it belongs to; built
// once per search.
struct LayoutProblem {
  int32_t num_qubits = 0;
  std::vector<InteractingPair> pairs;
  std::vector<std::vector<InteractionPartner>> partners;
};

using LayoutPermutation = std::vector<int32_t>;

// One move from a layout and the cost of the layout it reaches.
struct LayoutMove {
  int32_t from_column;
  int32_t to_column;
  int64_t cost;
};

// A layout under consideration: the move that reached it and its cost.
struct LayoutCandidate {
  int32_t from_column = 0;
  int32_t to_column = 0;
  int64_t cost = 0;
  LayoutPermutation permutation;
};

// Cost carried by the starting candidate, below every real cost: a search that
// finds no better layout takes it as its threshold for one more pass and ends.
constexpr int64_t kStartingCandidateCost = std::numeric_limits<int32_t>::min();

// Counts the qubit pairs, each given as (a, b) in either order; a pair of equal
// qubits is no interaction and is left out.
LayoutProblem BuildLayoutProblem(int32_t num_qubits, const std::vector<std::pair<int32_t, int32_t>>& qubit_pairs);

// 0, 1, ..., n-1.
LayoutPermutation IdentityLayout(int32_t num_qubits);

int64_t ComputeLayoutCost(const LayoutProblem& problem, const LayoutPermutation& permutation);

namespace detail {

// Moves column from to position to; the columns between shift by one towards from.
void MoveLayoutColumn(LayoutPermutation& permutation, int32_t from, int32_t to);

}  // namespace detail

// Every move (from-column ascending, then to-column ascending) whose layout costs
// less than threshold, keeping only those of the lowest such cost.
std::vector<LayoutMove> GenerateLayoutCandidates(const LayoutProblem& problem, const LayoutPermutation& permutation,
                                                 int64_t threshold);

// One pass: every candidate of the list, in order, extended by each of its
// cheapest moves below threshold; of those, the ones of the lowest cost over all
// parents, in the order they were reached, a move reached again from a later
// parent left out. No move below threshold from any candidate: the list as it was.
std::vector<LayoutCandidate> SearchLayouts(const LayoutProblem& problem, const std::vector<LayoutCandidate>& list,
                                           int64_t threshold);

// Orders the list by move (from-column, then to-column; stable) and drops each
// candidate whose move names the same two columns, in either role, as the
// candidate kept just before it.
void RemoveRepeatedMoves(std::vector<LayoutCandidate>& list);

// The whole search from the identity layout whose cost is initial_cost: passes
// until one brings no improvement. The first candidate of the last list, or
// nothing when a pass left no candidate.
std::optional<LayoutCandidate> FindNearestNeighbourLayout(const LayoutProblem& problem, int64_t initial_cost);

}  // namespace zentrix
