// The GPU engine on a chain cut at the bond cap: readouts of some of the qubits are
// the exact marginals of the (normalised) state it holds, as on the CPU engine, and a
// chain never cut is not re-split.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cu_engine_test_support.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class T>
class CuCanonicalForm : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuCanonicalForm, Precisions);

template <class T>
constexpr double kMarginalTolerance = std::is_same_v<T, double> ? 1e-10 : 2e-5;

template <class T>
auto CuScrambled(size_t n, unsigned seed, size_t gates, size_t maxBondDimension) {
  return Scrambled(MakeCuEngine<T>(n, maxBondDimension), n, seed, gates);
}

// Every slice and bond of the chain as host values.
template <class T>
std::vector<std::complex<T>> ChainValues(const CuCoreEngine<T>& engine) {
  std::vector<std::complex<T>> values;
  for (const auto& site : engine.GetSites()) {
    for (const auto& slice : site->Slices) {
      std::vector<std::complex<T>> host(slice->GetRows() * slice->GetCols());
      EXPECT_TRUE(leaf::Memcpy(host.data(), slice->GetData(), host.size() * sizeof(std::complex<T>),
                               CopyKind::DeviceToHost)
                      .Ok());
      values.insert(values.end(), host.begin(), host.end());
    }
  }
  return values;
}

TYPED_TEST(CuCanonicalForm, SubsetReadoutsAreMarginalsOfTheCutState) {
  using T = TypeParam;
  for (unsigned seed : {3u, 8u}) {
    auto [engine, dense] = CuScrambled<T>(8, seed, 40, 2);
    ASSERT_TRUE(engine->CanonicalFormLost()) << "a cap of 2 cuts these states";
    const Amplitudes held = engine->GetStatevector();  // the normalised state the chain holds
    double squaredNorm = 0;
    for (const auto& amplitude : held) squaredNorm += std::norm(amplitude);
    EXPECT_NEAR(squaredNorm, 1.0, kMarginalTolerance<T>);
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
    EXPECT_FALSE(engine->CanonicalFormLost());
    // Making the chain canonical rewrote it, not the state it holds.
    EXPECT_LT(MaxDistance(engine->GetStatevector(), held), 10 * kMarginalTolerance<T>);
  }
}

TYPED_TEST(CuCanonicalForm, MeasurementWeightsAreMarginalsOfTheCutState) {
  using T = TypeParam;
  constexpr size_t n = 7;
  auto [engine, dense] = CuScrambled<T>(n, 5, 36, 2);
  ASSERT_TRUE(engine->CanonicalFormLost());
  engine->RestoreQubitOrder();
  const Amplitudes held = engine->GetStatevector();
  const MpsState<T> cut = engine->StageToHost();
  // The qubit whose weight read from its neighbouring bonds alone is furthest from its
  // marginal: the one a measurement without the canonical form would draw worst.
  size_t worst = 0;
  double gap = 0;
  for (size_t q = 0; q < n; ++q) {
    const double w0 = engine->SiteProbability(q, 0);
    const double w1 = engine->SiteProbability(q, 1);
    const double exact = MarginalProbabilities(held, {q})[1];
    if (std::abs(w1 / (w0 + w1) - exact) > gap) {
      gap = std::abs(w1 / (w0 + w1) - exact);
      worst = q;
    }
  }
  ASSERT_GT(gap, 0.03) << "the cut must matter for this test to see it";
  constexpr int kShots = 12000;
  int ones = 0;
  engine->SetNumClbits(1);
  for (int shot = 0; shot < kShots; ++shot) {
    engine->InstallHostState(MpsState<T>(cut));
    engine->Measurequbits({worst}, {0});
    ones += static_cast<int>(engine->GetClbit(0));
  }
  const double p1 = MarginalProbabilities(held, {worst})[1];
  // Five standard deviations of the binomial count, well inside the gap.
  EXPECT_NEAR(ones, p1 * kShots, 5 * std::sqrt(kShots * p1 * (1 - p1)) + 1);
}

TYPED_TEST(CuCanonicalForm, AChainNeverCutIsNotResplit) {
  using T = TypeParam;
  auto [engine, dense] = CuScrambled<T>(6, 2, 30, 64);
  ASSERT_FALSE(engine->CanonicalFormLost());
  engine->RestoreQubitOrder();
  const auto before = ChainValues(*engine);
  std::vector<double> probabilities;
  engine->GetProbabilities({1, 4}, probabilities);
  EXPECT_EQ(ChainValues(*engine), before);
  const std::vector<double> expected = MarginalProbabilities(dense.amplitudes(), {1, 4});
  for (size_t x = 0; x < expected.size(); ++x) EXPECT_NEAR(probabilities[x], expected[x], kCuStateTolerance<T>);
}

TYPED_TEST(CuCanonicalForm, TheFlagTravelsWithBackupsAndCopies) {
  using T = TypeParam;
  auto [engine, dense] = CuScrambled<T>(6, 4, 30, 2);
  ASSERT_TRUE(engine->CanonicalFormLost());
  const CuCoreEngine<T> copy(*engine);
  EXPECT_TRUE(copy.CanonicalFormLost());
  // A backup is taken of the canonical chain, so shots that restore it re-split nothing.
  engine->CreateBackup();
  EXPECT_FALSE(engine->CanonicalFormLost());
  engine->RestoreBackup();
  EXPECT_FALSE(engine->CanonicalFormLost());
  engine->ResetToZeroState(2);
  EXPECT_FALSE(engine->CanonicalFormLost());
}

}  // namespace
}  // namespace zentrix::testing
