// Qubit positions in both engines: layouts, reordering and the return to the
// standard order.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zentrix::testing
