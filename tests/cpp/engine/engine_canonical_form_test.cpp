// A chain cut at the bond cap is no longer canonical: its bonds are not the Schmidt
// values of the state it holds. Readouts of some of the qubits read their block beside
// its bonds, as the cuts near it left them, without re-splitting the chain; measurements
// draw what those readouts show; a chain never cut is never re-split.
// Both engine families, the GPU's on the host stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "both_engines.hpp"
#include "reference_chain.hpp"
#include "under_sanitizers.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class E>
class EngineCanonicalForm : public ::testing::Test {};
TYPED_TEST_SUITE(EngineCanonicalForm, BothEngines);

template <class T>
constexpr double kMarginalTolerance = std::is_same_v<T, double> ? 1e-10 : 2e-5;

TYPED_TEST(EngineCanonicalForm, SubsetReadoutsReadTheBlockBesideItsBondsAndLeaveTheChain) {
  using C = Chain<TypeParam>;
  using T = typename C::Real;
  for (unsigned seed : {3u, 8u}) {
    auto [engine, dense] = Scrambled(C::Make(8, 2), 8, seed, 40);
    ASSERT_TRUE(C::CutFlag(*engine)) << "a cap of 2 cuts these states";
    const Amplitudes held = engine->GetStatevector();  // the normalised state the chain holds
    double squaredNorm = 0;
    for (const auto& amplitude : held) squaredNorm += std::norm(amplitude);
    EXPECT_NEAR(squaredNorm, 1.0, kMarginalTolerance<T>);
    bool someDiffer = false;
    for (size_t q = 0; q < 8; ++q) {
      // One qubit: its site weighted by the bonds beside it, whatever the rest of the chain.
      const size_t position = engine->GetQubitPosition(q);
      const double w0 = C::SiteWeight(*engine, position, 0);
      const double w1 = C::SiteWeight(*engine, position, 1);
      std::vector<double> probabilities;
      engine->GetProbabilities({q}, probabilities);
      ASSERT_EQ(probabilities.size(), 2u);
      EXPECT_NEAR(probabilities[1], w1 / (w0 + w1), kMarginalTolerance<T>) << seed << " qubit " << q;
      EXPECT_NEAR(engine->GetPauliExpectationValue({q}, "Z").real(), (w0 - w1) / (w0 + w1),
                  10 * kMarginalTolerance<T>);
      someDiffer = someDiffer || std::abs(probabilities[1] - MarginalProbabilities(held, {q})[1]) > 1e-3;
    }
    EXPECT_TRUE(someDiffer) << "the cut chain's own marginals differ somewhere, or the test shows nothing";
    // Nothing was re-split.
    EXPECT_TRUE(C::CutFlag(*engine));
    EXPECT_LT(MaxDistance(engine->GetStatevector(), held), kMarginalTolerance<T>);

    // Made canonical, the same readouts are the exact marginals.
    engine->RestoreCanonicalForm();
    EXPECT_FALSE(C::CutFlag(*engine));
    for (const Qubits& listed : {Qubits{0}, Qubits{3, 4}, Qubits{6, 1, 4}, Qubits{7}}) {
      std::vector<double> probabilities;
      engine->GetProbabilities(listed, probabilities);
      const std::vector<double> expected = MarginalProbabilities(held, listed);
      ASSERT_EQ(probabilities.size(), expected.size());
      for (size_t x = 0; x < expected.size(); ++x) {
        EXPECT_NEAR(probabilities[x], expected[x], kMarginalTolerance<T>) << seed << " outcome " << x;
      }
      // <Z...Z> over the listed qubits: the parity of the same marginal.
      double parity = 0;
      for (size_t x = 0; x < expected.size(); ++x) parity += (__builtin_popcountll(x) % 2 ? -1.0 : 1.0) * expected[x];
      const std::string label(listed.size(), 'Z');
      EXPECT_NEAR(engine->GetPauliExpectationValue(listed, label).real(), parity, 10 * kMarginalTolerance<T>);
    }
    // Making the chain canonical rewrote it, not the state it holds.
    EXPECT_LT(MaxDistance(engine->GetStatevector(), held), 10 * kMarginalTolerance<T>);
  }
}

TYPED_TEST(EngineCanonicalForm, MeasurementsDrawWhatTheReadoutsShow) {
  using C = Chain<TypeParam>;
  // Under the sanitizers the GPU engine's draws of a cut chain run in double precision only:
  // float's are the same code, and thousands of shots on the host stand-in take half a minute.
  if (C::kOnDevice && std::is_same_v<typename C::Real, float> && UnderSanitizers()) {
    GTEST_SKIP() << "the sanitized draws of a cut chain on the host stand-in run in double precision";
  }
  constexpr size_t n = 7;
  auto [engine, dense] = Scrambled(C::Make(n, 2), n, 5, 36);
  ASSERT_TRUE(C::CutFlag(*engine));
  engine->RestoreQubitOrder();
  const Amplitudes held = engine->GetStatevector();
  const auto cut = C::Stage(*engine);
  // The qubit whose weight read from its neighbouring bonds alone is furthest from its
  // marginal: the one where drawing the readout and drawing the marginal differ most.
  size_t worst = 0;
  double gap = 0;
  for (size_t q = 0; q < n; ++q) {
    const double w0 = C::SiteWeight(*engine, q, 0);
    const double w1 = C::SiteWeight(*engine, q, 1);
    const double exact = MarginalProbabilities(held, {q})[1];
    if (std::abs(w1 / (w0 + w1) - exact) > gap) {
      gap = std::abs(w1 / (w0 + w1) - exact);
      worst = q;
    }
  }
  ASSERT_GT(gap, 0.03) << "the cut must matter for this test to see it";
  const double w0 = C::SiteWeight(*engine, worst, 0);
  const double w1 = C::SiteWeight(*engine, worst, 1);
  constexpr int kShots = 12000;
  int ones = 0;
  engine->SetNumClbits(1);
  for (int shot = 0; shot < kShots; ++shot) {
    C::Install(*engine, cut);
    engine->Measurequbits({worst}, {0});
    ones += static_cast<int>(engine->GetClbit(0));
  }
  const double p1 = w1 / (w0 + w1);
  // Five standard deviations of the binomial count, well inside the gap.
  EXPECT_NEAR(ones, p1 * kShots, 5 * std::sqrt(kShots * p1 * (1 - p1)) + 1);
}

TYPED_TEST(EngineCanonicalForm, AChainNeverCutIsNotResplit) {
  using C = Chain<TypeParam>;
  using T = typename C::Real;
  auto [engine, dense] = Scrambled(C::Make(6, 64), 6, 2, 30);
  ASSERT_FALSE(C::CutFlag(*engine));
  C::Settle(*engine);
  const auto before = C::Values(*engine);
  std::vector<double> probabilities;
  engine->GetProbabilities({1, 4}, probabilities);
  EXPECT_TRUE(C::Values(*engine) == before);
  const std::vector<double> expected = MarginalProbabilities(dense.amplitudes(), {1, 4});
  for (size_t x = 0; x < expected.size(); ++x) EXPECT_NEAR(probabilities[x], expected[x], kStateTolerance<T>);
}

// 1 - |<exact|held>|^2, the held state normalised.
double LostFidelity(const Amplitudes& exact, const Amplitudes& held) {
  std::complex<double> overlap = 0;
  double norm = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    overlap += std::conj(exact[i]) * held[i];
    norm += std::norm(held[i]);
  }
  return 1 - std::norm(overlap) / norm;
}

// Random two-qubit gates on neighbours, layer by layer (no exchanges), the dense state
// alongside, and the reference chain where one is given.
template <class E>
DenseState Brickwork(E& engine, size_t n, size_t layers, unsigned seed, ReferenceChain* reference = nullptr) {
  std::mt19937_64 rng(seed);
  DenseState dense(n);
  for (size_t layer = 0; layer < layers; ++layer) {
    for (size_t q = layer % 2; q + 1 < n; q += 2) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(engine, gate, GateCu, q, q + 1);
      dense.Apply(gate, q, q + 1);
      if (reference != nullptr) reference->Apply(gate, q);
    }
  }
  return dense;
}

TYPED_TEST(EngineCanonicalForm, DiscardedWeightIsTheFidelityTheCutsLost) {
  using C = Chain<TypeParam>;
  using T = typename C::Real;
  constexpr double tolerance = std::is_same_v<T, double> ? 1e-10 : 1e-5;
  // One split cut to one value: what it dropped is exactly the fidelity lost.
  for (unsigned seed : {1u, 2u}) {
    auto pair = C::Make(2, 1);
    const DenseState dense = Brickwork(*pair, 2, 1, seed);
    const double lost = LostFidelity(dense.amplitudes(), pair->GetStatevector());
    ASSERT_GT(lost, 1e-3) << seed;
    EXPECT_NEAR(pair->GetDiscardedWeight(), lost, tolerance) << seed;
  }
  // Many cuts: each loses at most its weight, and successive losses overlap a little.
  auto chain = C::Make(6, 2);
  ReferenceChain reference(6, 2);
  const DenseState dense = Brickwork(*chain, 6, 6, 7, &reference);
  const double lost = LostFidelity(dense.amplitudes(), chain->GetStatevector());
  ASSERT_GT(lost, 1e-2);
  EXPECT_GE(chain->GetDiscardedWeight(), lost - tolerance);
  EXPECT_LE(chain->GetDiscardedWeight(), 1.5 * lost);
  // The splits' shares compound, as the reference chain's do (their plain sum is larger).
  EXPECT_NEAR(chain->GetDiscardedWeight(), reference.DiscardedWeight(), tolerance);
  // Without a cut nothing is discarded (beyond the threshold's rounding-level values).
  auto wide = C::Make(6, 64);
  Brickwork(*wide, 6, 6, 7);
  EXPECT_FALSE(C::CutFlag(*wide));
  EXPECT_LT(wide->GetDiscardedWeight(), tolerance);
}

template <class T>
class CuCanonicalForm : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuCanonicalForm, Precisions);

TYPED_TEST(CuCanonicalForm, TheFlagTravelsWithBackupsAndCopies) {
  using T = TypeParam;
  auto [engine, dense] = Scrambled(MakeCuEngine<T>(6, 2), 6, 4, 30);
  ASSERT_TRUE(engine->CanonicalFormLost());
  const CuCoreEngine<T> copy(*engine);
  EXPECT_TRUE(copy.CanonicalFormLost());
  // A backup is taken of the chain as cut, which stays as it is, and restored as such.
  engine->CreateBackup();
  EXPECT_TRUE(engine->CanonicalFormLost());
  engine->ResetToZeroState(2);
  EXPECT_FALSE(engine->CanonicalFormLost());
  engine->RestoreBackup();
  EXPECT_TRUE(engine->CanonicalFormLost());
  engine->ResetToZeroState(2);
  EXPECT_FALSE(engine->CanonicalFormLost());
}

TYPED_TEST(CuCanonicalForm, TheDiscardedWeightTravelsWithBackupsCopiesAndHostStates) {
  using T = TypeParam;
  auto [engine, dense] = Scrambled(MakeCuEngine<T>(6, 2), 6, 4, 30);
  const double cut = engine->GetDiscardedWeight();
  ASSERT_GT(cut, 1e-3);
  EXPECT_EQ(CuCoreEngine<T>(*engine).GetDiscardedWeight(), cut);
  engine->CreateBackup();
  const double weight = engine->GetDiscardedWeight();
  EXPECT_NEAR(weight, cut, 1e-6);
  const MpsState<T> staged = engine->StageToHost();
  EXPECT_EQ(staged.discarded_weight, weight);
  engine->ResetToZeroState(2);
  EXPECT_EQ(engine->GetDiscardedWeight(), 0.0);
  engine->RestoreBackup();
  EXPECT_EQ(engine->GetDiscardedWeight(), weight);
  auto other = MakeCuEngine<T>(6, 2);
  other->CopyStateFromEngine(*engine);
  other->RestoreBackup();
  EXPECT_EQ(other->GetDiscardedWeight(), weight);
  other->ResetToZeroState(2);
  other->InstallHostState(MpsState<T>(staged));
  EXPECT_EQ(other->GetDiscardedWeight(), weight);
}

}  // namespace
}  // namespace zentrix::testing
