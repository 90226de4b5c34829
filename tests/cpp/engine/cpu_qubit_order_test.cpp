// Where the CPU engine moves qubits: the distant gate's move that keeps met qubits
// together, a layout settled without moving a site, and the reordering of listed
// positions (the order cases both engines share are in engine_qubit_order_test.cpp).
#include <gtest/gtest.h>

#include <random>

#include "both_engines.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Order = std::vector<size_t>;

template <class T>
class CpuEngineQubitOrder : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineQubitOrder, Precisions);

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

TYPED_TEST(CpuEngineQubitOrder, RestoreEndsWithBothMapsStandard) {
  using Kind = Chain<CpuCoreEngine<TypeParam>>;
  // Position k holds qubit L[k]; the layout L then sorts the index vector
  // without any exchange, which alone would leave the sequence vector stale.
  auto [engine, dense] = Entangled<CpuCoreEngine<TypeParam>>(3, 3);
  const Order layout = {1, 2, 0};
  engine->ReorderQubits(layout);
  EXPECT_EQ(engine->GetQubitIndexVector(), layout);
  EXPECT_EQ(Kind::Sequence(*engine), (Order{2, 0, 1}));
  const auto before = Kind::Stage(*engine);
  engine->QubitRemapVector = layout;
  engine->RestoreQubitOrder();
  EXPECT_TRUE(SameTensors(Kind::Stage(*engine), before));
  EXPECT_EQ(engine->GetQubitIndexVector(), (Order{0, 1, 2}));
  EXPECT_EQ(Kind::Sequence(*engine), (Order{0, 1, 2}));
}

TYPED_TEST(CpuEngineQubitOrder, ReorderArrangesTheListedPositions) {
  using Kind = Chain<CpuCoreEngine<TypeParam>>;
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
    auto [engine, dense] = Entangled<CpuCoreEngine<TypeParam>>(5, 5);
    engine->ReorderQubits(c.order);
    EXPECT_EQ(engine->GetQubitIndexVector(), c.expected_index);
    for (size_t p = 0; p < 5; ++p) EXPECT_EQ(engine->GetQubitPosition(c.expected_index[p]), p);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
  }
}

TYPED_TEST(CpuEngineQubitOrder, LayoutsThatBreakTheMapsAreRefused) {
  using Kind = Chain<CpuCoreEngine<TypeParam>>;
  auto [engine, dense] = Entangled<CpuCoreEngine<TypeParam>>(3, 6);
  const Order refusedRemaps[] = {{0, 0, 1}, {1, 2}, {3, 1, 0}};
  for (const Order& order : refusedRemaps) {
    try {
      engine->RemapQubits(order);
      ADD_FAILURE();
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "Invalid qubit layout.");
    }
    EXPECT_EQ(engine->GetQubitIndexVector(), (Order{0, 1, 2}));
    EXPECT_EQ(Kind::Sequence(*engine), (Order{0, 1, 2}));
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
