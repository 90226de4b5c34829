/*
 * Searches for a column order of qubits that lowers the weighted sum of column distances between
 * interacting pairs. BuildLayoutProblem turns raw qubit pairs into counted pairs and per-qubit
 * partner lists, which every later step reads. FindNearestNeighbourLayout starts from the identity
 * and repeats a pass of SearchLayouts followed by RemoveRepeatedMoves, and each pass lowers the
 * threshold to the best cost it reached. A pass asks GenerateLayoutCandidates for each candidate's
 * cheapest single-column moves below the threshold. MoveCosts prices every destination column of
 * one source column in a single sweep, and detail::MoveLayoutColumn applies the chosen moves.
 */
#include "transforms/layout_search.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace zentrix {

namespace {

// Inverts the layout, so entry q of the result is the column holding qubit q; the input must be a
// permutation of 0 .. n-1. Example: [2, 0, 1] gives [1, 2, 0].
std::vector<int32_t> ColumnsOf(const LayoutPermutation& permutation) {
  std::vector<int32_t> column_of(permutation.size());
  for (size_t c = 0; c < permutation.size(); ++c)
    column_of[static_cast<size_t>(permutation[c])] = static_cast<int32_t>(c);
  return column_of;
}

// The cost of every layout that moving column `from` reaches, indexed by the
// to-column (the entry at `from` is the layout itself and is not used).
//
// Take the moved qubit x out: the others keep their order at places k = 0 ..
// n-2, and putting x back at column j moves every place k >= j one column
// right. A pair without x then lies |k_a - k_b| apart, one more when j falls
// strictly above the lower place and not above the upper one; x's own pairs are
// measured directly. So all n costs come from one pass over the pairs instead
// of one pass per trial.
class MoveCosts {
 public:
  // The three buffers are sized once per problem and reused by every From call, so one
  // GenerateLayoutCandidates call allocates them only once.
  explicit MoveCosts(const LayoutProblem& problem)
      : problem_(problem),
        place_(static_cast<size_t>(problem.num_qubits)),
        cut_(static_cast<size_t>(problem.num_qubits) + 1),
        costs_(static_cast<size_t>(problem.num_qubits)) {}

  // Returns a reference to costs_, which the next call overwrites; column_of must be
  // ColumnsOf(permutation). Example: layout [0, 1, 2], pairs (0,1) and (1,2) of weight 1, from = 0
  // gives base 1 and costs 2, 3, 3 for j = 0, 1, 2, matching the layouts [0,1,2], [1,0,2] and
  // [1,2,0].
  const std::vector<int64_t>& From(const LayoutPermutation& permutation, const std::vector<int32_t>& column_of,
                                   int32_t from) {
    const int32_t n = problem_.num_qubits;
    const int32_t moved = permutation[static_cast<size_t>(from)];
    for (int32_t q = 0; q < n; ++q) {
      const int32_t column = column_of[static_cast<size_t>(q)];
      // Places close the gap left by the moved qubit. The moved qubit itself gets place from,
      // which is never read because no pair joins a qubit to itself.
      place_[static_cast<size_t>(q)] = column > from ? column - 1 : column;
    }
    int64_t base = 0;
    // cut_ is a difference array: weight added at lower+1 and removed at upper+1 makes its prefix
    // sum at j the weight of the pairs with lower < j <= upper, which are the pairs that gain one
    // column when x is put back at j.
    std::fill(cut_.begin(), cut_.end(), 0);
    for (const InteractingPair& pair : problem_.pairs) {
      if (pair.low == moved || pair.high == moved) continue;
      const int32_t a = place_[static_cast<size_t>(pair.low)];
      const int32_t b = place_[static_cast<size_t>(pair.high)];
      base += pair.weight * std::abs(a - b);
      cut_[static_cast<size_t>(std::min(a, b)) + 1] += pair.weight;
      cut_[static_cast<size_t>(std::max(a, b)) + 1] -= pair.weight;
    }
    int64_t crossing = 0;
    for (int32_t j = 0; j < n; ++j) {
      crossing += cut_[static_cast<size_t>(j)];
      int64_t own = 0;
      // Each of x's partners pays its distance to column j in the layout after the insert, where a
      // partner at place k >= j has shifted to k+1.
      for (const InteractionPartner& partner : problem_.partners[static_cast<size_t>(moved)]) {
        const int32_t k = place_[static_cast<size_t>(partner.qubit)];
        own += partner.weight * (k >= j ? k + 1 - j : j - k);
      }
      // At j == from this is the cost of the unchanged layout, which the caller skips.
      costs_[static_cast<size_t>(j)] = base + crossing + own;
    }
    return costs_;
  }

 private:
  const LayoutProblem& problem_;
  std::vector<int32_t> place_;
  std::vector<int64_t> cut_;
  std::vector<int64_t> costs_;
};

// True when both moves join the same two columns in either direction; a move from c to c+1 and one
// from c+1 to c both swap those neighbours and reach the same layout.
bool SameColumns(const LayoutCandidate& a, const LayoutCandidate& b) {
  return (a.from_column == b.from_column && a.to_column == b.to_column) ||
         (a.from_column == b.to_column && a.to_column == b.from_column);
}

}  // namespace

// Each unordered pair is counted once per occurrence, so (2,0) and (0,2) give pair (0,2) of weight
// 2, and the ordered map makes the pairs ascending. Both qubits index partners, so every qubit is
// expected to lie in 0 .. num_qubits-1.
LayoutProblem BuildLayoutProblem(int32_t num_qubits, const std::vector<std::pair<int32_t, int32_t>>& qubit_pairs) {
  std::map<std::pair<int32_t, int32_t>, int64_t> counts;
  for (const auto& [a, b] : qubit_pairs) {
    if (a != b) ++counts[{std::min(a, b), std::max(a, b)}];
  }
  LayoutProblem problem;
  problem.num_qubits = num_qubits;
  // A negative count gives no partner lists.
  problem.partners.resize(static_cast<size_t>(std::max(num_qubits, 0)));
  for (const auto& [pair, weight] : counts) {
    problem.pairs.push_back({pair.first, pair.second, weight});
    problem.partners[static_cast<size_t>(pair.first)].push_back({pair.second, weight});
    problem.partners[static_cast<size_t>(pair.second)].push_back({pair.first, weight});
  }
  return problem;
}

LayoutPermutation IdentityLayout(int32_t num_qubits) {
  LayoutPermutation permutation(static_cast<size_t>(std::max(num_qubits, 0)));
  for (size_t c = 0; c < permutation.size(); ++c) permutation[c] = static_cast<int32_t>(c);
  return permutation;
}

// Distances come from the inverse permutation; because weights are positive counts, the result is
// never negative.
int64_t ComputeLayoutCost(const LayoutProblem& problem, const LayoutPermutation& permutation) {
  const std::vector<int32_t> column_of = ColumnsOf(permutation);
  int64_t cost = 0;
  for (const InteractingPair& pair : problem.pairs) {
    cost +=
        pair.weight * std::abs(column_of[static_cast<size_t>(pair.high)] - column_of[static_cast<size_t>(pair.low)]);
  }
  return cost;
}

namespace detail {

// from < to rotates [from, to] left by one, from > to rotates [to, from] right by one, and equal
// columns leave the layout unchanged. Example on [a,b,c,d]: 1 to 3 gives [a,c,d,b], and 3 to 1
// gives [a,d,b,c].
void MoveLayoutColumn(LayoutPermutation& permutation, int32_t from, int32_t to) {
  const auto at = [&](int32_t column) { return permutation.begin() + column; };
  if (from < to) {
    std::rotate(at(from), at(from) + 1, at(to) + 1);
  } else if (from > to) {
    std::rotate(at(to), at(from), at(from) + 1);
  }
}

}  // namespace detail

// The costs for one from-column are used up before the next From call overwrites them. The running
// minimum is moves.front().cost: a strictly cheaper move clears the list and an equal one is
// appended, so the result holds moves of a single cost. If no move is below threshold, the list is
// empty.
std::vector<LayoutMove> GenerateLayoutCandidates(const LayoutProblem& problem, const LayoutPermutation& permutation,
                                                 int64_t threshold) {
  std::vector<LayoutMove> moves;
  const std::vector<int32_t> column_of = ColumnsOf(permutation);
  MoveCosts move_costs(problem);
  for (int32_t from = 0; from < problem.num_qubits; ++from) {
    const std::vector<int64_t>& costs = move_costs.From(permutation, column_of, from);
    for (int32_t to = 0; to < problem.num_qubits; ++to) {
      const int64_t cost = costs[static_cast<size_t>(to)];
      if (to == from || cost >= threshold) continue;
      if (!moves.empty() && cost > moves.front().cost) continue;
      if (!moves.empty() && cost < moves.front().cost) moves.clear();
      moves.push_back({from, to, cost});
    }
  }
  return moves;
}

std::vector<LayoutCandidate> SearchLayouts(const LayoutProblem& problem, const std::vector<LayoutCandidate>& list,
                                           int64_t threshold) {
  const size_t n = static_cast<size_t>(problem.num_qubits);
  std::vector<LayoutCandidate> next;
  // Per move (from * n + to): whether `next` already holds it.
  std::vector<char> reached(n * n, 0);
  // Clears only the flags of moves held in next, so dropping a worse batch costs its size rather
  // than n*n.
  const auto forget_all = [&] {
    for (const LayoutCandidate& c : next)
      reached[static_cast<size_t>(c.from_column) * n + static_cast<size_t>(c.to_column)] = 0;
    next.clear();
  };
  // All moves of one parent share one cost, so comparing the first of them with next's first
  // decides the whole batch: a worse batch is skipped, a better one replaces next, and an equal
  // one is merged.
  for (const LayoutCandidate& parent : list) {
    const std::vector<LayoutMove> moves = GenerateLayoutCandidates(problem, parent.permutation, threshold);
    if (moves.empty()) continue;
    if (!next.empty() && moves.front().cost > next.front().cost) continue;
    if (!next.empty() && moves.front().cost < next.front().cost) forget_all();
    for (const LayoutMove& move : moves) {
      // Duplicates are recognised by (from, to) alone, so the same move reached from a later
      // parent is dropped even though it leads to a different layout.
      char& seen = reached[static_cast<size_t>(move.from_column) * n + static_cast<size_t>(move.to_column)];
      if (seen) continue;
      seen = 1;
      // The child copies the parent's permutation before applying the move, so the input list is
      // left unchanged.
      LayoutCandidate child{move.from_column, move.to_column, move.cost, parent.permutation};
      detail::MoveLayoutColumn(child.permutation, move.from_column, move.to_column);
      next.push_back(std::move(child));
    }
  }
  // Returning the input list keeps its cost, which FindNearestNeighbourLayout compares with the
  // threshold to stop.
  if (next.empty()) return list;
  return next;
}

// Example: (0,1), (1,2), (1,0) sorts to (0,1), (1,0), (1,2), and (1,0) matches the kept (0,1) and
// is dropped. Only the last kept candidate is compared, so a reversed move is dropped only when it
// sorts directly after its counterpart.
void RemoveRepeatedMoves(std::vector<LayoutCandidate>& list) {
  std::stable_sort(list.begin(), list.end(), [](const LayoutCandidate& a, const LayoutCandidate& b) {
    return a.from_column != b.from_column ? a.from_column < b.from_column : a.to_column < b.to_column;
  });
  std::vector<LayoutCandidate> kept;
  kept.reserve(list.size());
  for (LayoutCandidate& candidate : list) {
    if (!kept.empty() && SameColumns(kept.back(), candidate)) continue;
    kept.push_back(std::move(candidate));
  }
  list = std::move(kept);
}

// Each pass keeps only candidates below the threshold and then lowers the threshold to their cost,
// and costs are never negative, so the threshold falls strictly until a pass returns its input.
// Trace: if no move beats initial_cost, the first pass returns the starting candidate, the
// threshold becomes kStartingCandidateCost, the next pass finds nothing below it, and the identity
// candidate with moves 0, 0 is returned.
std::optional<LayoutCandidate> FindNearestNeighbourLayout(const LayoutProblem& problem, int64_t initial_cost) {
  std::vector<LayoutCandidate> list{{0, 0, kStartingCandidateCost, IdentityLayout(problem.num_qubits)}};
  int64_t threshold = initial_cost;
  for (;;) {
    list = SearchLayouts(problem, list, threshold);
    RemoveRepeatedMoves(list);
    if (list.empty()) return std::nullopt;
    // A new list always costs less than the threshold, so an equal cost means the pass returned
    // its input unchanged.
    if (list.front().cost == threshold) return list.front();
    threshold = list.front().cost;
  }
}

}  // namespace zentrix
