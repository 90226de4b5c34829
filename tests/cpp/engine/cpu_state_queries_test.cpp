// State queries only the CPU engine answers this way: whole-chain statevectors of any
// size by qubit list, and the same values from one thread and from eight.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <numeric>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;
using DensityRows = std::vector<std::vector<std::complex<double>>>;

template <class T>
class CpuStateQueries : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
// Each test below runs once with float and once with double amplitudes.
TYPED_TEST_SUITE(CpuStateQueries, Precisions);

TYPED_TEST(CpuStateQueries, QubitListStatevectorHasNoQubitLimit) {
  using T = TypeParam;
  // A chain of 17 qubits in the GHZ pattern: H on qubit 0 then a CX ladder leaves only the
  // all-zero and all-one amplitudes, each of magnitude sqrt(0.5).
  const size_t n = 17;
  auto engine = MakeEngine<T>(n);
  engine->ApplyH(0);
  for (size_t q = 0; q + 1 < n; ++q) engine->ApplyCX(q, q + 1);
  // The whole-chain statevector is refused at this size, while the qubit-list form below still
  // returns all 2^17 = 131072 amplitudes.
  EXPECT_THROW(engine->GetStatevector(), RunTimeError);
  Qubits all(n);
  std::iota(all.begin(), all.end(), size_t{0});
  const auto amplitudes = engine->GetQubitsStatevector(all);
  ASSERT_EQ(amplitudes.size(), size_t{1} << n);
  EXPECT_NEAR(std::abs(amplitudes.front()), std::sqrt(0.5), kStateTolerance<T>);
  EXPECT_NEAR(std::abs(amplitudes.back()), std::sqrt(0.5), kStateTolerance<T>);
}

template <class Values>
double RelativeDistance(const Values& a, const Values& b) {
  // Scales the largest entrywise gap by the largest magnitude in a, so one tolerance holds
  // whatever the size of the values.
  double scale = 0;
  for (const auto& v : a) scale = std::max(scale, std::abs(v));
  return MaxDistance(a, b) / scale;
}

TYPED_TEST(CpuStateQueries, OneAndEightThreadsAgree) {
  using T = TypeParam;
  // Double results must agree almost to rounding; float sums taken in a different order drift
  // more.
  const double tolerance = std::is_same_v<T, double> ? 1e-12 : 1e-5;
  auto [engine, dense] = ScrambledState<T>(12, 11, 60);
  // Restored once before either run, so both thread counts query the same chain layout.
  engine->RestoreQubitOrder();
  const Qubits middle = {3, 4, 5, 6, 7, 8};
  // Out of order and with gaps between the qubits.
  const Qubits gapped = {8, 3, 5};
  struct Results {
    std::vector<double> probabilities;
    std::vector<double> gapped_probabilities;
    DensityRows rho;
    Amplitudes slice;
    std::complex<double> pauli;
  };
  auto run = [&](int threads) {
    // The previous thread count is kept and put back afterwards, so the setting does not leak into
    // later tests.
    const int previous = omp_get_max_threads();
    omp_set_num_threads(threads);
    Results r;
    engine->GetProbabilities(middle, r.probabilities);
    engine->GetProbabilities(gapped, r.gapped_probabilities);
    engine->GetDensityMatrix(middle, r.rho);
    r.slice = engine->GetQubitsStatevector(middle);
    r.pauli = engine->GetPauliExpectationValue({1, 10, 6}, "XYZ");
    omp_set_num_threads(previous);
    return r;
  };
  const Results one = run(1);
  const Results eight = run(8);
  EXPECT_LT(RelativeDistance(one.probabilities, eight.probabilities), tolerance);
  EXPECT_LT(RelativeDistance(one.gapped_probabilities, eight.gapped_probabilities), tolerance);
  EXPECT_LT(RelativeDistance(one.slice, eight.slice), tolerance);
  for (size_t i = 0; i < one.rho.size(); ++i) EXPECT_LT(RelativeDistance(one.rho[i], eight.rho[i]), tolerance);
  // The Pauli value is a single complex number, compared relative to its own magnitude.
  EXPECT_LE(std::abs(one.pauli - eight.pauli), tolerance * std::abs(one.pauli));
  // Deep enough to truncate: close to the exact marginal, not equal to it.
  EXPECT_LT(MaxDistance(one.probabilities, MarginalProbabilities(dense.amplitudes(), middle)), 1e-4);
  // Wide bonds across the gaps: these come from transfer matrices.
  EXPECT_LT(MaxDistance(one.gapped_probabilities, MarginalProbabilities(dense.amplitudes(), gapped)), 1e-4);
}

}  // namespace
}  // namespace zentrix::testing
