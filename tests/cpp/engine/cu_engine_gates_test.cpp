// Gates of the GPU engine on the host stand-in that only the device has to show
// (the cases both engines share are in engine_gates_test.cpp).
#include <gtest/gtest.h>

#include <random>

#include "cu_engine_test_support.hpp"
#include "gate_cases.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CuEngineGates : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuEngineGates, Precisions);

TYPED_TEST(CuEngineGates, AThousandRandomGatesLeaveTheRegistryWhereItWas) {
  using T = TypeParam;
  const auto start = host_leaf::LiveNow();
  {
    std::mt19937_64 rng(1000);
    auto engine = MakeCuEngine<T>(6);
    DenseState dense(6);
    std::uniform_int_distribution<size_t> pick(0, 5);
    for (int g = 0; g < 1000; ++g) {
      const size_t a = pick(rng);
      size_t b = pick(rng);
      while (b == a) b = pick(rng);
      const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, a, b);
      dense.Apply(gate, a, b);
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), 100 * kCuStateTolerance<T>);
  }
  EXPECT_EQ(host_leaf::LiveNow(), start) << host_leaf::Describe(host_leaf::LiveNow());
}

}  // namespace
}  // namespace zentrix::testing
