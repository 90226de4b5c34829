// Products on either side of the BLAS threshold equal a product summed in long double.
#include "engine/matrix_product.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <type_traits>

namespace zentrix {
namespace {

// Typed fixture with no members: each TYPED_TEST below runs once for float and once for double.
template <class T>
class MatrixProductTest : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MatrixProductTest, Precisions);

// Each real and imaginary part is a standard normal draw rounded to T; the shared generator
// advances, so successive calls give different matrices.
template <class T>
ComplexMatrix<T> Random(Eigen::Index rows, Eigen::Index cols, std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  ComplexMatrix<T> m(rows, cols);
  for (Eigen::Index i = 0; i < m.size(); ++i) m.data()[i] = {T(normal(rng)), T(normal(rng))};
  return m;
}

// Both factors are widened to long double before multiplying, so the reference's own rounding is
// far below the float or double error being measured.
template <class T>
ComplexMatrix<long double> Exact(const ComplexMatrix<T>& a, const ComplexMatrix<T>& b) {
  return a.template cast<std::complex<long double>>() * b.template cast<std::complex<long double>>();
}

TYPED_TEST(MatrixProductTest, EqualsTheExactProductBelowAndAboveTheThreshold) {
  using T = TypeParam;
  const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-13;
  std::mt19937_64 rng(7);
  // rows, inner, cols: tiny, just below and at the threshold, rectangular, pair-sized.
  const Eigen::Index shapes[][3] = {{1, 1, 1}, {2, 4, 3}, {15, 16, 16}, {16, 16, 16}, {3, 40, 70}, {128, 64, 96}};
  for (const auto& shape : shapes) {
    const ComplexMatrix<T> a = Random<T>(shape[0], shape[1], rng);
    const ComplexMatrix<T> b = Random<T>(shape[1], shape[2], rng);
    const auto exact = Exact(a, b);
    // Each product entry sums `inner` terms of unit-scale normals, so its size and rounding error
    // grow like the square root of the inner dimension; for 128x64x96 in double the bound is 8 ×
    // 1e-13.
    const double scale = std::sqrt(static_cast<double>(shape[1]));
    // A result of another shape, with values in it, is replaced.
    ComplexMatrix<T> product = ComplexMatrix<T>::Constant(2, 5, std::complex<T>(9));
    MultiplyInto(a, b, product);
    ASSERT_EQ(product.rows(), shape[0]);
    ASSERT_EQ(product.cols(), shape[2]);
    EXPECT_LT(static_cast<double>((product.template cast<std::complex<long double>>() - exact).cwiseAbs().maxCoeff()),
              tolerance * scale)
        << shape[0] << "x" << shape[1] << "x" << shape[2];

    // The accumulating call adds a·b onto the matrix's existing contents, so the expected result
    // is this random start plus the exact product.
    const ComplexMatrix<T> start = Random<T>(shape[0], shape[2], rng);
    ComplexMatrix<T> sum = start;
    MultiplyInto(a, b, sum, true);
    const auto expectedSum = (start.template cast<std::complex<long double>>() + exact).eval();
    EXPECT_LT(static_cast<double>((sum.template cast<std::complex<long double>>() - expectedSum).cwiseAbs().maxCoeff()),
              tolerance * scale)
        << "accumulated " << shape[0] << "x" << shape[1] << "x" << shape[2];
  }
}

// EXPECT_EQ compares complex values exactly, so these small shapes pass only if MultiplyInto sums
// the terms in the same order Eigen does.
TYPED_TEST(MatrixProductTest, SmallProductsEqualEigensOwnToTheBit) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  // rows, inner, cols: the shapes of small pairs' merges, and one just below Eigen's switch to its blocked kernel.
  const Eigen::Index shapes[][3] = {{1, 1, 2}, {1, 2, 2}, {2, 2, 1}, {2, 2, 2}, {4, 3, 2}, {6, 6, 7}};
  for (const auto& shape : shapes) {
    const ComplexMatrix<T> a = Random<T>(shape[0], shape[1], rng);
    const ComplexMatrix<T> b = Random<T>(shape[1], shape[2], rng);
    const ComplexMatrix<T> eigen = a * b;
    ComplexMatrix<T> product;
    MultiplyInto(a, b, product);
    ASSERT_EQ(product.rows(), shape[0]);
    ASSERT_EQ(product.cols(), shape[2]);
    for (Eigen::Index i = 0; i < product.size(); ++i) {
      EXPECT_EQ(product.data()[i], eigen.data()[i]) << shape[0] << "x" << shape[1] << "x" << shape[2] << " entry " << i;
    }
  }
}

TYPED_TEST(MatrixProductTest, EmptyInnerDimensionGivesZerosAndMismatchesAreRefused) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  ComplexMatrix<T> product;
  // A 20x0 by 0x30 product is an empty sum for each entry: the result still takes the 20x30 shape,
  // filled with zeros.
  MultiplyInto(ComplexMatrix<T>(20, 0), ComplexMatrix<T>(0, 30), product);
  ASSERT_EQ(product.rows(), 20);
  ASSERT_EQ(product.cols(), 30);
  EXPECT_TRUE(product.isZero());
  // A 20x20 factor times a 21x20 factor has mismatched inner dimensions and throws.
  EXPECT_THROW(MultiplyInto(Random<T>(20, 20, rng), Random<T>(21, 20, rng), product), std::invalid_argument);
  ComplexMatrix<T> wrongSum = Random<T>(20, 19, rng);
  // When accumulating, the existing 20x19 target cannot hold the 20x20 product, and the call
  // throws.
  EXPECT_THROW(MultiplyInto(Random<T>(20, 20, rng), Random<T>(20, 20, rng), wrongSum, true), std::invalid_argument);
}

}  // namespace
}  // namespace zentrix
