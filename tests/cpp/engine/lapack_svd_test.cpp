// The LAPACK decompositions behind the two-site split and the state import: both
// methods rebuild the matrix from orthonormal factors with Eigen's singular values.
#include "engine/lapack_svd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "engine/reference_svd.hpp"
#include "engine/two_column_svd.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

template <class T>
class LapackSvdTest : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(LapackSvdTest, Precisions);

template <class T>
void ExpectValidThinSvd(const ComplexMatrix<T>& a, const ThinSvd<T>& svd) {
  using Matrix = ComplexMatrix<T>;
  const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-11;
  const Eigen::Index k = std::min(a.rows(), a.cols());
  ASSERT_EQ(svd.u.rows(), a.rows());
  ASSERT_EQ(svd.u.cols(), k);
  ASSERT_EQ(svd.v.rows(), a.cols());
  ASSERT_EQ(svd.v.cols(), k);
  ASSERT_EQ(svd.values.size(), k);
  const Eigen::VectorXd reference = EigenDivideAndConquerSingularValues(a.template cast<std::complex<double>>());
  for (Eigen::Index i = 0; i < k; ++i) {
    EXPECT_NEAR(svd.values(i), reference(i), tolerance) << i;
  }
  EXPECT_TRUE((svd.u.adjoint() * svd.u).isIdentity(tolerance));
  EXPECT_TRUE((svd.v.adjoint() * svd.v).isIdentity(tolerance));
  const Matrix rebuilt = svd.u * svd.values.template cast<std::complex<T>>().asDiagonal() * svd.v.adjoint();
  EXPECT_LT((rebuilt - a).norm(), tolerance * a.norm());
}

TYPED_TEST(LapackSvdTest, BothMethodsDecomposeTallWideAndSquareMatrices) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  std::normal_distribution<double> normal;
  for (auto [rows, cols] : {std::pair{6, 8}, std::pair{8, 6}, std::pair{1, 3}, std::pair{128, 128}}) {
    ComplexMatrix<T> a(rows, cols);
    for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = std::complex<T>(T(normal(rng)), T(normal(rng)));
    SCOPED_TRACE(::testing::Message() << rows << "x" << cols);
    ExpectValidThinSvd(a, JacobiMethodThinSvd<T>(a));
    ThinSvd<T> divided;
    ASSERT_TRUE(DivideAndConquerThinSvd<T>(a, divided));
    ExpectValidThinSvd(a, divided);
  }
}

TYPED_TEST(LapackSvdTest, RankDeficientMatrixHasZeroTrailingValues) {
  using T = TypeParam;
  ComplexMatrix<T> a = ComplexMatrix<T>::Zero(4, 4);
  a(0, 0) = std::complex<T>(0.6, 0);
  a(1, 2) = std::complex<T>(0, 0.8);
  ThinSvd<T> divided;
  ASSERT_TRUE(DivideAndConquerThinSvd<T>(a, divided));
  for (const ThinSvd<T>& svd : {JacobiMethodThinSvd<T>(a), divided}) {
    EXPECT_NEAR(svd.values(0), 0.8, 1e-6);
    EXPECT_NEAR(svd.values(1), 0.6, 1e-6);
    EXPECT_NEAR(svd.values(2), 0.0, 1e-6);
    EXPECT_NEAR(svd.values(3), 0.0, 1e-6);
  }
}

TYPED_TEST(LapackSvdTest, EntriesWhoseSquaresUnderflowKeepTheFactorsOrthonormal) {
  using T = TypeParam;
  using Matrix = ComplexMatrix<T>;
  // Eigen's small-matrix Jacobi method builds rotations that are not unitary from
  // such entries (a quarter of a column's length lost for some of them). Eigen's
  // other decompositions share the fault, so the expected factors are written out.
  const bool single = std::is_same_v<T, float>;
  const std::vector<double> tiny = single ? std::vector<double>{5e-23, 1e-22, 3e-22, 1e-21}
                                          : std::vector<double>{1e-161, 5e-162, 3e-162};
  const double tolerance = single ? 1e-5 : 1e-12;
  for (double scale : tiny) {
    Matrix a = Matrix::Zero(2, 2);
    a(0, 1) = std::complex<T>(T(scale), 0);
    a(1, 0) = std::complex<T>(0.6, 0.6);
    SCOPED_TRACE(::testing::Message() << scale);
    const ThinSvd<T> svd = JacobiMethodThinSvd<T>(a);
    EXPECT_NEAR(svd.values(0), std::sqrt(0.72), tolerance);
    EXPECT_NEAR(svd.values(1) / scale, 1.0, tolerance);
    EXPECT_TRUE((svd.u.adjoint() * svd.u).isIdentity(tolerance));
    EXPECT_TRUE((svd.v.adjoint() * svd.v).isIdentity(tolerance));
    const Matrix rebuilt = svd.u * svd.values.template cast<std::complex<T>>().asDiagonal() * svd.v.adjoint();
    EXPECT_LT((rebuilt - a).norm(), tolerance);
  }
}

// Two columns or two rows, by rotations of the two columns: full rank, rank one, a zero
// column, lengths 1e-6 apart, and a zero matrix's neighbour of one nonzero entry.
TYPED_TEST(LapackSvdTest, TwoColumnAndTwoRowMatricesDecompose) {
  using T = TypeParam;
  using Matrix = ComplexMatrix<T>;
  std::mt19937_64 rng(17);
  std::normal_distribution<double> normal;
  auto random = [&](Eigen::Index rows, Eigen::Index cols) {
    Matrix a(rows, cols);
    for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = std::complex<T>(T(normal(rng)), T(normal(rng)));
    return a;
  };
  for (auto [rows, cols] : {std::pair{2, 2}, std::pair{4, 2}, std::pair{2, 4}, std::pair{16, 2}, std::pair{2, 64}}) {
    const bool tall = cols == 2;
    Matrix rankOne = random(rows, 1) * random(1, cols);
    Matrix zeroLine = random(rows, cols);
    if (tall) zeroLine.col(0).setZero(); else zeroLine.row(1).setZero();
    Matrix uneven = random(rows, cols);
    if (tall) uneven.col(1) *= T(1e-6); else uneven.row(0) *= T(1e-6);
    Matrix single = Matrix::Zero(rows, cols);
    single(rows - 1, 0) = std::complex<T>(0, 3);
    int index = 0;
    for (const Matrix& a : {random(rows, cols), rankOne, zeroLine, uneven, single}) {
      SCOPED_TRACE(::testing::Message() << rows << "x" << cols << " case " << index++);
      ThinSvd<T> svd;
      ASSERT_TRUE(TwoColumnThinSvd<T>(a, svd));
      ExpectValidThinSvd(a, svd);
      ExpectValidThinSvd(a, JacobiMethodThinSvd<T>(a));
    }
  }
  ThinSvd<T> unused;
  EXPECT_FALSE(TwoColumnThinSvd<T>(Matrix::Zero(4, 2), unused));
  EXPECT_FALSE(TwoColumnThinSvd<T>(random(3, 3), unused));
  EXPECT_FALSE(TwoColumnThinSvd<T>(random(1, 2), unused));
}

// Small matrices reuse a decomposition kept per shape on the thread: however the
// shapes alternate, the factors are those of a new Eigen JacobiSVD, bit for bit.
TYPED_TEST(LapackSvdTest, SmallDecompositionsMatchANewOneBitForBit) {
  using T = TypeParam;
  using Matrix = ComplexMatrix<T>;
  std::mt19937_64 rng(11);
  std::normal_distribution<double> normal;
  const std::pair<int, int> shapes[] = {{3, 4}, {4, 3}, {3, 3}, {4, 4}, {3, 4}, {4, 4}, {4, 3}, {3, 3}, {8, 4}};
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [rows, cols] : shapes) {
      Matrix a(rows, cols);
      for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = std::complex<T>(T(normal(rng)), T(normal(rng)));
      if (pass == 1) a.col(0).setZero();  // a rank-deficient one between full-rank ones
      SCOPED_TRACE(::testing::Message() << pass << ": " << rows << "x" << cols);
      const ThinSvd<T> fresh = EigenJacobiThinSvd(a);
      const ThinSvd<T> svd = JacobiMethodThinSvd<T>(a);
      ASSERT_EQ(svd.values.size(), fresh.values.size());
      EXPECT_TRUE(svd.values == fresh.values);
      EXPECT_TRUE(svd.u == fresh.u);
      EXPECT_TRUE(svd.v == fresh.v);
    }
  }
}

// A decomposition into factors kept from earlier ones of other shapes and methods
// (two columns, two rows, Eigen's, LAPACK's) is the one into new factors, bit for bit.
TYPED_TEST(LapackSvdTest, DecompositionIntoKeptFactorsMatchesANewOne) {
  using T = TypeParam;
  using Matrix = ComplexMatrix<T>;
  std::mt19937_64 rng(13);
  std::normal_distribution<double> normal;
  const std::pair<int, int> shapes[] = {{2, 4}, {4, 2}, {16, 2}, {2, 64}, {3, 3}, {2, 2}, {8, 8}, {4, 2}, {2, 8}};
  ThinSvd<T> kept;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [rows, cols] : shapes) {
      Matrix a(rows, cols);
      for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = std::complex<T>(T(normal(rng)), T(normal(rng)));
      if (pass == 1) a.row(0).setZero();  // rank-deficient ones on the second pass
      SCOPED_TRACE(::testing::Message() << pass << ": " << rows << "x" << cols);
      JacobiMethodThinSvd<T>(a, kept);
      ExpectValidThinSvd(a, kept);
      const ThinSvd<T> fresh = JacobiMethodThinSvd<T>(a);
      EXPECT_TRUE(kept.values == fresh.values);
      EXPECT_TRUE(kept.u == fresh.u);
      EXPECT_TRUE(kept.v == fresh.v);
    }
  }
}

TYPED_TEST(LapackSvdTest, EmptyMatrixIsRefused) {
  using T = TypeParam;
  ThinSvd<T> unused;
  EXPECT_THROW(JacobiMethodThinSvd<T>(ComplexMatrix<T>(0, 3)), std::invalid_argument);
  EXPECT_THROW(DivideAndConquerThinSvd<T>(ComplexMatrix<T>(2, 0), unused), std::invalid_argument);
}

// Eigen's Jacobi method leaves its factors uninitialised for such input and LAPACK
// returns NaN: refused, whether the matrix is small (Eigen alone) or large.
TYPED_TEST(LapackSvdTest, EntriesThatAreNotFiniteAreRefused) {
  using T = TypeParam;
  for (const Eigen::Index size : {Eigen::Index{4}, Eigen::Index{20}}) {
    for (const T bad : {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity()}) {
      ComplexMatrix<T> a = ComplexMatrix<T>::Identity(size, size);
      a(1, 2) = bad;
      EXPECT_THROW(JacobiMethodThinSvd<T>(a), InvalidStateError) << size;
    }
  }
}

}  // namespace
}  // namespace zentrix
