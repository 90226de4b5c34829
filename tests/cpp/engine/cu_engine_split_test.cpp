// The GPU engine's two-site update when a device call fails: the chain is left
// exactly as it was, and a decomposition that fails is made by another one.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cu_engine_test_support.hpp"
#include "gate_cases.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using host_leaf::Call;

// Injected failures are cleared after every test, so a failure left armed cannot make a later test
// fail.
template <class T>
class CuEngineSplit : public ::testing::Test {
 protected:
  void TearDown() override { host_leaf::ClearInjections(); }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuEngineSplit, Precisions);

// What the chain holds, read without changing it: every slice and bond as host values.
template <class T>
std::vector<std::complex<double>> ChainContents(const CuCoreEngine<T>& engine) {
  // Each slice is written as a (rows, cols) marker followed by its values widened to double. Each
  // bond is written as a (size, -1) marker followed by its values as real parts. This makes a
  // change of shape show even when the values happen to line up.
  std::vector<std::complex<double>> contents;
  for (const auto& site : engine.GetSites()) {
    for (const auto& slice : site->Slices) {
      std::vector<std::complex<T>> host(slice->GetRows() * slice->GetCols());
      // An empty slice skips the device copy and leaves only its marker.
      if (!host.empty()) {
        EXPECT_TRUE(leaf::Memcpy(host.data(), slice->GetData(), host.size() * sizeof(std::complex<T>),
                                 CopyKind::DeviceToHost)
                        .Ok());
      }
      contents.emplace_back(double(slice->GetRows()), double(slice->GetCols()));
      for (const auto& value : host) contents.emplace_back(value);
    }
  }
  for (const auto& bond : engine.GetBonds()) {
    std::vector<T> host(bond->GetSize());
    if (!host.empty()) {
      EXPECT_TRUE(leaf::Memcpy(host.data(), bond->GetData(), host.size() * sizeof(T), CopyKind::DeviceToHost).Ok());
    }
    contents.emplace_back(double(host.size()), -1.0);
    for (T value : host) contents.emplace_back(value, 0.0);
  }
  return contents;
}

// Every kind of leaf call whose failure is injected below, one kind and one call at a time.
constexpr Call kFailingCalls[] = {Call::Malloc,         Call::Memcpy,          Call::MemcpyAsync,
                                  Call::Memcpy2DAsync,  Call::Memset,          Call::Launch,
                                  Call::DeviceSynchronize, Call::StreamSynchronize, Call::BlasGemmBatched,
                                  Call::SolverGesvdj,   Call::SolverGesvd,     Call::SolverCreateGesvdjInfo};

TYPED_TEST(CuEngineSplit, AFailureAtAnyStepOfATwoSiteUpdateLeavesTheChainUnchanged) {
  using T = TypeParam;
  std::mt19937_64 rng(55);
  auto engine = MakeCuEngine<T>(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 3);
  const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
  DenseState after = dense;
  after.Apply(gate, 1, 2);  // the middle pair: both outer bonds take part

  // How many calls of each kind one update makes, on a copy of the engine.
  std::vector<size_t> made;
  {
    // The count is taken on a copy, so the engine keeps the scrambled state that each failing
    // attempt starts from.
    CuCoreEngine<T> probe(*engine);
    std::vector<size_t> before;
    for (Call kind : kFailingCalls) before.push_back(host_leaf::CallCount(kind));
    ApplyTwoQubit(probe, gate, GateCu, 1, 2);
    // The difference of the global counters gives the calls of each kind that this one update
    // makes; each of them is failed in turn below.
    for (size_t i = 0; i < std::size(kFailingCalls); ++i) made.push_back(host_leaf::CallCount(kFailingCalls[i]) - before[i]);
  }
  const auto contents = ChainContents(*engine);
  const auto live = host_leaf::LiveNow();
  size_t thrown = 0;
  for (size_t i = 0; i < std::size(kFailingCalls); ++i) {
    for (size_t nth = 1; nth <= made[i]; ++nth) {
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kFailingCalls[i])) + ", failure " +
                   std::to_string(nth) + " of " + std::to_string(made[i]));
      // A fresh copy per attempt means each attempt starts from the same chain, and the engine's
      // recorded contents stay the reference.
      CuCoreEngine<T> copy(*engine);
      host_leaf::FailCall(kFailingCalls[i], nth, host_leaf::kErrorInvalidValue);
      bool failed = false;
      try {
        ApplyTwoQubit(copy, gate, GateCu, 1, 2);
      } catch (const std::exception&) {
        failed = true;
      }
      // Cleared before ChainContents, so no injection is armed while the copy is read back.
      host_leaf::ClearInjections();
      // An exception must leave the copy exactly as the engine was. An update that finished must
      // match the dense state after the gate.
      if (failed) {
        ++thrown;
        EXPECT_EQ(ChainContents(copy), contents);
      } else {
        // A decomposition that failed was made by another one.
        EXPECT_LT(MaxDistance(copy.GetStatevector(), after.amplitudes()), kCuStateTolerance<T>);
      }
    }
  }
  // More than ten of the injected failures must end in an exception, so recovery alone cannot pass
  // the test.
  EXPECT_GT(thrown, 10u);
  EXPECT_EQ(host_leaf::LiveNow(), live) << host_leaf::Describe(host_leaf::LiveNow());
  EXPECT_TRUE(host_leaf::TakeFaults().empty());
}

TYPED_TEST(CuEngineSplit, ADecompositionThatFailsIsMadeByTheOtherMethodThenByTheCpu) {
  using T = TypeParam;
  struct Case {
    const char* name;
    Call failing;  // fails once; Call::kCount: no failure
  };
  // The "none" case checks that no fallback is counted when nothing fails.
  const Case cases[] = {{"none", Call::kCount}, {"Jacobi", Call::SolverGesvdj}, {"QR-based", Call::SolverGesvd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 rng(56);
    auto engine = MakeCuEngine<T>(4);
    DenseState dense(4);
    // Taken before the failure is armed, so a later count above it shows that the failing call was
    // actually made.
    const size_t calls = c.failing == Call::kCount ? 0 : host_leaf::CallCount(c.failing);
    // Armed before the scramble, so the first call of that kind fails with status 7, whichever
    // gate makes it.
    if (c.failing != Call::kCount) host_leaf::FailCall(c.failing, 1, 7);
    Scramble(*engine, dense, rng, 4);
    const Eigen::Matrix4cd distant = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, distant, GateCu, 0, 3);
    dense.Apply(distant, 0, 3);
    host_leaf::ClearInjections();
    // A fallback is expected only when that solver call was reached, and then exactly one is
    // counted.
    const bool reached = c.failing != Call::kCount && host_leaf::CallCount(c.failing) > calls;
    EXPECT_EQ(engine->GetSplitFallbacks(), reached ? 1u : 0u);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kCuStateTolerance<T>);
  }
}

TYPED_TEST(CuEngineSplit, ASplitMadeByTheCpuMatchesTheDenseReference) {
  using T = TypeParam;
  std::mt19937_64 rng(57);
  auto engine = MakeCuEngine<T>(5);
  DenseState dense(5);
  host_leaf::SetSolverStatusWord(2);  // no cuSOLVER decomposition succeeds
  Scramble(*engine, dense, rng, 3);
  host_leaf::ClearInjections();
  // With every solver failing, the scramble's splits went to the CPU, and the fallback count must
  // show at least one.
  EXPECT_GT(engine->GetSplitFallbacks(), 0u);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kCuStateTolerance<T>);
}

}  // namespace
}  // namespace zentrix::testing
