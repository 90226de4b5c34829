// Qubit positions: layouts, reordering and the return to the standard order.
#include <gtest/gtest.h>

#include <random>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Order = std::vector<size_t>;

template <class T>
class CpuEngineQubitOrder : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineQubitOrder, Precisions);

// A random entangled state of n qubits, in the engine and in the reference.
template <class T>
std::pair<std::unique_ptr<CpuCoreEngine<T>>, DenseState> Entangled(size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  auto engine = MakeEngine<T>(n);
  DenseState dense(n);
  for (int layer = 0; layer < 4; ++layer) {
    for (size_t q = layer % 2; q + 1 < n; q += 2) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, q, q + 1);
      dense.Apply(gate, q, q + 1);
    }
  }
  return {std::move(engine), std::move(dense)};
}

template <class T>
bool SameTensors(const MpsState<T>& a, const MpsState<T>& b) {
  if (a.tensors.size() != b.tensors.size()) return false;
  for (size_t p = 0; p < a.tensors.size(); ++p)
    if (a.tensors[p].components != b.tensors[p].components) return false;
  return a.bonds == b.bonds;
}

TYPED_TEST(CpuEngineQubitOrder, RemapThenRestoreRelabelsTheQubits) {
  using T = TypeParam;
  auto [engine, dense] = Entangled<T>(3, 1);
  engine->RemapQubits({1, 2, 0});
  EXPECT_EQ(engine->State().QubitIndexVector, (Order{2, 0, 1}));
  EXPECT_EQ(engine->State().QubitSequenceVector, (Order{2, 0, 1}));
  engine->RestoreQubitOrder();
  EXPECT_EQ(engine->State().QubitIndexVector, (Order{0, 1, 2}));
  EXPECT_EQ(engine->State().QubitSequenceVector, (Order{0, 1, 2}));
  // New qubit k is the one found at position layout[k]; the tensor from position 1 is now first.
  dense.Relabel({1, 2, 0});
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuEngineQubitOrder, PendingLayoutIsAppliedOnceByTheNextRestore) {
  using T = TypeParam;
  auto [engine, dense] = Entangled<T>(6, 2);
  const Order layout = {4, 0, 5, 2, 1, 3};
  engine->QubitRemapVector = layout;
  engine->RestoreQubitOrder();
  EXPECT_TRUE(engine->QubitRemapVector.empty());
  dense.Relabel(layout);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuEngineQubitOrder, RestoreEndsWithBothMapsStandard) {
  using T = TypeParam;
  // Position k holds qubit L[k]; the layout L then sorts the index vector
  // without any exchange, which alone would leave the sequence vector stale.
  auto [engine, dense] = Entangled<T>(3, 3);
  const Order layout = {1, 2, 0};
  engine->ReorderQubits(layout);
  EXPECT_EQ(engine->GetQubitIndexVector(), layout);
  EXPECT_EQ(engine->State().QubitSequenceVector, (Order{2, 0, 1}));
  const auto before = engine->State();
  engine->QubitRemapVector = layout;
  engine->RestoreQubitOrder();
  EXPECT_TRUE(SameTensors(engine->State(), before));
  EXPECT_EQ(engine->State().QubitIndexVector, (Order{0, 1, 2}));
  EXPECT_EQ(engine->State().QubitSequenceVector, (Order{0, 1, 2}));
}

TYPED_TEST(CpuEngineQubitOrder, StandardOrderMakesNoExchange) {
  using T = TypeParam;
  auto [engine, dense] = Entangled<T>(4, 4);
  const auto before = engine->State();
  engine->RestoreQubitOrder();
  engine->RemapQubits({});
  engine->ReorderQubits(engine->GetQubitIndexVector());
  EXPECT_TRUE(SameTensors(engine->State(), before));

  auto single = MakeEngine<T>(1);
  single->QubitRemapVector = {0};
  single->RestoreQubitOrder();
  EXPECT_TRUE(single->QubitRemapVector.empty());
  EXPECT_EQ(single->GetQubitIndexVector(), Order{0});
}

TYPED_TEST(CpuEngineQubitOrder, DistantGateMovesTheQubitThatKeepsMetQubitsTogether) {
  using T = TypeParam;
  // Qubits of each gate, and the chain after it: the move that leaves the pairs met so far
  // nearer (summed distance), on a tie the one that leaves fewer inversions, on a tie of
  // those the qubit at the higher position down.
  struct Step {
    size_t first;
    size_t second;
    Order index;
  };
  const Step steps[] = {{0, 4, {0, 4, 1, 2, 3}},   // nothing met, inversions tie
                        {3, 4, {0, 4, 3, 1, 2}},   // down: 4 would leave 0 by two
                        {4, 1, {0, 4, 1, 3, 2}},   // both lengthen one pair by one, inversions tie
                        {3, 0, {0, 3, 4, 1, 2}}};  // down: 4 leaves 0 by one, 3 nears 4 by one; up adds two
  std::mt19937_64 rng(6);
  auto engine = MakeEngine<T>(5);
  DenseState dense(5);
  for (const Step& step : steps) {
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, step.first, step.second);
    dense.Apply(gate, step.first, step.second);
    EXPECT_EQ(engine->GetQubitIndexVector(), step.index) << step.first << " " << step.second;
  }
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuEngineQubitOrder, ExpectedMeetingsCountAsMetFromTheStart) {
  using T = TypeParam;
  // Gate (0, 4) on the standard chain: with nothing met, 4 moves down (inversions); with
  // the pair (3, 4) still to meet, moving 0 up leaves it one nearer.
  for (const bool expect : {false, true}) {
    std::mt19937_64 rng(8);
    auto engine = MakeEngine<T>(5);
    DenseState dense(5);
    if (expect) engine->ExpectMeetings({{3, 4}});
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, 0, 4);
    dense.Apply(gate, 0, 4);
    EXPECT_EQ(engine->GetQubitIndexVector(), expect ? Order({1, 2, 3, 0, 4}) : Order({0, 4, 1, 2, 3}));
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
  }
}

TYPED_TEST(CpuEngineQubitOrder, SettlingAppliesTheLayoutWithoutMovingASite) {
  using T = TypeParam;
  auto [engine, dense] = ScrambledState<T>(6, 8, 10);
  const Order layout = {4, 0, 5, 2, 1, 3};
  engine->QubitRemapVector = layout;
  const auto before = engine->State();
  engine->SettleQubitOrder();
  EXPECT_TRUE(engine->QubitRemapVector.empty());
  EXPECT_TRUE(SameTensors(engine->State(), before));
  const auto& state = engine->State();
  for (size_t p = 0; p < 6; ++p) EXPECT_EQ(state.QubitSequenceVector[state.QubitIndexVector[p]], p);
  dense.Relabel(layout);
  // Readouts take the chain as it is; the statevector restores the order itself.
  std::vector<double> probabilities;
  engine->GetProbabilities({5, 0, 3}, probabilities);
  const std::vector<double> expected = MarginalProbabilities(dense.amplitudes(), {5, 0, 3});
  ASSERT_EQ(probabilities.size(), expected.size());
  for (size_t x = 0; x < expected.size(); ++x) EXPECT_NEAR(probabilities[x], expected[x], kStateTolerance<T>) << x;
  EXPECT_TRUE(SameTensors(engine->State(), before));
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuEngineQubitOrder, ReorderArrangesTheListedPositions) {
  using T = TypeParam;
  struct Case {
    Order order;
    Order expected_index;
  };
  const Case cases[] = {
      {{3, 1, 4, 0, 2}, {3, 1, 4, 0, 2}},
      {{4, 2}, {4, 2, 0, 1, 3}},        // shorter: only the first positions are arranged
      {{2, 0, 2}, {0, 1, 2, 3, 4}},     // a repeated qubit moves up to its later place
  };
  for (const Case& c : cases) {
    auto [engine, dense] = Entangled<T>(5, 5);
    engine->ReorderQubits(c.order);
    EXPECT_EQ(engine->GetQubitIndexVector(), c.expected_index);
    for (size_t p = 0; p < 5; ++p) EXPECT_EQ(engine->GetQubitPosition(c.expected_index[p]), p);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
  }
}

TYPED_TEST(CpuEngineQubitOrder, LayoutsThatBreakTheMapsAreRefused) {
  using T = TypeParam;
  auto [engine, dense] = Entangled<T>(3, 6);
  const Order refusedRemaps[] = {{0, 0, 1}, {1, 2}, {3, 1, 0}};
  for (const Order& order : refusedRemaps) {
    try {
      engine->RemapQubits(order);
      ADD_FAILURE();
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "Invalid qubit layout.");
    }
    EXPECT_EQ(engine->GetQubitIndexVector(), (Order{0, 1, 2}));
    EXPECT_EQ(engine->State().QubitSequenceVector, (Order{0, 1, 2}));
  }
  // Remapping only some qubits is fine while the maps stay permutations.
  engine->RemapQubits({1, 0});
  EXPECT_EQ(engine->GetQubitIndexVector(), (Order{1, 0, 2}));

  EXPECT_THROW(engine->ReorderQubits({0, 3}), RunTimeError);
  EXPECT_THROW(engine->ReorderQubits({0, 1, 2, 0}), RunTimeError);
  EXPECT_THROW(engine->GetQubitPosition(3), RunTimeError);
}

}  // namespace
}  // namespace zentrix::testing
