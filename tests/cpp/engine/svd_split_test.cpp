// The truncated singular value split of a merged pair: thresholds, cap,
// renormalisation and where the decomposition runs.
#include "engine/cpu/svd_split.hpp"

#include <gtest/gtest.h>

#include <Eigen/SVD>
#include <cmath>
#include <random>
#include <type_traits>

#include "engine/probability_weights.hpp"
#include "engine/qubit_tensor.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"

namespace zentrix {
namespace {

// Matrix<T> is a short name for the complex matrix type used throughout the tests.
template <class T>
using Matrix = ComplexMatrix<T>;

// theta = U diag(values) V^H with random orthonormal columns.
Matrix<double> ThetaWithSingularValues(const std::vector<double>& values, Eigen::Index rows, Eigen::Index cols,
                                       std::mt19937_64& rng, Matrix<double>* u = nullptr, Matrix<double>* v = nullptr) {
  std::normal_distribution<double> normal;
  // HouseholderQR of an n by k Gaussian matrix; multiplying Q by the n by k identity takes Q's
  // first k columns, which are orthonormal when n is at least the number of values.
  auto isometry = [&](Eigen::Index n) {
    Matrix<double> z(n, static_cast<Eigen::Index>(values.size()));
    for (Eigen::Index i = 0; i < z.size(); ++i) z.data()[i] = {normal(rng), normal(rng)};
    Eigen::HouseholderQR<Matrix<double>> qr(z);
    return Matrix<double>(qr.householderQ() * Matrix<double>::Identity(n, z.cols()));
  };
  const Matrix<double> left = isometry(rows);
  const Matrix<double> right = isometry(cols);
  // The values are copied into an Eigen vector, so the result's singular values are the given
  // values, up to rounding.
  Eigen::VectorXd s = Eigen::Map<const Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
  if (u) *u = left;
  if (v) *v = right;
  // U and V are handed back through the optional pointers so a test can build its expected
  // truncation from their leading columns.
  return left * s.cast<std::complex<double>>().asDiagonal() * right.adjoint();
}

template <class T>
QubitTensor<T> PairOf(const Matrix<double>& theta, size_t cap) {
  // Theta is cut into a 2x2 grid of r by c blocks; block (sL, sR) becomes component 2 * sL + sR,
  // cast to T, and cap is passed as the tensor's first setting.
  const Eigen::Index r = theta.rows() / 2;
  const Eigen::Index c = theta.cols() / 2;
  QubitTensor<T> pair(cap, 4, 8);
  for (Eigen::Index sL = 0; sL < 2; ++sL)
    for (Eigen::Index sR = 0; sR < 2; ++sR) pair.components.push_back(theta.block(sL * r, sR * c, r, c).cast<std::complex<T>>());
  return pair;
}

// theta as the split left it: left[sL] diag(bond) right[sR].
template <class T>
Matrix<double> Rebuilt(const QubitTensor<T>& left, const BondValues<T>& bond, const QubitTensor<T>& right) {
  // Rebuilds in double the 2r by 2c matrix whose block (sL, sR) is left[sL] diag(bond) right[sR],
  // the inverse of PairOf's layout.
  const Eigen::Index r = left.components[0].rows();
  const Eigen::Index c = right.components[0].cols();
  Matrix<double> theta(2 * r, 2 * c);
  Eigen::VectorXd s(bond.size());
  for (size_t i = 0; i < bond.size(); ++i) s(static_cast<Eigen::Index>(i)) = bond[i];
  for (Eigen::Index sL = 0; sL < 2; ++sL)
    for (Eigen::Index sR = 0; sR < 2; ++sR)
      theta.block(sL * r, sR * c, r, c) = left.components[sL].template cast<std::complex<double>>() *
                                          s.cast<std::complex<double>>().asDiagonal() *
                                          right.components[sR].template cast<std::complex<double>>();
  return theta;
}

template <class T>
struct SplitResult {
  QubitTensor<T> left{64, 1, 1};
  BondValues<T> bond;
  QubitTensor<T> right{64, 1, 1};
  DecompositionMethod method;
  double discarded_weight;
};

template <class T>
SplitResult<T> Split(const QubitTensor<T>& pair, const SplitRouting<T>& routing = {}) {
  SplitResult<T> result;
  const SplitOutcome outcome = SplitPairBySvd(pair, result.left, result.bond, result.right, routing);
  result.method = outcome.method;
  result.discarded_weight = outcome.discarded_weight;
  return result;
}

template <class T>
class SvdSplitTest : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SvdSplitTest, Precisions);

TYPED_TEST(SvdSplitTest, CapKeepsTheLargestValuesRenormalised) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  const std::vector<double> values = {0.7, 0.5, 0.4, 0.3};
  Matrix<double> u, v;
  const Matrix<double> theta = ThetaWithSingularValues(values, 6, 8, rng, &u, &v);
  // A cap of 2 on values 0.7, 0.5, 0.4, 0.3 keeps 0.7 and 0.5, divided by hypot(0.7, 0.5) ≈
  // 0.8602, giving about 0.8137 and 0.5812.
  const auto split = Split(PairOf<T>(theta, 2));
  const double norm = std::hypot(0.7, 0.5);
  ASSERT_EQ(split.bond.size(), 2u);
  EXPECT_NEAR(split.bond[0], 0.7 / norm, 1e-5);
  EXPECT_NEAR(split.bond[1], 0.5 / norm, 1e-5);
  // The cut's share of the pair's weight: 0.4^2 + 0.3^2 of the four squares.
  EXPECT_NEAR(split.discarded_weight, (0.16 + 0.09) / (0.49 + 0.25 + 0.16 + 0.09), 1e-5);
  const Matrix<double> expected =
      u.leftCols(2) * Eigen::Vector2d(0.7 / norm, 0.5 / norm).cast<std::complex<double>>().asDiagonal() *
      v.leftCols(2).adjoint();
  EXPECT_TRUE(Rebuilt(split.left, split.bond, split.right).isApprox(expected, 1e-5));
  // Sites hold the factors only: U's and V's columns stay orthonormal.
  Matrix<double> leftColumns(6, 2);
  // Stacking the two 3x2 left components gives a 6x2 matrix; orthonormal columns show the bond
  // values were not folded into the left site.
  leftColumns << split.left.components[0].template cast<std::complex<double>>(),
      split.left.components[1].template cast<std::complex<double>>();
  EXPECT_TRUE((leftColumns.adjoint() * leftColumns).isIdentity(1e-5));
}

TYPED_TEST(SvdSplitTest, RetentionThresholdIsTheSameInBothPrecisions) {
  using T = TypeParam;
  std::mt19937_64 rng(2);
  // 3e-4 squared is 9e-8, above the threshold; 5e-5 squared is 2.5e-9, below it.
  const auto split = Split(PairOf<T>(ThetaWithSingularValues({1.0, 3e-4, 5e-5}, 4, 4, rng), 64));
  EXPECT_EQ(split.bond.size(), 2u);
  // What the threshold drops counts as discarded too.
  const double tolerance = std::is_same_v<T, float> ? 1e-9 : 1e-13;
  EXPECT_NEAR(split.discarded_weight, 2.5e-9 / (1.0 + 9e-8 + 2.5e-9), tolerance);
  // The threshold is on the singular value itself: 1e-4, whose square is the 1e-8 cut, on either
  // side of which both precisions agree.
  EXPECT_FALSE(PassesRetentionThreshold<float>(0.99e-4f));
  EXPECT_TRUE(PassesRetentionThreshold<float>(1.01e-4f));
  EXPECT_TRUE(PassesRetentionThreshold<double>(1.01e-4));
  EXPECT_FALSE(PassesRetentionThreshold<double>(0.99e-4));
}

TYPED_TEST(SvdSplitTest, TinyOrCappedToNothingStillKeepsOneValue) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  struct Case {
    double scale;
    size_t cap;
  };
  // All values below the threshold; and a cap of 0, taken as 1.
  for (const Case c : {Case{1e-5, 64}, Case{1.0, 0}}) {
    Matrix<double> u, v;
    // The Case at scale 1e-5 has squares 6.4e-11 and 3.6e-11, both under the threshold; the other
    // keeps its values but has a cap of 0.
    const Matrix<double> theta = ThetaWithSingularValues({c.scale * 0.8, c.scale * 0.6}, 4, 4, rng, &u, &v);
    const auto split = Split(PairOf<T>(theta, c.cap));
    ASSERT_EQ(split.bond.size(), 1u);
    // The one kept value is renormalised to 1, so the rebuilt matrix is u0 v0^H whatever the scale
    // was.
    EXPECT_NEAR(split.bond[0], 1.0, 1e-6);
    // The largest value alone, scaled to carry the whole state.
    const Matrix<double> expected = u.col(0) * v.col(0).adjoint();
    EXPECT_TRUE(Rebuilt(split.left, split.bond, split.right).isApprox(expected, 1e-3)) << c.scale;
  }
  // RetainedValueCount returns at least 1, both when no value passes and when the cap is 0.
  EXPECT_EQ(RetainedValueCount<T>({T(1e-9), T(1e-10)}, 64), 1u);
  EXPECT_EQ(RetainedValueCount<T>({T(0.9), T(0.3), T(0.1)}, 0), 1u);
}

TEST(SvdSplit, RenormalisesOnlyBeyondOnePartInABillion) {
  // Squared sum 1 + 5e-10 lies within one part in a billion of 1, so the bond must stay bit for
  // bit the same.
  BondValues<double> close = {std::sqrt(1 + 5e-10)};
  const BondValues<double> closeBefore = close;
  RenormaliseBond(close);
  EXPECT_EQ(close, closeBefore);
  // Squared sum 1 + 2e-9 is beyond that, so the values are rescaled until their squares sum to 1
  // within 1e-15.
  BondValues<double> far = {std::sqrt(0.5 + 1e-9), std::sqrt(0.5 + 1e-9)};
  RenormaliseBond(far);
  EXPECT_NEAR(far[0] * far[0] + far[1] * far[1], 1.0, 1e-15);
  EXPECT_NE(far[0], std::sqrt(0.5 + 1e-9));
}

TYPED_TEST(SvdSplitTest, ZeroPairIsRefusedBeforeAnythingIsWritten) {
  using T = TypeParam;
  const auto pair = PairOf<T>(Matrix<double>::Zero(4, 4), 64);
  // Preset outputs: a left site with one component, a one-value bond and an empty right site, all
  // to be found unchanged after the refusal.
  SplitResult<T> untouched;
  untouched.left.components = {Matrix<T>::Ones(1, 1)};
  untouched.bond = {T(0.25)};
  try {
    SplitPairBySvd(pair, untouched.left, untouched.bond, untouched.right, {});
    ADD_FAILURE();
  } catch (const InvalidStateError& error) {
    EXPECT_STREQ(error.what(), kZeroProbabilities);
  }
  EXPECT_EQ(untouched.left.components.size(), 1u);
  EXPECT_EQ(untouched.bond, BondValues<T>{T(0.25)});
  EXPECT_TRUE(untouched.right.components.empty());
}

TYPED_TEST(SvdSplitTest, MismatchedPairShapesAreRefused) {
  using T = TypeParam;
  struct Case {
    Eigen::Index shapes[4][2];
    const char* message;
  };
  // Checked in order: rows0 against rows1, rows2 against rows3, all columns, then rows0 against
  // rows2. The fourth case passes both pair checks but fails across the pairs; the fifth has equal
  // rows and unequal columns.
  const Case cases[] = {
      {{{2, 2}, {3, 2}, {2, 2}, {2, 2}}, "Row size mismatch. rows0 != rows1 Can't decompose\n"},
      {{{2, 2}, {2, 2}, {2, 2}, {3, 2}}, "Row size mismatch. rows2 != rows3 Can't decompose\n"},
      {{{2, 2}, {2, 2}, {2, 2}, {2, 3}}, "Col size mismatch. Can't decompose\n"},
      {{{2, 2}, {2, 2}, {3, 2}, {3, 2}}, "Row size mismatch. rows0 != rows2 Can't decompose\n"},
      {{{2, 1}, {2, 3}, {2, 2}, {2, 2}}, "Col size mismatch. Can't decompose\n"},
  };
  for (const Case& c : cases) {
    QubitTensor<T> pair(64, 1, 1);
    for (const auto& shape : c.shapes) pair.components.push_back(Matrix<T>::Ones(shape[0], shape[1]));
    try {
      Split(pair);
      ADD_FAILURE() << c.message;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(SvdSplit, DecompositionMethodBySizeBackendAndDefaults) {
  struct Case {
    size_t rows, cols;
    bool gpu_allowed, jacobi_always;
    DecompositionMethod expected;
  };
  using M = DecompositionMethod;
  // Sizes are the whole stacked matrix. A 64x64 matrix has 4096 elements and 62x66 has 4092, so
  // the GPU is chosen only from 4096 elements up; off the GPU, 64x64 uses Jacobi and 64x66 divide
  // and conquer unless Jacobi is forced; an allowed GPU wins over the Jacobi setting.
  const Case cases[] = {
      {64, 64, true, false, M::Gpu},        {64, 64, false, false, M::Jacobi},
      {62, 66, true, false, M::Jacobi},     {64, 66, false, false, M::DivideAndConquer},
      {64, 66, false, true, M::Jacobi},     {64, 66, true, true, M::Gpu},
      {2, 2, true, false, M::Jacobi},       {4096, 1, true, false, M::Gpu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseDecompositionMethod(c.rows, c.cols, c.gpu_allowed, c.jacobi_always), c.expected)
        << c.rows << "x" << c.cols;
}

TYPED_TEST(SvdSplitTest, RealPairsReachTheirDecomposition) {
  using T = TypeParam;
  using M = DecompositionMethod;
  std::mt19937_64 rng(4);
  // Decompositions the solver stand-in of the host leaf has run.
  auto solverCalls = [] {
    // Counts both kinds of solver call the host leaf records, so any GPU decomposition shows up.
    return host_leaf::CallCount(host_leaf::Call::SolverGesvd) + host_leaf::CallCount(host_leaf::Call::SolverGesvdj);
  };
  // One GPU context is shared by every case through the routing's pointer.
  GpuDecompositionContext<T> gpu;
  struct Case {
    Eigen::Index rows, cols;
    bool gpu_allowed, jacobi_always;
    M expected;
  };
  const Case cases[] = {
      {64, 64, true, false, M::Gpu},      // maple
      {64, 64, false, false, M::Jacobi},  // cedar
      {62, 66, true, false, M::Jacobi},   // under 4096 elements on maple
      {64, 66, false, false, M::DivideAndConquer},
      {64, 66, false, true, M::Jacobi},
  };
  for (const Case& c : cases) {
    std::vector<double> values(20);
    // Values 1/(1 + i): the smallest, 0.05, squares to 0.0025, far above the threshold, and 20 is
    // under the cap of 64, so every value is kept.
    for (size_t i = 0; i < values.size(); ++i) values[i] = 1.0 / (1.0 + static_cast<double>(i));
    const Matrix<double> theta = ThetaWithSingularValues(values, c.rows, c.cols, rng);
    const size_t callsBefore = solverCalls();
    // Theta's shape is the decomposition size from the table above; its blocks become the pair's
    // components.
    const auto split = Split(PairOf<T>(theta, 64), SplitRouting<T>{c.gpu_allowed, c.jacobi_always, &gpu});
    EXPECT_EQ(split.method, c.expected) << c.rows << "x" << c.cols;
    // Only the GPU path is expected to make a solver call, and exactly one.
    EXPECT_EQ(solverCalls() - callsBefore, c.expected == M::Gpu ? 1u : 0u);
    EXPECT_EQ(split.bond.size(), 20u);
    // Nothing is cut, so the rebuilt matrix is theta divided by its Frobenius norm, the
    // renormalised state.
    EXPECT_TRUE(Rebuilt(split.left, split.bond, split.right).isApprox(theta / theta.norm(), 1e-4));
  }
}

}  // namespace
}  // namespace zentrix
