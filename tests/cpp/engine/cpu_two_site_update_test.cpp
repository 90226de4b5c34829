// Two-site updates on the engine's chain: exchanges, re-splits, the cap, and
// the hand-over of large decompositions to the GPU (the host leaf's solver).
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "cuda/device_leaf.hpp"
#include "engine_test_support.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuTwoSiteUpdate : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuTwoSiteUpdate, Precisions);

// Deep random circuits drop singular values below the retention threshold;
// what they lose stays far below this.
constexpr double kInfidelityBound = 1e-4;

// Random two-qubit gates on neighbours, layer after layer.
template <class T>
void Brickwork(CpuCoreEngine<T>& engine, DenseState* dense, size_t qubits, int layers, std::mt19937_64& rng) {
  for (int layer = 0; layer < layers; ++layer) {
    for (size_t q = layer % 2; q + 1 < qubits; q += 2) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(engine, gate, GateCu, q, q + 1);
      if (dense) dense->Apply(gate, q, q + 1);
    }
  }
}

TYPED_TEST(CpuTwoSiteUpdate, ZeroStateSitesSurviveBothUpdates) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(2);
  engine->BringTogetherAndSwap(0, 1);
  engine->RecanonicalizePair(1, 0);
  const auto& state = engine->State();
  ASSERT_EQ(state.bonds[0].size(), 1u);
  EXPECT_NEAR(state.bonds[0][0], 1.0, 1e-6);
  // Up to one phase shared by the two sites.
  const std::complex<T> a = state.tensors[0].components[0](0, 0);
  const std::complex<T> b = state.tensors[1].components[0](0, 0);
  EXPECT_NEAR(std::abs(std::complex<double>(a * b) - 1.0), 0.0, 1e-6);
  EXPECT_EQ(state.tensors[0].components[1](0, 0), std::complex<T>(0));
  EXPECT_EQ(state.tensors[1].components[1](0, 0), std::complex<T>(0));
}

TYPED_TEST(CpuTwoSiteUpdate, ExchangesAreRecordedOnlyForTheMovesThere) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  auto engine = MakeEngine<T>(5);
  Brickwork(*engine, nullptr, 5, 3, rng);
  auto reversed = std::make_unique<CpuCoreEngine<T>>(*engine);
  reversed->InitializeState(64, false, false, 0.0);
  std::mt19937_64 same(1);
  Brickwork(*reversed, nullptr, 5, 3, same);

  engine->BringTogetherAndSwap(2, 3);
  reversed->BringTogetherAndSwap(3, 2);
  for (size_t p = 0; p < 5; ++p) EXPECT_EQ(engine->State().tensors[p].components, reversed->State().tensors[p].components);
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3, 4}));

  // (1, 4): the site at 4 moves to 2 by two recorded exchanges, then 1 and 2 trade places unrecorded.
  engine->BringTogetherAndSwap(1, 4);
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 4, 2, 3}));
}

TYPED_TEST(CpuTwoSiteUpdate, ResplitsKeepTheState) {
  using T = TypeParam;
  std::mt19937_64 rng(2);
  auto engine = MakeEngine<T>(6);
  DenseState dense(6);
  Brickwork(*engine, &dense, 6, 5, rng);
  const auto before = engine->State();
  // start = last with sequential measurement: nothing at all.
  engine->SetSequentialMeasureFlag(true);
  engine->CanonicalizeRange(5, 5);
  for (size_t p = 0; p < 6; ++p) EXPECT_EQ(engine->State().tensors[p].components, before.tensors[p].components);
  engine->SetSequentialMeasureFlag(false);
  engine->CanonicalizeRange(2, 5);
  engine->CanonicalizeRange(3, 3);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuTwoSiteUpdate, CapBoundsEveryBondAndKeepsTheNorm) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  auto engine = MakeEngine<T>(8, 3);
  Brickwork(*engine, nullptr, 8, 8, rng);
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 7, 0);
  for (const auto& bond : engine->State().bonds) {
    EXPECT_LE(bond.size(), 3u);
    double sum = 0;
    for (T s : bond) sum += double(s) * double(s);
    EXPECT_NEAR(sum, 1.0, 1e-5);
  }
  double norm = 0;
  for (const auto& a : engine->GetStatevector()) norm += std::norm(a);
  EXPECT_NEAR(norm, 1.0, 1e-4);
}

size_t SolverCalls() {
  return host_leaf::CallCount(host_leaf::Call::SolverGesvd) + host_leaf::CallCount(host_leaf::Call::SolverGesvdj);
}

size_t ContextsMade() { return host_leaf::CallCount(host_leaf::Call::SolverCreate); }

TYPED_TEST(CpuTwoSiteUpdate, LargePairsGoToTheGpuOnlyOffCedar) {
  using T = TypeParam;
  constexpr size_t kQubits = 12;  // the middle pairs reach 64 x 64
  std::mt19937_64 rng(4);
  const size_t contexts = ContextsMade();
  const size_t calls = SolverCalls();
  CpuCoreEngine<T> maple(kQubits, 0, 0.0, EngineRunSettings("maple_zentrix"));
  maple.InitializeState(64, false, false, 0.0);
  DenseState dense(kQubits);
  Brickwork(maple, &dense, kQubits, 3, rng);
  EXPECT_EQ(ContextsMade(), contexts);  // small pairs: no context, no device memory
  EXPECT_EQ(SolverCalls(), calls);
  EXPECT_NE(maple.GetMemoryUsageText().find(" GPU:0 "), std::string::npos);
  Brickwork(maple, &dense, kQubits, 11, rng);
  EXPECT_EQ(ContextsMade(), contexts + 1);
  EXPECT_GT(SolverCalls(), calls);
  EXPECT_EQ(host_leaf::TakeFaults(), std::vector<std::string>{});
  EXPECT_EQ(maple.GetMemoryUsageText().find(" GPU:0 "), std::string::npos);
  EXPECT_GT(Fidelity(maple.GetStatevector(), dense.amplitudes()), 1 - kInfidelityBound);

  // The all-CPU backend never makes a context, and larger pairs use divide and conquer.
  constexpr size_t kCedarQubits = 14;
  const size_t beforeCedar = ContextsMade();
  const size_t callsBeforeCedar = SolverCalls();
  CpuCoreEngine<T> cedar(kCedarQubits, 0, 0.0, EngineRunSettings("cedar_zentrix", false));
  cedar.InitializeState(128, false, false, 0.0);
  DenseState cedarDense(kCedarQubits);
  Brickwork(cedar, &cedarDense, kCedarQubits, 14, rng);
  EXPECT_EQ(ContextsMade(), beforeCedar);
  EXPECT_EQ(SolverCalls(), callsBeforeCedar);
  EXPECT_GT(Fidelity(cedar.GetStatevector(), cedarDense.amplitudes()), 1 - kInfidelityBound);

  // A context that cannot be made fails the split with its own text, with no CPU fall-back.
  CpuCoreEngine<T> unserved(kQubits, 0, 0.0, EngineRunSettings("birch_zentrix"));
  unserved.InitializeState(64, false, false, 0.0);
  Brickwork(unserved, nullptr, kQubits, 3, rng);
  host_leaf::FailCall(host_leaf::Call::Malloc, 1, kDeviceErrorMemoryAllocation);
  const size_t callsBeforeFailure = SolverCalls();
  try {
    Brickwork(unserved, nullptr, kQubits, 11, rng);
    ADD_FAILURE() << "the split did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Could not allocate memory for device information.");
  }
  host_leaf::ClearInjections();
  EXPECT_EQ(SolverCalls(), callsBeforeFailure);
}

// The split's pairs pass through the GPU on maple and agree with the dense reference.
TYPED_TEST(CpuTwoSiteUpdate, GpuSplitsFollowTheDenseReference) {
  using T = TypeParam;
  for (size_t qubits : {12u, 13u, 14u}) {
    SCOPED_TRACE(qubits);
    std::mt19937_64 rng(10 + qubits);
    CpuCoreEngine<T> engine(qubits, 0, 0.0, EngineRunSettings("maple_zentrix"));
    engine.InitializeState(1024, false, false, 0.0);  // a cap that truncates nothing
    DenseState dense(qubits);
    const size_t calls = SolverCalls();
    Brickwork(engine, &dense, qubits, static_cast<int>(qubits), rng);
    EXPECT_GT(SolverCalls(), calls);
    EXPECT_GT(Fidelity(engine.GetStatevector(), dense.amplitudes()), 1 - kInfidelityBound);
  }
}

// With two devices and gpu_device 1, the context and every decomposition land
// on device 1, also from another thread, and each thread keeps its device.
TYPED_TEST(CpuTwoSiteUpdate, SplitsRunOnTheRunsDevice) {
  using T = TypeParam;
  host_leaf::ConfigureDevices({host_leaf::HostDevice{"first"}, host_leaf::HostDevice{"second"}});
  RunSettings settings = EngineRunSettings("maple_zentrix");
  settings.gpu_device = 1;
  {
    std::mt19937_64 rng(21);
    CpuCoreEngine<T> engine(12, 0, 0.0, settings);
    engine.InitializeState(64, false, false, 0.0);
    Brickwork(engine, nullptr, 12, 12, rng);
    EXPECT_EQ(host_leaf::LastGesvdDevice(), 1);
    int current = -1;
    ASSERT_TRUE(leaf::GetDevice(&current).Ok());
    EXPECT_EQ(current, 0);
    std::thread worker([&] {
      std::mt19937_64 workerRng(22);
      const size_t calls = SolverCalls();
      Brickwork(engine, nullptr, 12, 4, workerRng);
      EXPECT_GT(SolverCalls(), calls);
      EXPECT_EQ(host_leaf::LastGesvdDevice(), 1);
      int workerDevice = -1;
      EXPECT_TRUE(leaf::GetDevice(&workerDevice).Ok());
      EXPECT_EQ(workerDevice, 0);
    });
    worker.join();
  }
  EXPECT_EQ(host_leaf::TakeFaults(), std::vector<std::string>{});
  host_leaf::ConfigureDevices(host_leaf::DefaultDevices());
}

}  // namespace
}  // namespace zentrix::testing
