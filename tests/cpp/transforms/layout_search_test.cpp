// The layout search against a literal reference: the adjacency matrix with one
// row per interacting pair and a label row, whole columns moved, every trial
// costed from scratch, candidates carrying their matrices, stable sorts.
#include "transforms/layout_search.hpp"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace zentrix {
namespace {

using AdjacencyMatrix = Eigen::Matrix<int32_t, Eigen::Dynamic, Eigen::Dynamic>;

// One column move: the column taken out, where it is put back, and the cost of the layout after
// it. The matrix stays empty in what ReferenceGenerate returns; ReferenceSearch fills it with the
// parent's matrix after the move.
struct ReferenceCandidate {
  int32_t from;
  int32_t to;
  int64_t cost;
  AdjacencyMatrix matrix;
};

// The weights line up with the matrix rows: weight k counts how often the pair in row k occurred.
// The last row has no weight.
struct ReferenceProblem {
  AdjacencyMatrix matrix;
  std::vector<int64_t> weights;
};

// Each pair becomes (low, high) and pairs of one qubit with itself are dropped. Sorting puts
// repeats next to each other so they fold into one row with a higher weight. For example
// {2,0},{0,2},{3,1},{1,1} gives rows (0,2) weight 2 and (1,3) weight 1.
ReferenceProblem BuildReference(int32_t n, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::vector<std::pair<int32_t, int32_t>> ordered;
  for (auto [a, b] : pairs) {
    if (a != b) ordered.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(ordered.begin(), ordered.end());
  std::vector<std::pair<int32_t, int32_t>> distinct;
  ReferenceProblem problem;
  for (auto pair : ordered) {
    if (!distinct.empty() && distinct.back() == pair) {
      ++problem.weights.back();
    } else {
      distinct.push_back(pair);
      problem.weights.push_back(1);
    }
  }
  // The extra row is the label row. With no pairs the matrix holds only that row, and
  // ReferenceCost then returns 0.
  const int64_t rows = static_cast<int64_t>(distinct.size()) + 1;
  problem.matrix = AdjacencyMatrix::Zero(rows, n);
  for (size_t k = 0; k < distinct.size(); ++k) {
    problem.matrix(static_cast<int64_t>(k), distinct[k].first) = 1;
    problem.matrix(static_cast<int64_t>(k), distinct[k].second) = 1;
  }
  // The label row starts as 0..n-1, so after any moves it reads as the permutation that the search
  // compares against.
  for (int32_t c = 0; c < n; ++c) problem.matrix(rows - 1, c) = c;
  return problem;
}

// A pair row has exactly two 1s, so the first column index is subtracted and the second added,
// which gives the distance between them. A row with 1s at columns 0 and 3 and weight 2 adds 6. The
// label row is skipped by r + 1 < rows, since its entry for column 1 is also 1.
int64_t ReferenceCost(const std::vector<int64_t>& weights, const AdjacencyMatrix& matrix) {
  if (matrix.rows() < 2) return 0;
  int64_t total = 0;
  for (int64_t r = 0; r + 1 < matrix.rows(); ++r) {
    int64_t sum = 0;
    bool first = true;
    for (int64_t c = 0; c < matrix.cols(); ++c) {
      if (matrix(r, c) != 1) continue;
      sum += first ? -c : c;
      first = false;
    }
    total += sum * weights.at(static_cast<size_t>(r));
  }
  return total;
}

// The column is saved first because the shift loop overwrites it. The columns in between then move
// one step toward from, and the saved column goes in at to. Moving 0 to 3 on a b c d e gives b c d
// a e.
void ReferenceMove(AdjacencyMatrix& matrix, int32_t from, int32_t to) {
  if (from == to) return;
  const Eigen::VectorXi saved = matrix.col(from);
  if (from > to) {
    for (int32_t l = from - 1; l >= to; --l) matrix.col(l + 1) = matrix.col(l);
  } else {
    for (int32_t l = from + 1; l <= to; ++l) matrix.col(l - 1) = matrix.col(l);
  }
  matrix.col(to) = saved;
}

// The stable sort keeps equal costs in generation order (from, then to), and then everything above
// the lowest cost is cut off. The list must not be empty, because front() is read.
void KeepLowest(std::vector<ReferenceCandidate>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.cost < b.cost; });
  const int64_t lowest = list.front().cost;
  list.erase(std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.cost != lowest; }), list.end());
}

// The matrix is taken by value and restored from copy after each trial, so every trial starts from
// the same layout and is costed from scratch. Only moves strictly below threshold are kept. If
// none are kept, the result is an empty list.
std::vector<ReferenceCandidate> ReferenceGenerate(const ReferenceProblem& problem, AdjacencyMatrix matrix,
                                                  int64_t threshold) {
  const AdjacencyMatrix copy = matrix;
  std::vector<ReferenceCandidate> moves;
  for (int32_t i = 0; i < matrix.cols(); ++i) {
    for (int32_t j = 0; j < matrix.cols(); ++j) {
      if (i == j) continue;
      ReferenceMove(matrix, i, j);
      const int64_t cost = ReferenceCost(problem.weights, matrix);
      if (cost < threshold) moves.push_back({i, j, cost, AdjacencyMatrix()});
      matrix = copy;
    }
  }
  if (!moves.empty()) KeepLowest(moves);
  return moves;
}

// Each parent is expanded with its own matrix, and each child copies that matrix and applies its
// move.
std::vector<ReferenceCandidate> ReferenceSearch(const ReferenceProblem& problem,
                                                const std::vector<ReferenceCandidate>& list, int64_t threshold) {
  std::vector<ReferenceCandidate> next;
  for (const ReferenceCandidate& parent : list) {
    for (const ReferenceCandidate& move : ReferenceGenerate(problem, parent.matrix, threshold)) {
      ReferenceCandidate child{move.from, move.to, move.cost, parent.matrix};
      ReferenceMove(child.matrix, move.from, move.to);
      next.push_back(child);
    }
  }
  // If no child beats the threshold, the input list is returned unchanged, and that lets
  // ReferenceLayout see that it has converged.
  if (next.empty()) return list;
  KeepLowest(next);
  return next;
}

// The label row of the layout the literal search ends with, and its cost.
std::pair<std::vector<int32_t>, int64_t> ReferenceLayout(const ReferenceProblem& problem) {
  // The starting candidate carries a sentinel cost. If the first round finds nothing, the
  // threshold becomes that sentinel, the next round also finds nothing, and the loop stops on the
  // unmoved matrix.
  std::vector<ReferenceCandidate> list{{0, 0, std::numeric_limits<int32_t>::min(), problem.matrix}};
  int64_t threshold = ReferenceCost(problem.weights, problem.matrix);
  for (;;) {
    list = ReferenceSearch(problem, list, threshold);
    // After sorting by (from, to), a candidate is dropped when it repeats or reverses the move of
    // the last kept candidate. Only that one neighbour is compared.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });
    std::vector<ReferenceCandidate> kept;
    for (const ReferenceCandidate& c : list) {
      if (!kept.empty() && ((kept.back().from == c.from && kept.back().to == c.to) ||
                            (kept.back().from == c.to && kept.back().to == c.from)))
        continue;
      kept.push_back(c);
    }
    list = kept;
    // An improving round sets every cost equal to the new lowest, which is below the threshold.
    // The loop therefore stops only once a round returns the list whose front cost already equals
    // the threshold.
    if (list.front().cost == threshold) break;
    threshold = list.front().cost;
  }
  const AdjacencyMatrix& matrix = list.front().matrix;
  std::vector<int32_t> labels(static_cast<size_t>(matrix.cols()));
  // The permutation is read off the label row. The cost is recomputed from the matrix because the
  // candidate may still hold the sentinel.
  for (int64_t c = 0; c < matrix.cols(); ++c) labels[static_cast<size_t>(c)] = matrix(matrix.rows() - 1, c);
  return {labels, ReferenceCost(problem.weights, matrix)};
}

// Random interactions: a few favoured pairs repeated, so weights and ties both occur.
std::vector<std::pair<int32_t, int32_t>> RandomPairs(std::mt19937& rng, int32_t n, int count) {
  std::uniform_int_distribution<int32_t> qubit(0, n - 1);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int k = 0; k < count; ++k) {
    const int32_t a = qubit(rng);
    int32_t b = qubit(rng);
    // Replacing b by (a + 1) % n keeps every pair on two distinct qubits when n is at least 2.
    if (a == b) b = (a + 1) % n;
    pairs.emplace_back(a, b);
  }
  return pairs;
}

TEST(LayoutSearch, ProblemCountsPairsInEitherOrderAndSkipsEqualQubits) {
  // Here (2,0) and (0,2) merge into weight 2 and (1,1) is dropped. The identity cost is 2*2 for
  // (0,2), 3 for (0,3) and 2 for (1,3).
  const LayoutProblem problem = BuildLayoutProblem(4, {{2, 0}, {0, 2}, {3, 1}, {1, 1}, {0, 3}});
  ASSERT_EQ(problem.pairs.size(), 3u);
  const std::vector<std::tuple<int32_t, int32_t, int64_t>> expected = {{0, 2, 2}, {0, 3, 1}, {1, 3, 1}};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(std::tie(problem.pairs[k].low, problem.pairs[k].high, problem.pairs[k].weight),
              std::tie(std::get<0>(expected[k]), std::get<1>(expected[k]), std::get<2>(expected[k])));
  }
  EXPECT_EQ(ComputeLayoutCost(problem, IdentityLayout(4)), 2 * 2 + 3 + 2);
}

TEST(LayoutSearch, MovesShiftTheColumnsBetween) {
  struct Case {
    int32_t from, to;
    LayoutPermutation expected;
  };
  const Case cases[] = {
      {0, 3, {1, 2, 3, 0, 4}}, {3, 1, {0, 3, 1, 2, 4}}, {4, 0, {4, 0, 1, 2, 3}}, {2, 2, {0, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    LayoutPermutation permutation = IdentityLayout(5);
    detail::MoveLayoutColumn(permutation, c.from, c.to);
    EXPECT_EQ(permutation, c.expected) << c.from << " -> " << c.to;
  }
}

TEST(LayoutSearch, MoveCostsMatchTheMatrixFromEveryLayout) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 2 + trial % 8;
    const auto pairs = RandomPairs(rng, n, 1 + trial % 12);
    const LayoutProblem problem = BuildLayoutProblem(n, pairs);
    const ReferenceProblem reference = BuildReference(n, pairs);
    LayoutPermutation permutation = IdentityLayout(n);
    std::shuffle(permutation.begin(), permutation.end(), rng);
    AdjacencyMatrix matrix = reference.matrix;
    // Column c takes the reference column of qubit permutation[c], so the matrix describes the
    // same shuffled layout.
    for (int32_t c = 0; c < n; ++c) matrix.col(c) = reference.matrix.col(permutation[static_cast<size_t>(c)]);
    const int64_t cost = ReferenceCost(reference.weights, matrix);
    ASSERT_EQ(ComputeLayoutCost(problem, permutation), cost);
    // cost + 1 admits moves that do not make the layout worse, cost admits only strict
    // improvements, and the maximum admits nearly every move.
    for (int64_t threshold : {cost + 1, cost, std::numeric_limits<int64_t>::max()}) {
      const auto expected = ReferenceGenerate(reference, matrix, threshold);
      const auto moves = GenerateLayoutCandidates(problem, permutation, threshold);
      ASSERT_EQ(moves.size(), expected.size()) << "trial " << trial;
      for (size_t k = 0; k < moves.size(); ++k) {
        EXPECT_EQ(std::tie(moves[k].from_column, moves[k].to_column, moves[k].cost),
                  std::tie(expected[k].from, expected[k].to, expected[k].cost));
      }
    }
  }
}

TEST(LayoutSearch, WholeSearchEndsOnTheReferenceLayout) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = 2 + trial % 7;
    const auto pairs = RandomPairs(rng, n, 1 + trial % 10);
    const LayoutProblem problem = BuildLayoutProblem(n, pairs);
    const auto [labels, cost] = ReferenceLayout(BuildReference(n, pairs));
    // The search starts with the identity layout's cost as its threshold, which is the same start
    // that ReferenceLayout uses.
    const auto result = FindNearestNeighbourLayout(problem, ComputeLayoutCost(problem, IdentityLayout(n)));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->permutation, labels) << "trial " << trial;
    EXPECT_EQ(ComputeLayoutCost(problem, result->permutation), cost);
  }
}

TEST(LayoutSearch, SearchWithoutImprovementKeepsTheStartingLayout) {
  // Every layout of a complete interaction graph costs the same.
  std::vector<std::pair<int32_t, int32_t>> all;
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t b = a + 1; b < 4; ++b) all.emplace_back(a, b);
  for (const auto& pairs : {std::vector<std::pair<int32_t, int32_t>>{}, all}) {
    const LayoutProblem problem = BuildLayoutProblem(4, pairs);
    const auto result = FindNearestNeighbourLayout(problem, ComputeLayoutCost(problem, IdentityLayout(4)));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->permutation, IdentityLayout(4));
    EXPECT_EQ(result->cost, kStartingCandidateCost);
  }
}

}  // namespace
}  // namespace zentrix
