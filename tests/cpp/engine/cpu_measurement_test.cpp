// Measurement, reset and the classical bits of the CPU engine: guided outcomes,
// the statistics and collapse of random ones against a dense reference.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class T>
class CpuMeasurement : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuMeasurement, Precisions);

// These settings turn guiding on. The tests then set the guide through the public guideStrings
// field.
RunSettings GuidedSettings(std::vector<std::string> guide) {
  RunSettings settings = EngineRunSettings();
  settings.guide_enabled = true;
  settings.guide = std::move(guide);
  return settings;
}

// A real rotation by angle/2. Ry(2 acos(sqrt(0.8))) turns |0> into a state whose probability of
// reading 0 is 0.8.
Eigen::Matrix2cd Ry(double angle) {
  Eigen::Matrix2cd m;
  m << std::cos(angle / 2), -std::sin(angle / 2), std::sin(angle / 2), std::cos(angle / 2);
  return m;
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

TYPED_TEST(CpuMeasurement, GuideDecidesOutcomesWithoutRescaling) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(2, 64, GuidedSettings({}));
  engine->guideStrings = {"10"};  // last character: position 0
  engine->ApplyH(0);
  engine->ApplyH(1);
  engine->SetNumClbits(2);
  // The rightmost character of the clbit text is bit 0, so "10" means position 0 read 0 and
  // position 1 read 1, as the guide says.
  engine->Measurequbits({0, 1}, {0, 1});
  EXPECT_EQ(engine->GetClbitsText(), "10");
  // Guided outcomes keep their magnitude sqrt(0.5) instead of being scaled to 1, and the other
  // component is zeroed.
  const T half = static_cast<T>(std::sqrt(0.5));
  const auto& sites = engine->State().tensors;
  EXPECT_NEAR(std::abs(sites[0].components[0](0, 0)), half, 1e-6);
  EXPECT_EQ(sites[0].components[1](0, 0), std::complex<T>(0));
  EXPECT_EQ(sites[1].components[0](0, 0), std::complex<T>(0));
  EXPECT_NEAR(std::abs(sites[1].components[1](0, 0)), half, 1e-6);
}

TYPED_TEST(CpuMeasurement, ShortGuideTakesTheMoreProbableOutcome) {
  using T = TypeParam;
  // Position 0 is guided; positions 1 (p0 = 0.8) and 2 (p0 = 0.5, a tie: 1) have no character.
  auto engine = MakeEngine<T>(3, 64, GuidedSettings({}));
  engine->guideStrings = {"1"};
  engine->SetNumClbits(3);
  // The Ry angle gives position 1 a probability of 0.8 of reading 0.
  ApplyOneQubit(*engine, Ry(2 * std::acos(std::sqrt(0.8))), 1);
  // sqrt(X) gives amplitudes (1 + i)/2 and (1 - i)/2: p0 = 0.5 exactly in both precisions.
  Eigen::Matrix2cd sx;
  sx << std::complex<double>(0.5, 0.5), std::complex<double>(0.5, -0.5), std::complex<double>(0.5, -0.5),
      std::complex<double>(0.5, 0.5);
  ApplyOneQubit(*engine, sx, 2);
  engine->Measurequbits({0, 1, 2}, {0, 1, 2});
  // Bit 0 is '1' from the guide, bit 1 is 0 as the more likely outcome, and bit 2 is 1 because the
  // tie goes to 1.
  EXPECT_EQ(engine->GetClbitsText(), "101");
  // The unguided outcomes were rescaled to unit weight.
  EXPECT_NEAR(std::norm(engine->State().tensors[1].components[0](0, 0)), 1.0, 1e-6);
  EXPECT_NEAR(std::norm(engine->State().tensors[2].components[1](0, 0)), 1.0, 1e-6);
}

TYPED_TEST(CpuMeasurement, GuideAppliesOnlyToGuidedShotsOfAGuidedRun) {
  using T = TypeParam;
  struct Case {
    bool guide_enabled;
    uint64_t shot_number;
    uint64_t shot_base;
    const char* expected;  // the state is |1>, the guide says 0
  };
  // Only shot 7 with base 5 reaches the "0" at index 2. Shots past the list, shots below the base,
  // and unguided engines measure the true |1>.
  const Case cases[] = {{true, 7, 5, "0"}, {false, 5, 5, "1"}, {true, 8, 5, "1"}, {true, 4, 5, "1"}};
  for (const Case& c : cases) {
    auto engine = MakeEngine<T>(1, 64, GuidedSettings({}));
    // Replaces the engine with one built without guiding.
    if (!c.guide_enabled) engine = MakeEngine<T>(1);
    engine->guideStrings = {"1", "1", "0"};
    engine->shotNumber = c.shot_number;
    engine->shotBase = c.shot_base;
    engine->SetNumClbits(1);
    engine->ApplyX(0);
    engine->Measurequbits({0}, {0});
    EXPECT_EQ(engine->GetClbitsText(), c.expected) << c.shot_number << " " << c.guide_enabled;
  }
}

TYPED_TEST(CpuMeasurement, OutcomesLandInTheListedClassicalBits) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(3);
  engine->SetNumClbits(8);
  engine->ApplyX(2);
  // Qubit 2 is in |1> and goes to bit 5. In the 8-character text, bit 7 is leftmost, so bit 5 is
  // the third character.
  engine->Measurequbits({2, 0}, {5, 7});
  EXPECT_EQ(engine->GetClbit(5), 1);
  EXPECT_EQ(engine->GetClbit(7), 0);
  EXPECT_EQ(engine->GetClbitsText(), "00100000");
  EXPECT_EQ(engine->GetClassicalRegisterText(), "00100000");
  // Initialising the state again also clears every classical bit.
  engine->InitializeState(64, false, false, 0.0);
  EXPECT_EQ(engine->GetClbitsText(), "00000000");

  // Bad lists are refused before anything is measured.
  engine->ApplyH(1);
  // The refused lists are: no classical bits for one qubit, bit 8 of 8, and qubit 3 on a
  // three-qubit chain.
  const std::pair<Qubits, Qubits> refused[] = {{{1}, {}}, {{1}, {8}}, {{1, 3}, {0, 1}}};
  for (const auto& [qubits, clbits] : refused) {
    EXPECT_THROW(engine->Measurequbits(qubits, clbits), RunTimeError);
  }
  // The superposition from H survives every refused call, with amplitude sqrt(0.5) still at index
  // 2.
  EXPECT_NEAR(engine->GetStatevector()[2].real(), std::sqrt(0.5), 1e-6);
  EXPECT_THROW(engine->GetClbit(8), RunTimeError);
}

// Random outcomes follow the dense probabilities, and the state collapses onto
// the outcome: the rest of the chain is the projected, renormalised state.
TYPED_TEST(CpuMeasurement, RandomOutcomesFollowTheStateAndCollapseIt) {
  using T = TypeParam;
  const size_t n = 4;
  auto [engine, dense] = ScrambledState<T>(n, 21, 8);
  engine->SetNumClbits(n);
  engine->RestoreQubitOrder();
  // Each shot restores this backup, so all 4000 shots sample the same scrambled state.
  engine->CreateBackup();
  const std::vector<double> probabilities = MarginalProbabilities(dense.amplitudes(), {0, 1, 2, 3});
  const int shots = 4000;
  std::vector<int> counts(16, 0);
  for (int shot = 0; shot < shots; ++shot) {
    engine->RestoreBackup();
    engine->Measurequbits({3, 1, 0, 2}, {3, 1, 0, 2});
    // The clbit text read as binary is the outcome index x, with bit 0 in the lowest place.
    ++counts[std::stoul(engine->GetClbitsText(), nullptr, 2)];
  }
  for (size_t x = 0; x < 16; ++x) {
    const double expected = shots * probabilities[x];
    // Allows five binomial standard deviations plus one. For p = 0.25 the expected count is 1000,
    // and the bound is about 5 * 27.4 + 1 ≈ 138.
    EXPECT_LE(std::abs(counts[x] - expected), 5 * std::sqrt(expected * (1 - probabilities[x])) + 1) << x;
  }

  for (int shot = 0; shot < 20; ++shot) {
    engine->RestoreBackup();
    // Measures qubits 0 to 3 in turn, five times each, and compares every collapse with the dense
    // projection.
    const size_t qubit = static_cast<size_t>(shot) % n;
    engine->Measurequbits({qubit}, {0});
    const int outcome = static_cast<int>(engine->GetClbit(0));
    EXPECT_LT(MaxDistance(engine->GetStatevector(), Collapse(dense.amplitudes(), qubit, outcome)), 1e-4);
  }
}

TYPED_TEST(CpuMeasurement, SequentialMeasurementSweepsOnlyForward) {
  using T = TypeParam;
  for (bool sequential : {false, true}) {
    auto [engine, dense] = ScrambledState<T>(4, 23, 8);
    engine->RestoreQubitOrder();
    engine->SetSequentialMeasureFlag(sequential);
    const auto before = engine->State().tensors;
    const int outcome = engine->MeasureQubit(3, 3);
    // Measuring the last position: no pair to its right, and no sweep back when sequential.
    EXPECT_EQ(engine->State().tensors[2].components == before[2].components, sequential);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), Collapse(dense.amplitudes(), 3, outcome)), 1e-4);
  }
}

TYPED_TEST(CpuMeasurement, ResetEndsInZeroAndKeepsTheClassicalBits) {
  using T = TypeParam;
  auto [engine, dense] = ScrambledState<T>(3, 22, 6);
  engine->SetNumClbits(2);
  engine->ApplyX(0);  // position 0: whichever qubit sits there
  engine->Measurequbits({0, 1}, {1, 0});
  const std::string bits = engine->GetClbitsText();
  for (size_t qubit = 0; qubit < 3; ++qubit) {
    // Each reset looks up the position of one qubit label, and the probabilities are then read
    // back for that same label.
    engine->RestoreQubitOrder();
    engine->ResetQubit(engine->GetQubitPosition(qubit));
    std::vector<double> probabilities;
    engine->GetProbabilities({qubit}, probabilities);
    EXPECT_NEAR(probabilities[0], 1.0, 1e-6) << qubit;
  }
  // Resets must not touch the classical bits written by the measurement.
  EXPECT_EQ(engine->GetClbitsText(), bits);

  // One qubit: collapse without any sweep.
  auto single = MakeEngine<T>(1);
  single->ApplyX(0);
  single->ResetQubit(0);
  EXPECT_EQ(single->GetStatevector()[0], std::complex<double>(1.0));
}

}  // namespace
}  // namespace zentrix::testing
