// Construction, state set-up, memory figures and description of the CPU engine.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <random>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuEngineState : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineState, Precisions);

TYPED_TEST(CpuEngineState, FreshEngineHoldsNothingAndNeedsNoGpu) {
  using T = TypeParam;
  // The default GPU factory throws: construction and CPU runs never reach it.
  CpuCoreEngine<T> engine(3, 2, 0.0, EngineRunSettings("maple_zentrix"));
  EXPECT_EQ(engine.GetEngineName(), "CpuCoreEngine");
  EXPECT_TRUE(engine.QubitRemapVector.empty());
  EXPECT_EQ(engine.shotNumber, 0u);
  EXPECT_EQ(engine.shotBase, 0u);
  EXPECT_TRUE(engine.guideStrings.empty());
  EXPECT_FALSE(engine.HasBackup());
  EXPECT_EQ(engine.GetNumQubits(), 3u);
  EXPECT_EQ(engine.GetNumClbits(), 2u);
  // No cap was given here, yet the engine reports 64 as its maximum bond dimension.
  EXPECT_EQ(engine.MaxBondDimension(), 64u);
  EXPECT_TRUE(engine.State().tensors.empty());
  EXPECT_EQ(engine.GetMemoryUsage(), 0u);
  // With no tensors, every part of the report is zero.
  EXPECT_EQ(engine.GetMemoryUsageText(), "Core:0 Backup:0 GPU:0 Total:0 MB");
  // The reserved hooks are expected to run on an empty engine and still leave it with no tensors.
  engine.ReservedHookA("Initialized");
  engine.ReservedHookB();
  engine.ReservedHookC();
  EXPECT_TRUE(engine.State().tensors.empty());
}

TYPED_TEST(CpuEngineState, InitializedZeroStateAndItsMemory) {
  using T = TypeParam;
  const size_t n = 10;
  // The second argument becomes both the engine cap and each site's cap, as the loop below checks.
  auto engine = MakeEngine<T>(n, 48);
  EXPECT_EQ(engine->MaxBondDimension(), 48u);
  const auto& state = engine->State();
  ASSERT_EQ(state.tensors.size(), n);
  ASSERT_EQ(state.bonds.size(), n);
  for (size_t p = 0; p < n; ++p) {
    EXPECT_EQ(state.tensors[p].components[0](0, 0), std::complex<T>(1));
    EXPECT_EQ(state.tensors[p].components[1](0, 0), std::complex<T>(0));
    EXPECT_EQ(state.tensors[p].maxBondDimension, 48u);
    // Each site is expected to carry fixed thread counts of 4 and 8, whatever the qubit count.
    EXPECT_EQ(state.tensors[p].threadCountA, 4u);
    EXPECT_EQ(state.tensors[p].threadCountB, 8u);
    // A product state has bonds of dimension one, each holding the single value 1.
    EXPECT_EQ(state.bonds[p], BondValues<T>{T(1)});
    EXPECT_EQ(state.QubitIndexVector[p], p);
    EXPECT_EQ(state.QubitSequenceVector[p], p);
  }
  // Per qubit: two components, one bond value, two index entries (and one auxiliary bond value).
  const size_t perQubit = 2 * sizeof(std::complex<T>) + sizeof(T) + 2 * sizeof(size_t);
  // For double, perQubit is 2*16 + 8 + 2*8 = 56 bytes, so 10 qubits report 560. The text below
  // adds one more sizeof(T) per qubit, which gives "Core:640".
  EXPECT_EQ(engine->GetMemoryUsage(), n * perQubit);
  EXPECT_EQ(engine->GetMemoryUsageText(), "Core:" + std::to_string(n * (perQubit + sizeof(T))) +
                                              " Backup:0 GPU:0 Total:0 MB");
  // The expected |0...0> vector has 1024 entries, with amplitude 1 at index 0.
  std::vector<std::complex<double>> zero(size_t{1} << n);
  zero[0] = 1;
  EXPECT_EQ(engine->GetStatevector(), zero);
}

// The report is kept up to date instead of recounted: after every kind of change it
// must equal a walk over the whole state.
TYPED_TEST(CpuEngineState, MemoryReportFollowsEveryChangeOfShape) {
  using T = TypeParam;
  const size_t n = 6;
  // This uses a cap of 4, so the two-qubit steps below can truncate bonds and change their sizes.
  auto [engine, dense] = ScrambledState<T>(n, 5, 3, 4);
  std::mt19937_64 rng(9);
  // Each step changes the state's shape in a different way: gates on distant and near qubits, a
  // backup taken and restored, measurement, reset, order restoration, a new state vector, a new
  // zero state, and release.
  const std::function<void()> steps[] = {
      [&] { ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 5); },
      [&] { ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 2, 3); },
      [&] { engine->CreateBackup(); },
      [&] { engine->Measurequbits({1, 4}, {0, 1}); },
      [&] { engine->ResetQubit(engine->GetQubitPosition(2)); },
      [&] { engine->RestoreBackup(); },
      [&] { engine->RestoreQubitOrder(); },
      [&] { engine->SetStatevector(n, std::vector<std::complex<double>>(size_t{1} << n, 0.125)); },
      [&] { engine->ResetToZeroState(4); },
      [&] { engine->ReleaseTensors(); },
  };
  // Two classical bits are needed, because the measurement step writes to bits 0 and 1.
  engine->SetNumClbits(2);
  for (size_t k = 0; k < std::size(steps); ++k) {
    // The step index is printed on a mismatch, so a failure names the change that broke the count.
    EXPECT_EQ(engine->GetMemoryUsage(), engine->State().CountMemoryBytes()) << "before step " << k;
    steps[k]();
    EXPECT_EQ(engine->GetMemoryUsage(), engine->State().CountMemoryBytes()) << "after step " << k;
  }
}

TYPED_TEST(CpuEngineState, GlobalPhaseSitsOnTheFirstPosition) {
  using T = TypeParam;
  struct Case {
    double phase;
    std::complex<double> expected;
  };
  // Phases of order 1e-16 and 1e-15 are expected to give exactly 1. Pi gives -1, and 0.3 gives
  // e^(0.3i).
  const Case cases[] = {{1e-16, 1.0}, {-1e-15, 1.0}, {std::numbers::pi, -1.0}, {0.3, std::polar(1.0, 0.3)}};
  for (const Case& c : cases) {
    CpuCoreEngine<T> engine(3, 0, 0.0, EngineRunSettings());
    engine.InitializeState(64, true, true, c.phase);
    const auto amplitudes = engine.GetStatevector();
    // Tiny phases are compared exactly, because e^(i 1e-16) would differ from 1 in the last bits.
    if (c.expected == 1.0) {
      EXPECT_EQ(amplitudes[0], std::complex<double>(1.0)) << c.phase;  // exactly, not e^(i 1e-16)
    } else {
      EXPECT_LT(std::abs(amplitudes[0] - c.expected), 1e-6) << c.phase;
    }
    // Only position 0 carries the phase: site 1 keeps exactly 1, and site 0's |1> component stays
    // exactly 0.
    EXPECT_EQ(engine.State().tensors[1].components[0](0, 0), std::complex<T>(1));
    EXPECT_EQ(engine.State().tensors[0].components[1](0, 0), std::complex<T>(0));
  }
}

TYPED_TEST(CpuEngineState, NoQubitsMeansNoTensors) {
  using T = TypeParam;
  // With zero qubits the state is the empty product. Its one amplitude is expected to be 1 even
  // though a phase of 1.0 is passed, as there is no site to carry it.
  CpuCoreEngine<T> engine(0, 1, 0.0, EngineRunSettings());
  engine.InitializeState(64, false, false, 1.0);
  EXPECT_TRUE(engine.State().tensors.empty());
  EXPECT_TRUE(engine.GetQubitIndexVector().empty());
  EXPECT_EQ(engine.GetStatevector(), std::vector<std::complex<double>>{1.0});
}

TYPED_TEST(CpuEngineState, ClassicalBitsFollowSetNumClbits) {
  using T = TypeParam;
  CpuCoreEngine<T> engine(1, 3, 0.0, EngineRunSettings());
  engine.SetNumClbits(5);
  EXPECT_EQ(engine.GetNumClbits(), 5u);
  engine.SetNumClbits(2);
  EXPECT_EQ(engine.GetNumClbits(), 2u);
}

TYPED_TEST(CpuEngineState, ResetToZeroStateKeepsTheEngineCap) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  auto engine = MakeEngine<T>(3, 64);
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 2, 0);
  engine->CreateBackup();
  // The new zero state uses 32 as the cap for each site. The engine cap stays 64, the qubit order
  // goes back to identity, and the backup survives.
  engine->ResetToZeroState(32);
  EXPECT_EQ(engine->MaxBondDimension(), 64u);
  for (const auto& site : engine->State().tensors) EXPECT_EQ(site.maxBondDimension, 32u);
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(engine->HasBackup());
  EXPECT_EQ(engine->GetStatevector()[0], std::complex<double>(1.0));
}

TYPED_TEST(CpuEngineState, ReleasedEngineRefusesWorkInsteadOfCrashing) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(3);
  engine->ReleaseTensors();
  EXPECT_TRUE(engine->State().tensors.empty());
  EXPECT_TRUE(engine->State().bonds.empty());
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
  // Only the two index vectors remain, each with 3 entries: 6 * sizeof(size_t).
  EXPECT_EQ(engine->GetMemoryUsage(), 6 * sizeof(size_t));
  // Gates and read-outs on a released engine throw instead of reading tensors that are gone.
  EXPECT_THROW(engine->ApplyX(0), RunTimeError);
  EXPECT_THROW(engine->ApplyCX(0, 1), RunTimeError);
  EXPECT_THROW(engine->GetStatevector(), RunTimeError);
}

TYPED_TEST(CpuEngineState, CopyTakesTheStateButNotTheBackup) {
  using T = TypeParam;
  std::mt19937_64 rng(2);
  auto engine = MakeEngine<T>(4, 16);
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 3);
  engine->CreateBackup();
  engine->guideStrings = {"0101"};
  // The copy must carry the state and the guide strings, but not the backup taken just before.
  CpuCoreEngine<T> copy(*engine);
  EXPECT_EQ(copy.GetStatevector(), engine->GetStatevector());
  EXPECT_FALSE(copy.HasBackup());
  EXPECT_EQ(copy.MaxBondDimension(), 64u);
  EXPECT_EQ(copy.guideStrings, engine->guideStrings);
  EXPECT_EQ(copy.GetNumQubits(), 4u);
}

TYPED_TEST(CpuEngineState, QubitMapsArePrintedOnlyInSynchronousNoisyRuns) {
  using T = TypeParam;
  // Printing is expected only when quiet is off and sync is on together.
  RunSettings noisy = EngineRunSettings();
  noisy.quiet = false;
  noisy.sync = true;
  CpuCoreEngine<T> engine(11, 0, 0.0, noisy);
  engine.InitializeState(64, false, false, 0.0);
  engine.QubitRemapVector = {1, 0};
  ::testing::internal::CaptureStdout();
  engine.PrintQubitMaps(">");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The three maps are printed back to back with no newline, after the given prefix. Each entry is
  // followed by a comma and padding.
  EXPECT_EQ(printed,
            ">Qubit Index:[0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  ]"
            "Qubit Sequence:[0,   1,   2,   3,   4,   5,   6,   7,   8,    9,   10,   ]"
            "Qubit Remap Vector:[1,   0,   ]");

  // These two combinations each switch printing off: quiet on, or sync off.
  for (auto [quiet, sync] : {std::pair{true, true}, std::pair{false, false}}) {
    RunSettings silent = noisy;
    silent.quiet = quiet;
    silent.sync = sync;
    CpuCoreEngine<T> other(2, 0, 0.0, silent);
    other.InitializeState(64, false, false, 0.0);
    ::testing::internal::CaptureStdout();
    other.PrintQubitMaps(">");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }
}

TYPED_TEST(CpuEngineState, SiteWeightsAreTheProbabilitiesOfZero) {
  using T = TypeParam;
  auto single = MakeEngine<T>(1);
  EXPECT_EQ(single->GetSiteProbabilityWeight(0), T(1));
  single->ApplyX(0);
  // After X the site holds |1>, so the weight for reading 0 drops to exactly 0.
  EXPECT_EQ(single->GetSiteProbabilityWeight(0), T(0));

  // In a state built by gates the weight is the probability of reading 0.
  std::mt19937_64 rng(3);
  auto engine = MakeEngine<T>(5);
  DenseState dense(5);
  // The pairs (1, 3) and (4, 0) are not neighbours, so qubits move along the chain. This is why
  // the weight is looked up at each qubit's current position.
  for (auto [a, b] : {std::pair<size_t, size_t>{0, 1}, {3, 4}, {1, 3}, {4, 0}, {2, 1}}) {
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, a, b);
    dense.Apply(gate, a, b);
  }
  for (size_t q = 0; q < 5; ++q) {
    double p0 = 0;
    // p0 sums |amplitude|^2 over all indices whose bit q is clear.
    for (size_t i = 0; i < dense.amplitudes().size(); ++i)
      if (!((i >> q) & 1u)) p0 += std::norm(dense.amplitudes()[i]);
    EXPECT_NEAR(engine->GetSiteProbabilityWeight(engine->GetQubitPosition(q)), p0, 1e-5) << q;
  }
}

TYPED_TEST(CpuEngineState, ContractRangeOnlyReadsTheEngine) {
  using T = TypeParam;
  std::mt19937_64 rng(4);
  auto engine = MakeEngine<T>(4);
  DenseState dense(4);
  for (auto [a, b] : {std::pair<size_t, size_t>{0, 1}, {1, 2}, {2, 3}, {0, 2}}) {
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, a, b);
    dense.Apply(gate, a, b);
  }
  // Restoring the order makes positions equal qubit labels, so the ranges below refer to labels 1
  // and 2.
  engine->RestoreQubitOrder();
  const auto before = engine->State().tensors;
  // Two positions give 2^2 = 4 components, and the listed order must not change them.
  const auto ascending = engine->ContractRange({1, 2});
  const auto unordered = engine->ContractRange({2, 1});
  ASSERT_EQ(ascending.components.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(unordered.components[k], ascending.components[k]);
  // Contracting must leave the stored tensors exactly as they were.
  for (size_t p = 0; p < 4; ++p) EXPECT_EQ(engine->State().tensors[p].components[0], before[p].components[0]);
  // The whole chain: component j (position 0 most significant) is amplitude bit-reverse(j).
  const auto whole = engine->ContractRange({0, 1, 2, 3});
  for (size_t j = 0; j < 16; ++j) {
    // Reverses the four bits of j, because the contraction puts position 0 in the most significant
    // bit while the dense index puts qubit 0 in the least. For example, j = 1 (0001) maps to i =
    // 8, and j = 6 (0110) maps to i = 6.
    const size_t i = ((j & 1) << 3) | ((j & 2) << 1) | ((j & 4) >> 1) | ((j & 8) >> 3);
    const std::complex<T> value = whole.components[j](0, 0);
    EXPECT_LT(std::abs(std::complex<double>(value) - dense.amplitudes()[i]), 1e-5);
  }
}

}  // namespace
}  // namespace zentrix::testing
