// A chain cut at the bond cap is no longer canonical: its bonds are not the Schmidt
// values of the state it holds. Readouts of some of the qubits read their block beside
// its bonds, as the cuts near it left them, without re-splitting the chain; measurements
// draw from the exact marginals of the (normalised) state; a chain never cut is never
// re-split.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_test_support.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class T>
class CpuCanonicalForm : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuCanonicalForm, Precisions);

template <class T>
constexpr double kMarginalTolerance = std::is_same_v<T, double> ? 1e-10 : 2e-5;

TYPED_TEST(CpuCanonicalForm, SubsetReadoutsReadTheBlockBesideItsBondsAndLeaveTheChain) {
  using T = TypeParam;
  for (unsigned seed : {3u, 8u}) {
    auto [engine, dense] = ScrambledState<T>(8, seed, 40, 2);
    ASSERT_TRUE(engine->State().canonical_form_lost) << "a cap of 2 cuts these states";
    const Amplitudes held = engine->GetStatevector();
    bool someDiffer = false;
    for (size_t q = 0; q < 8; ++q) {
      // One qubit: its site weighted by the bonds beside it, whatever the rest of the chain.
      const double w0 = engine->GetSiteProbabilityWeight(q, 0);
      const double w1 = engine->GetSiteProbabilityWeight(q, 1);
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
    EXPECT_TRUE(engine->State().canonical_form_lost);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), held), kMarginalTolerance<T>);

    // Made canonical (as a measurement does), the same readouts are the exact marginals.
    engine->RestoreCanonicalForm();
    for (const Qubits& listed : {Qubits{0}, Qubits{3, 4}, Qubits{6, 1, 4}, Qubits{7}}) {
      std::vector<double> probabilities;
      engine->GetProbabilities(listed, probabilities);
      const std::vector<double> expected = MarginalProbabilities(held, listed);
      ASSERT_EQ(probabilities.size(), expected.size());
      for (size_t x = 0; x < expected.size(); ++x) {
        EXPECT_NEAR(probabilities[x], expected[x], kMarginalTolerance<T>) << seed << " outcome " << x;
      }
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), held), 10 * kMarginalTolerance<T>);
  }
}

TYPED_TEST(CpuCanonicalForm, MeasurementWeightsAreMarginalsOfTheCutState) {
  using T = TypeParam;
  constexpr size_t n = 7;
  auto [engine, dense] = ScrambledState<T>(n, 5, 36, 2);
  ASSERT_TRUE(engine->State().canonical_form_lost);
  engine->RestoreQubitOrder();
  const Amplitudes held = engine->GetStatevector();
  const MpsState<T> cut = engine->State();
  // The qubit whose weight read from its neighbouring bonds alone is furthest from its
  // marginal: the one a measurement without the canonical form would draw worst.
  size_t worst = 0;
  double gap = 0;
  for (size_t q = 0; q < n; ++q) {
    const double w0 = engine->GetSiteProbabilityWeight(q, 0);
    const double w1 = engine->GetSiteProbabilityWeight(q, 1);
    const double local = w1 / (w0 + w1);
    const double exact = MarginalProbabilities(held, {q})[1];
    if (std::abs(local - exact) > gap) {
      gap = std::abs(local - exact);
      worst = q;
    }
  }
  ASSERT_GT(gap, 0.03) << "the cut must matter for this test to see it";
  constexpr int kShots = 12000;
  int ones = 0;
  engine->SetNumClbits(1);
  for (int shot = 0; shot < kShots; ++shot) {
    engine->InstallState(cut);
    engine->Measurequbits({worst}, {0});
    ones += static_cast<int>(engine->GetClbit(0));
  }
  const double p1 = MarginalProbabilities(held, {worst})[1];
  // Five standard deviations of the binomial count, well inside the gap.
  EXPECT_NEAR(ones, p1 * kShots, 5 * std::sqrt(kShots * p1 * (1 - p1)) + 1);
}

TYPED_TEST(CpuCanonicalForm, AChainNeverCutIsNotResplit) {
  using T = TypeParam;
  auto [engine, dense] = ScrambledState<T>(6, 2, 30, 64);
  ASSERT_FALSE(engine->State().canonical_form_lost);
  engine->SettleQubitOrder();
  const auto before = engine->State().tensors;
  std::vector<double> probabilities;
  engine->GetProbabilities({1, 4}, probabilities);
  const auto& after = engine->State().tensors;
  ASSERT_EQ(after.size(), before.size());
  for (size_t p = 0; p < before.size(); ++p) {
    for (size_t c = 0; c < before[p].components.size(); ++c) {
      EXPECT_TRUE(after[p].components[c] == before[p].components[c]) << "position " << p;
    }
  }
  const std::vector<double> expected = MarginalProbabilities(dense.amplitudes(), {1, 4});
  for (size_t x = 0; x < expected.size(); ++x) EXPECT_NEAR(probabilities[x], expected[x], kStateTolerance<T>);
}

}  // namespace
}  // namespace zentrix::testing
