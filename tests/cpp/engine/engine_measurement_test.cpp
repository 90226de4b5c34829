// Measurement, reset and the classical bits of both engines: guided outcomes, the
// statistics and collapse of random ones against a dense reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "both_engines.hpp"
#include "cuda/cuda_test_support.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"
#include "under_sanitizers.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class E>
class EngineMeasurement : public ::testing::Test {
 protected:
  // Also built on the real leaf, where a machine without a device skips the GPU engine.
  void SetUp() override {
    if (Chain<E>::kOnDevice && !cuda_test::DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
TYPED_TEST_SUITE(EngineMeasurement, BothEngines);

template <class E>
RunSettings GuidedSettings() {
  RunSettings settings = Chain<E>::kOnDevice ? CuEngineRunSettings() : EngineRunSettings();
  settings.guide_enabled = true;
  return settings;
}

template <class E>
auto MakeWithClbits(size_t qubits, size_t clbits, bool guided = false) {
  auto engine = guided ? Chain<E>::Make(qubits, 64, GuidedSettings<E>()) : Chain<E>::Make(qubits);
  engine->SetNumClbits(clbits);
  return engine;
}

Eigen::Matrix2cd Ry(double angle) {
  Eigen::Matrix2cd m;
  m << std::cos(angle / 2), -std::sin(angle / 2), std::sin(angle / 2), std::cos(angle / 2);
  return m;
}

// sqrt(X): amplitudes (1 + i)/2 and (1 - i)/2, so p0 = 0.5 exactly in both precisions.
Eigen::Matrix2cd SqrtX() {
  Eigen::Matrix2cd sx;
  sx << std::complex<double>(0.5, 0.5), std::complex<double>(0.5, -0.5), std::complex<double>(0.5, -0.5),
      std::complex<double>(0.5, 0.5);
  return sx;
}

// The dense state with qubit q projected on outcome and renormalised.
Amplitudes Collapse(const Amplitudes& psi, size_t qubit, int outcome) {
  Amplitudes out(psi.size());
  double norm = 0;
  for (size_t i = 0; i < psi.size(); ++i) {
    if (static_cast<int>((i >> qubit) & 1u) == outcome) {
      out[i] = psi[i];
      norm += std::norm(psi[i]);
    }
  }
  for (auto& a : out) a /= std::sqrt(norm);
  return out;
}

TYPED_TEST(EngineMeasurement, BasisStatesGiveTheirValue) {
  using Kind = Chain<TypeParam>;
  for (int shot = 0; shot < 20; ++shot) {
    auto engine = MakeWithClbits<TypeParam>(2, 2);
    engine->ApplyX(1);
    engine->Measurequbits({0, 1}, {0, 1});
    EXPECT_EQ(engine->GetClbitsText(), "10");
    // A site measured in its own basis state keeps its value.
    EXPECT_NEAR(std::abs(engine->GetStatevector()[2]), 1.0, Kind::kTolerance);
  }
}

TYPED_TEST(EngineMeasurement, TheQubitsOfABellPairAgreeAndSplitEvenly) {
  auto engine = MakeWithClbits<TypeParam>(2, 2);
  engine->ApplyH(0);
  engine->ApplyCX(0, 1);
  engine->CreateBackup();
  const int shots = 2000;
  int ones = 0;
  for (int shot = 0; shot < shots; ++shot) {
    engine->RestoreBackup();
    engine->Measurequbits({0, 1}, {0, 1});
    const std::string bits = engine->GetClbitsText();
    ASSERT_TRUE(bits == "00" || bits == "11") << bits;
    ones += bits == "11";
  }
  EXPECT_NEAR(ones, shots / 2, 5 * std::sqrt(shots * 0.25));
}

TYPED_TEST(EngineMeasurement, GuideDecidesOutcomesWithoutRescaling) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  auto engine = MakeWithClbits<TypeParam>(2, 2, true);
  engine->guideStrings = {"10"};  // last character: position 0
  engine->ApplyH(0);
  engine->ApplyH(1);
  engine->Measurequbits({0, 1}, {0, 1});
  EXPECT_EQ(engine->GetClbitsText(), "10");
  const T half = static_cast<T>(std::sqrt(0.5));
  const auto sites = Kind::Stage(*engine).tensors;
  EXPECT_NEAR(std::abs(sites[0].components[0](0, 0)), half, 1e-6);
  EXPECT_EQ(sites[0].components[1](0, 0), std::complex<T>(0));
  EXPECT_EQ(sites[1].components[0](0, 0), std::complex<T>(0));
  EXPECT_NEAR(std::abs(sites[1].components[1](0, 0)), half, 1e-6);
}

// A guide string read from its end: its characters decide against the state; positions
// without one take the more probable outcome, a tie 1, and are rescaled to unit weight.
TYPED_TEST(EngineMeasurement, GuideStringsDecideOutcomesAndShortOnesTakeTheMoreProbable) {
  using Kind = Chain<TypeParam>;
  struct Case {
    const char* guide;
    double p0_at_position1;
    double p0_at_position2;  // 0.5: sqrt(X), a tie
    const char* expected;
  };
  const Case cases[] = {{"01", 1.0, 0.8, "001"}, {"01", 1.0, 0.2, "101"}, {"1", 0.8, 0.5, "101"}};
  for (const Case& c : cases) {
    auto engine = MakeWithClbits<TypeParam>(3, 3, true);
    engine->guideStrings = {c.guide};
    ApplyOneQubit(*engine, Ry(2 * std::acos(std::sqrt(c.p0_at_position1))), 1);
    if (c.p0_at_position2 == 0.5) {
      ApplyOneQubit(*engine, SqrtX(), 2);
    } else {
      ApplyOneQubit(*engine, Ry(2 * std::acos(std::sqrt(c.p0_at_position2))), 2);
    }
    engine->Measurequbits({0, 1, 2}, {0, 1, 2});
    EXPECT_EQ(engine->GetClbitsText(), c.expected) << c.guide << " " << c.p0_at_position2;
    if (std::string(c.guide) == "1") {
      const auto sites = Kind::Stage(*engine).tensors;
      EXPECT_NEAR(std::norm(sites[1].components[0](0, 0)), 1.0, 1e-6);
      EXPECT_NEAR(std::norm(sites[2].components[1](0, 0)), 1.0, 1e-6);
    }
  }
  auto tie = MakeWithClbits<TypeParam>(1, 1, true);
  tie->guideStrings = {""};
  ApplyOneQubit(*tie, SqrtX(), 0);
  tie->Measurequbits({0}, {0});
  EXPECT_EQ(tie->GetClbitsText(), "1");
}

TYPED_TEST(EngineMeasurement, GuideAppliesOnlyToGuidedShotsOfAGuidedRun) {
  struct Case {
    bool guide_enabled;
    uint64_t shot_number;
    uint64_t shot_base;
    const char* expected;  // the state is |1>, the guide says 0
  };
  // Shot 7 of base 5 reads the guide's third string; 8 is past its end, 4 before its start.
  const Case cases[] = {{true, 7, 5, "0"}, {false, 5, 5, "1"}, {true, 8, 5, "1"}, {true, 4, 5, "1"}};
  for (const Case& c : cases) {
    auto engine = MakeWithClbits<TypeParam>(1, 1, c.guide_enabled);
    engine->guideStrings = {"1", "1", "0"};
    engine->shotNumber = c.shot_number;
    engine->shotBase = c.shot_base;
    engine->ApplyX(0);
    engine->Measurequbits({0}, {0});
    EXPECT_EQ(engine->GetClbitsText(), c.expected) << c.shot_number << " " << c.guide_enabled;
  }
  // A guide index at the number of strings: drawn at random.
  auto past = MakeWithClbits<TypeParam>(1, 1, true);
  past->guideStrings = {"0"};
  past->shotNumber = 6;
  past->shotBase = 5;
  past->ApplyX(0);
  past->Measurequbits({0}, {0});
  EXPECT_EQ(past->GetClbitsText(), "1");
}

TYPED_TEST(EngineMeasurement, OutcomesLandInTheListedClassicalBits) {
  auto engine = MakeWithClbits<TypeParam>(3, 8);
  engine->ApplyX(2);
  engine->Measurequbits({2, 0}, {5, 7});
  EXPECT_EQ(engine->GetClbit(5), 1);
  EXPECT_EQ(engine->GetClbit(7), 0);
  EXPECT_EQ(engine->GetClbitsText(), "00100000");
  EXPECT_EQ(engine->GetClassicalRegisterText(), "00100000");
  engine->InitializeState(64, false, false, 0.0);
  EXPECT_EQ(engine->GetClbitsText(), "00000000");
  // A qubit listed twice is measured once, into the bit of its first entry.
  engine->ApplyX(2);
  engine->Measurequbits({2, 0, 2}, {1, 3, 4});
  EXPECT_EQ(engine->GetClbitsText(), "00000010");
  engine->InitializeState(64, false, false, 0.0);

  // Bad lists are refused before anything is measured.
  engine->ApplyH(1);
  const std::pair<Qubits, Qubits> refused[] = {{{1}, {}}, {{1}, {8}}, {{1, 3}, {0, 1}}, {{3}, {0}}};
  for (const auto& [qubits, clbits] : refused) {
    EXPECT_THROW(engine->Measurequbits(qubits, clbits), RunTimeError);
  }
  EXPECT_NEAR(engine->GetStatevector()[2].real(), std::sqrt(0.5), 1e-6);
  EXPECT_EQ(cuda_test::ThrownText([&] { engine->GetClbit(8); }), "Invalid classical bit list.");
}

// Random outcomes follow the dense probabilities, and the state collapses onto
// the outcome: the rest of the chain is the projected, renormalised state.
TYPED_TEST(EngineMeasurement, RandomOutcomesFollowTheStateAndCollapseIt) {
  if (Chain<TypeParam>::kOnDevice && UnderSanitizers()) {
    GTEST_SKIP() << "thousands of shots on the host stand-in take minutes under the sanitizers and reach no code "
                    "the GPU engine's other tests there do not";
  }
  const size_t n = 4;
  auto [engine, dense] = Scrambled(Chain<TypeParam>::Make(n), n, 21, 8);
  engine->SetNumClbits(n);
  engine->RestoreQubitOrder();
  engine->CreateBackup();
  const std::vector<double> probabilities = MarginalProbabilities(dense.amplitudes(), {0, 1, 2, 3});
  const int shots = 4000;
  std::vector<int> counts(16, 0);
  for (int shot = 0; shot < shots; ++shot) {
    engine->RestoreBackup();
    engine->Measurequbits({3, 1, 0, 2}, {3, 1, 0, 2});
    ++counts[std::stoul(engine->GetClbitsText(), nullptr, 2)];
  }
  for (size_t x = 0; x < 16; ++x) {
    const double expected = shots * probabilities[x];
    EXPECT_LE(std::abs(counts[x] - expected), 5 * std::sqrt(expected * (1 - probabilities[x])) + 1) << x;
  }

  for (int shot = 0; shot < 20; ++shot) {
    engine->RestoreBackup();
    const size_t qubit = static_cast<size_t>(shot) % n;
    engine->Measurequbits({qubit}, {0});
    const int outcome = static_cast<int>(engine->GetClbit(0));
    EXPECT_LT(MaxDistance(engine->GetStatevector(), Collapse(dense.amplitudes(), qubit, outcome)), 1e-4);
  }
}

// The same after gates on distant pairs, each shot from a fresh chain.
TYPED_TEST(EngineMeasurement, RandomOutcomesCollapseTheStateAfterDistantGates) {
  std::mt19937_64 rng(41);
  for (int shot = 0; shot < 10; ++shot) {
    auto engine = MakeWithClbits<TypeParam>(4, 1);
    DenseState dense(4);
    for (auto [a, b] : {std::pair<size_t, size_t>{0, 3}, {1, 2}, {2, 0}, {3, 1}}) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, a, b);
      dense.Apply(gate, a, b);
    }
    engine->RestoreQubitOrder();
    const size_t qubit = static_cast<size_t>(shot) % 4;
    engine->Measurequbits({qubit}, {0});
    const int outcome = static_cast<int>(engine->GetClbit(0));
    EXPECT_LT(MaxDistance(engine->GetStatevector(), Collapse(dense.amplitudes(), qubit, outcome)), 1e-4) << qubit;
  }
}

TYPED_TEST(EngineMeasurement, SequentialMeasurementSweepsOnlyForward) {
  using Kind = Chain<TypeParam>;
  for (bool sequential : {false, true}) {
    auto [engine, dense] = Scrambled(Kind::Make(4), 4, 23, 8);
    engine->RestoreQubitOrder();
    engine->SetSequentialMeasureFlag(sequential);
    const auto before = Kind::Stage(*engine).tensors;
    const int outcome = engine->MeasureQubit(3, 3);
    // Measuring the last position: no pair to its right, and no sweep back when sequential.
    EXPECT_EQ(Kind::Stage(*engine).tensors[2].components == before[2].components, sequential);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), Collapse(dense.amplitudes(), 3, outcome)), 1e-4);
  }
}

TYPED_TEST(EngineMeasurement, ResetEndsInZeroAndKeepsTheClassicalBits) {
  using Kind = Chain<TypeParam>;
  auto [engine, dense] = Scrambled(Kind::Make(3), 3, 22, 6);
  engine->SetNumClbits(2);
  engine->ApplyX(0);  // position 0: whichever qubit sits there
  engine->Measurequbits({0, 1}, {1, 0});
  const std::string bits = engine->GetClbitsText();
  for (size_t qubit = 0; qubit < 3; ++qubit) {
    engine->RestoreQubitOrder();
    engine->ResetQubit(engine->GetQubitPosition(qubit));
    std::vector<double> probabilities;
    engine->GetProbabilities({qubit}, probabilities);
    EXPECT_NEAR(probabilities[0], 1.0, 1e-6) << qubit;
  }
  EXPECT_EQ(engine->GetClbitsText(), bits);

  // One qubit: collapse without any sweep.
  auto single = Kind::Make(1);
  single->ApplyX(0);
  single->ResetQubit(0);
  EXPECT_EQ(single->GetStatevector()[0], std::complex<double>(1.0));

  // A reset qubit beside one in superposition leaves that one as it was.
  auto pair = MakeWithClbits<TypeParam>(2, 1);
  pair->ApplyX(0);
  pair->ApplyH(1);
  pair->ResetQubit(0);
  const Amplitudes psi = pair->GetStatevector();
  EXPECT_NEAR(psi[0].real(), std::sqrt(0.5), Kind::kTolerance);
  EXPECT_NEAR(psi[2].real(), std::sqrt(0.5), Kind::kTolerance);
  EXPECT_NEAR(std::abs(psi[1]) + std::abs(psi[3]), 0.0, Kind::kTolerance);
  EXPECT_EQ(pair->GetClbitsText(), "0");
}

// Engines made together (as shot workers are) seed their generators apart: the
// same 48 fair draws of two such engines agree with chance 2^-48.
TYPED_TEST(EngineMeasurement, EnginesMadeTogetherDrawDifferentOutcomes) {
  constexpr size_t kQubits = 48;
  std::vector<size_t> all(kQubits);
  std::iota(all.begin(), all.end(), size_t{0});
  auto first = MakeWithClbits<TypeParam>(kQubits, kQubits);
  auto second = MakeWithClbits<TypeParam>(kQubits, kQubits);
  for (auto* engine : {first.get(), second.get()}) {
    for (size_t qubit = 0; qubit < kQubits; ++qubit) engine->ApplyH(qubit);
    engine->Measurequbits(all, all);
  }
  EXPECT_NE(first->GetClbitsText(), second->GetClbitsText());
}

// States without usable probabilities are refused: not finite (an entry that is not,
// or finite entries whose squares pass the largest double), or of norm zero (a zero
// matrix; what a guided outcome of no weight leaves).
TYPED_TEST(EngineMeasurement, StatesWithoutUsableProbabilitiesAreRefused) {
  const Eigen::Matrix2cd huge = Eigen::Vector2cd(1e200, 1e200).asDiagonal();
  const std::vector<std::pair<Eigen::Matrix2cd, const char*>> cases = {
      {huge, kNonFiniteProbabilities},
      {Eigen::Matrix2cd::Constant(std::nan("")), kNonFiniteProbabilities},
      {Eigen::Matrix2cd::Zero(), kZeroProbabilities}};
  for (const auto& [gate, text] : cases) {
    auto engine = Chain<TypeParam>::Make(3);
    engine->ApplyH(0);
    engine->ApplyCX(0, 1);
    EXPECT_NO_THROW(engine->RequireFiniteState());
    ApplyOneQubit(*engine, gate, 2);
    try {
      engine->RequireFiniteState();
      ADD_FAILURE() << "accepted " << text;
    } catch (const InvalidStateError& error) {
      EXPECT_STREQ(error.what(), text);
    }
  }
}

// A state of norm zero is refused with the same text whatever follows it: a readout,
// a gate on one qubit, or a gate on two, whose split meets a block of zeros.
TYPED_TEST(EngineMeasurement, AZeroStateIsRefusedWhateverGateFollows) {
  const std::vector<std::pair<const char*, std::function<void(EngineClass&)>>> follows = {
      {"nothing", [](EngineClass&) {}},
      {"h", [](EngineClass& engine) { engine.ApplyH(2); }},
      {"cx of neighbours", [](EngineClass& engine) { engine.ApplyCX(1, 2); }},
      {"cx of distant qubits", [](EngineClass& engine) { engine.ApplyCX(2, 0); }},
      {"swap", [](EngineClass& engine) { engine.ApplySwap(0, 2); }},
      {"cz", [](EngineClass& engine) { engine.ApplyCZ(2, 1); }}};
  for (const auto& [label, follow] : follows) {
    auto engine = Chain<TypeParam>::Make(3);
    engine->ApplyH(0);
    engine->ApplyCX(0, 1);
    ApplyOneQubit(*engine, Eigen::Matrix2cd::Zero(), 2);
    try {
      follow(*engine);
      engine->RequireFiniteState();
      ADD_FAILURE() << "accepted after " << label;
    } catch (const InvalidStateError& error) {
      EXPECT_STREQ(error.what(), kZeroProbabilities) << label;
    }
  }
}

// The check reads the bonds as well as the positions, and a norm too small for
// any readout to divide by counts as zero: tiny positions whose product underflows.
TYPED_TEST(EngineMeasurement, BondsAndUnderflowingNormsAreRefused) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  const auto scaled = [](MpsState<T>& state, size_t p, T factor) {
    for (auto& component : state.tensors[p].components) component *= factor;
  };
  const T tiny = std::is_same_v<T, float> ? T(1e-12) : T(1e-100);
  const std::vector<std::pair<std::function<void(MpsState<T>&)>, const char*>> cases = {
      {[](MpsState<T>& state) { state.bonds[1][0] = std::numeric_limits<T>::infinity(); }, kNonFiniteProbabilities},
      {[](MpsState<T>& state) { state.bonds[0][0] = std::nan(""); }, kNonFiniteProbabilities},
      {[](MpsState<T>& state) { std::fill(state.bonds[2].begin(), state.bonds[2].end(), T(0)); }, kZeroProbabilities},
      {[&](MpsState<T>& state) {
         for (size_t p = 0; p < 4; ++p) scaled(state, p, tiny);
       },
       kZeroProbabilities},
  };
  for (const auto& [change, text] : cases) {
    auto [engine, dense] = Entangled<TypeParam>(4, 5);
    MpsState<T> state = Kind::Stage(*engine);
    change(state);
    Kind::Install(*engine, state);
    try {
      engine->RequireFiniteState();
      ADD_FAILURE() << "accepted " << text;
    } catch (const InvalidStateError& error) {
      EXPECT_STREQ(error.what(), text);
    }
  }
  // A chain of norm 1 whose positions are far from 1 on their own passes.
  auto [engine, dense] = Entangled<TypeParam>(4, 5);
  MpsState<T> state = Kind::Stage(*engine);
  scaled(state, 0, tiny);
  scaled(state, 3, T(1) / tiny);
  Kind::Install(*engine, state);
  EXPECT_NO_THROW(engine->RequireFiniteState());
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

}  // namespace
}  // namespace zentrix::testing
