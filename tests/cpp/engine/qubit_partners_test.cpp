// The record of met qubits and the move it picks for a distant gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/qubit_maps.hpp"
#include "engine/qubit_partners.hpp"
#include "engine_test_support.hpp"

namespace zentrix::testing {
namespace {

using Order = std::vector<size_t>;
using Pairs = std::vector<std::pair<size_t, size_t>>;

// The summed distance of the pairs along the chain, counted from scratch.
long SummedDistance(const Pairs& pairs, const Order& sequence) {
  long sum = 0;
  for (const auto& [a, b] : pairs) sum += std::labs(static_cast<long>(sequence[a]) - static_cast<long>(sequence[b]));
  return sum;
}

TEST(QubitPartners, DistanceChangeIsTheSummedDistanceAfterTheMoveLessBefore) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const size_t n = 3 + seed % 9;
    Order index(n);
    std::iota(index.begin(), index.end(), size_t{0});
    std::shuffle(index.begin(), index.end(), rng);
    Order sequence;
    RebuildSequenceFromIndex(index, sequence);
    QubitPartners partners;
    partners.Reset(n);
    Pairs pairs;
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    for (size_t k = 0; k < 2 * n; ++k) {
      const size_t a = pick(rng);
      const size_t b = pick(rng);
      const bool known = std::find_if(pairs.begin(), pairs.end(), [&](auto p) {
                           return (p.first == a && p.second == b) || (p.first == b && p.second == a);
                         }) != pairs.end();
      if (a != b && !known) pairs.emplace_back(a, b);
      partners.Record(a, b);  // repeats and a == b are recorded once / not at all
    }
    const size_t from = pick(rng);
    const size_t to = pick(rng);
    Order moved = index;
    const size_t qubit = moved[from];
    moved.erase(moved.begin() + static_cast<long>(from));
    moved.insert(moved.begin() + static_cast<long>(to), qubit);
    Order movedSequence;
    RebuildSequenceFromIndex(moved, movedSequence);
    EXPECT_EQ(partners.DistanceChange(index, sequence, from, to),
              SummedDistance(pairs, movedSequence) - SummedDistance(pairs, sequence))
        << "seed " << seed;
  }
}

// The chain after a distant gate: the qubit moves whose move keeps met qubits together,
// whatever the order it leaves; with nothing met, the move leaving fewer qubits out of order.
TEST(QubitPartners, TheDistantGateMovesTheQubitWithoutNearPartners) {
  struct Case {
    Pairs before;  // gates on neighbours, in order
    std::pair<size_t, size_t> distant;
    Order chain;  // position -> qubit afterwards
  };
  const std::vector<Case> cases = {
      {{}, {0, 2}, {0, 2, 1, 3}},        // nothing met: the fewer-inversions rule (tie: down)
      {{{2, 3}}, {0, 2}, {1, 0, 2, 3}},  // 2 stays beside 3, so 0 moves up
      {{{0, 1}}, {1, 3}, {0, 1, 3, 2}},  // 1 stays beside 0, so 3 moves down
      {{{0, 1}, {2, 3}}, {0, 3}, {0, 3, 1, 2}},  // both moves lengthen both pairs: the inversions' tie
  };
  for (const auto& c : cases) {
    auto engine = MakeEngine<double>(4);
    DenseState dense(4);
    std::mt19937_64 rng(7);
    for (const auto& [a, b] : c.before) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, a, b);
      dense.Apply(gate, a, b);
    }
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, c.distant.first, c.distant.second);
    dense.Apply(gate, c.distant.first, c.distant.second);
    EXPECT_EQ(engine->GetQubitIndexVector(), c.chain);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<double>);
  }
}

}  // namespace
}  // namespace zentrix::testing
