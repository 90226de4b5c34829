// The starting chain order: graphs whose best orders are known, checked by their summed
// pair distance computed here from the positions.
#include "transforms/chain_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace zentrix {
namespace chain_layout_test {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

int64_t SummedDistance(const std::vector<size_t>& order, const Pairs& pairs) {
  std::vector<int64_t> position(order.size());
  for (size_t p = 0; p < order.size(); ++p) position[order[p]] = static_cast<int64_t>(p);
  int64_t sum = 0;
  for (const auto& [a, b] : pairs) sum += std::abs(position[static_cast<size_t>(a)] - position[static_cast<size_t>(b)]);
  return sum;
}

// A path or a ring through the qubits in a shuffled order.
Pairs ShuffledRing(int32_t n, bool closed, unsigned seed) {
  std::vector<int32_t> labels(static_cast<size_t>(n));
  std::iota(labels.begin(), labels.end(), 0);
  std::shuffle(labels.begin(), labels.end(), std::mt19937(seed));
  Pairs pairs;
  for (size_t k = 0; k + 1 < labels.size(); ++k) pairs.emplace_back(labels[k], labels[k + 1]);
  if (closed) pairs.emplace_back(labels.back(), labels.front());
  return pairs;
}

TEST(ChainLayout, ShuffledPathsAndRingsGetTheirShortestOrders) {
  for (const int32_t n : {9, 16, 40}) {
    for (const bool closed : {false, true}) {
      const Pairs pairs = ShuffledRing(n, closed, static_cast<unsigned>(n));
      const std::vector<size_t> order = NearerChainOrder(n, pairs);
      ASSERT_EQ(order.size(), static_cast<size_t>(n));
      std::vector<size_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (size_t q = 0; q < sorted.size(); ++q) EXPECT_EQ(sorted[q], q);
      // A path laid out end to end; a ring folded in two, each edge spanning at most two.
      EXPECT_EQ(SummedDistance(order, pairs), closed ? 2 * (n - 1) : n - 1) << n;
    }
  }
}

TEST(ChainLayout, KeepsTheWrittenOrderWhenNothingIsNearer) {
  Pairs neighbours;
  for (int32_t q = 0; q + 1 < 12; ++q) neighbours.emplace_back(q + 1, q);
  EXPECT_TRUE(NearerChainOrder(12, neighbours).empty());
  EXPECT_TRUE(NearerChainOrder(12, {}).empty());
  // Every pair of a complete graph: all orders alike.
  Pairs everyPair;
  for (int32_t a = 0; a < 9; ++a) {
    for (int32_t b = a + 1; b < 9; ++b) everyPair.emplace_back(a, b);
  }
  EXPECT_TRUE(NearerChainOrder(9, everyPair).empty());
  const int32_t wide = kMaxChainLayoutQubits + 1;
  EXPECT_TRUE(NearerChainOrder(wide, ShuffledRing(wide, false, 3)).empty());
}

}  // namespace chain_layout_test
}  // namespace zentrix
