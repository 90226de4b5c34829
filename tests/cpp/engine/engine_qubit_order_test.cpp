// Qubit positions in both engines: layouts, reordering, the return to the
// standard order, and readouts that leave the order as it is.
#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "both_engines.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Order = std::vector<size_t>;

template <class E>
class EngineQubitOrder : public ::testing::Test {};
TYPED_TEST_SUITE(EngineQubitOrder, BothEngines);

TYPED_TEST(EngineQubitOrder, RemapThenRestoreRelabelsTheQubits) {
  using Kind = Chain<TypeParam>;
  auto [engine, dense] = Entangled<TypeParam>(3, 1);
  engine->RemapQubits({1, 2, 0});
  EXPECT_EQ(engine->GetQubitIndexVector(), (Order{2, 0, 1}));
  EXPECT_EQ(Kind::Sequence(*engine), (Order{2, 0, 1}));
  engine->RestoreQubitOrder();
  EXPECT_EQ(engine->GetQubitIndexVector(), (Order{0, 1, 2}));
  EXPECT_EQ(Kind::Sequence(*engine), (Order{0, 1, 2}));
  // New qubit k is the one found at position layout[k]; the tensor from position 1 is now first.
  dense.Relabel({1, 2, 0});
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

TYPED_TEST(EngineQubitOrder, PendingLayoutIsAppliedOnceByTheNextRestore) {
  using Kind = Chain<TypeParam>;
  auto [engine, dense] = Entangled<TypeParam>(6, 2);
  const Order layout = {4, 0, 5, 2, 1, 3};
  engine->QubitRemapVector = layout;
  engine->RestoreQubitOrder();
  EXPECT_TRUE(engine->QubitRemapVector.empty());
  dense.Relabel(layout);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

TYPED_TEST(EngineQubitOrder, StandardOrderMakesNoExchange) {
  using Kind = Chain<TypeParam>;
  auto [engine, dense] = Entangled<TypeParam>(4, 4);
  const auto before = Kind::Stage(*engine);
  engine->RestoreQubitOrder();
  engine->RemapQubits({});
  engine->ReorderQubits(engine->GetQubitIndexVector());
  EXPECT_TRUE(SameTensors(Kind::Stage(*engine), before));

  auto single = Kind::Make(1);
  single->QubitRemapVector = {0};
  single->RestoreQubitOrder();
  EXPECT_TRUE(single->QubitRemapVector.empty());
  EXPECT_EQ(single->GetQubitIndexVector(), Order{0});
}

// Pairs (q, q + 3) of 6 qubits joined by controlled gates (a bond of 2 each) between
// random one-qubit gates: the moves leave each pair side by side, where the state fits
// under a cap of 2, while in the standard order all three pairs cross the middle bond.
template <class Engine>
std::pair<std::unique_ptr<Engine>, DenseState> CrossedPairs(unsigned seed) {
  std::mt19937_64 rng(seed);
  auto engine = Chain<Engine>::Make(6, 2);
  DenseState dense(6);
  auto rotateAll = [&] {
    for (size_t q = 0; q < 6; ++q) {
      const auto gate = RandomUnitary<2>(rng);
      ApplyOneQubit(*engine, gate, q);
      dense.Apply(gate, q);
    }
  };
  rotateAll();
  for (size_t q = 0; q < 3; ++q) {
    Eigen::Matrix4cd controlled = Eigen::Matrix4cd::Identity();
    controlled.bottomRightCorner<2, 2>() = RandomUnitary<2>(rng);
    ApplyTwoQubit(*engine, controlled, GateCu, q, q + 3);
    dense.Apply(controlled, q, q + 3);
  }
  rotateAll();
  return {std::move(engine), std::move(dense)};
}

TYPED_TEST(EngineQubitOrder, WholeRegisterReadoutsTakeTheChainInTheOrderItHolds) {
  using C = Chain<TypeParam>;
  const double tolerance = std::is_same_v<typename C::Real, double> ? 1e-12 : 1e-5;
  for (unsigned seed : {1u, 2u}) {
    auto [engine, dense] = CrossedPairs<TypeParam>(seed);
    const double discarded = engine->GetDiscardedWeight();
    ASSERT_LT(discarded, tolerance) << "the pairs fit under the cap as the chain holds them";
    const auto values = C::Values(*engine);
    const Amplitudes exact = dense.amplitudes();

    EXPECT_GT(Fidelity(engine->GetStatevector(), exact), 1 - tolerance) << seed;
    std::vector<double> probabilities;
    engine->GetProbabilities({0, 1, 2, 3, 4, 5}, probabilities);
    EXPECT_LT(MaxDistance(probabilities, MarginalProbabilities(exact, {0, 1, 2, 3, 4, 5})), tolerance);
    for (size_t q = 0; q < 6; ++q) {
      EXPECT_NEAR(engine->GetPauliExpectationValue({q}, "X").real(), PauliExpectation(exact, {q}, "X").real(),
                  10 * tolerance);
    }
    // Read, not rewritten: the chain and the weight its cuts dropped are as they were.
    EXPECT_EQ(C::Values(*engine), values);
    EXPECT_EQ(engine->GetDiscardedWeight(), discarded);

    // The standard order needs a bond of 8: a return to it cuts, which the readouts avoid.
    engine->RestoreQubitOrder();
    EXPECT_GT(engine->GetDiscardedWeight(), 1e-3);
  }
}

}  // namespace
}  // namespace zentrix::testing
