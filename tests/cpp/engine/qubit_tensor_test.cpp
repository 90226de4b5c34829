// Site tensor primitives against plain Eigen expressions.
#include "engine/qubit_tensor.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace zentrix {
namespace {

// Fills every element in storage order with a complex number whose real and imaginary parts are
// separate standard normal draws, so a given seed always gives the same matrix.
template <class T>
ComplexMatrix<T> RandomMatrix(Eigen::Index rows, Eigen::Index cols, std::mt19937_64& rng) {
  std::normal_distribution<T> normal;
  ComplexMatrix<T> m(rows, cols);
  for (Eigen::Index i = 0; i < m.size(); ++i) m.data()[i] = {normal(rng), normal(rng)};
  return m;
}

// The three constructor arguments are fixed, so tensors differ only in their components: count
// matrices, each rows by cols, appended in order.
template <class T>
QubitTensor<T> RandomTensor(size_t count, Eigen::Index rows, Eigen::Index cols, std::mt19937_64& rng) {
  QubitTensor<T> tensor(64, 4, 8);
  for (size_t k = 0; k < count; ++k) tensor.components.push_back(RandomMatrix<T>(rows, cols, rng));
  return tensor;
}

// The map views the bond's contiguous values as an Eigen column vector; returning it by value
// copies them into an owning vector that can be cast and put on a diagonal.
template <class T>
Eigen::Matrix<T, Eigen::Dynamic, 1> AsVector(const BondValues<T>& bond) {
  return Eigen::Map<const Eigen::Matrix<T, Eigen::Dynamic, 1>>(bond.data(), static_cast<Eigen::Index>(bond.size()));
}

template <class T>
class QubitTensorTest : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
// Each typed test below runs twice, once with float and once with double elements.
TYPED_TEST_SUITE(QubitTensorTest, Precisions);

TYPED_TEST(QubitTensorTest, ZeroStateSite) {
  using T = TypeParam;
  // The zero state is two 1x1 components, amplitude 1 for the qubit's value 0 and 0 for its value
  // 1, and the three settings are kept as given.
  const auto site = QubitTensor<T>::ZeroState(32, 3, 5);
  ASSERT_EQ(site.components.size(), 2u);
  EXPECT_EQ(site.components[0], ComplexMatrix<T>::Constant(1, 1, T(1)));
  EXPECT_EQ(site.components[1], ComplexMatrix<T>::Zero(1, 1));
  EXPECT_EQ(site.maxBondDimension, 32u);
  EXPECT_EQ(site.threadCountA, 3u);
  EXPECT_EQ(site.threadCountB, 5u);
}

TYPED_TEST(QubitTensorTest, BondScalingAndDivision) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  // Large enough for the parallel path, and a small one for the serial path.
  for (Eigen::Index size : {3, 96}) {
    // Four components of size by size + 1, so the row bond needs size entries and the column bond
    // size + 1.
    const auto original = RandomTensor<T>(4, size, size + 1, rng);
    BondValues<T> rowBond(size), columnBond(size + 1);
    // Values in [0.1, 1) keep every divisor well away from zero, so dividing can undo multiplying
    // within the tolerance.
    std::uniform_real_distribution<T> uniform(T(0.1), T(1));
    for (auto& v : rowBond) v = uniform(rng);
    for (auto& v : columnBond) v = uniform(rng);

    auto tensor = original;
    tensor.MultiplyRowsByBond(rowBond);
    tensor.MultiplyColumnsByBond(columnBond);
    for (size_t k = 0; k < 4; ++k) {
      // Scaling rows by a bond is left multiplication by diag(bond) and scaling columns is right
      // multiplication; the real bond is cast to complex so Eigen can form the product.
      const ComplexMatrix<T> expected = AsVector(rowBond).template cast<std::complex<T>>().asDiagonal() *
                                        original.components[k] *
                                        AsVector(columnBond).template cast<std::complex<T>>().asDiagonal();
      // The size is streamed so a failure shows whether the 3 or the 96 case broke.
      EXPECT_TRUE(tensor.components[k].isApprox(expected, T(1e-5))) << size;
    }
    // Dividing by the same bonds is expected to give back the original components within 1e-5.
    tensor.DivideRowsByBond(rowBond);
    tensor.DivideColumnsByBond(columnBond);
    for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(tensor.components[k].isApprox(original.components[k], T(1e-5)));
  }
}

TYPED_TEST(QubitTensorTest, TrivialBondIsSkippedAndSingleValueBondScales) {
  using T = TypeParam;
  std::mt19937_64 rng(2);
  const auto row = RandomTensor<T>(2, 1, 3, rng);
  auto tensor = row;
  // A one-row tensor with the bond {1}: multiplying and then dividing must leave the component bit
  // for bit equal, which EXPECT_EQ checks exactly.
  tensor.MultiplyRowsByBond({T(1)});
  tensor.DivideRowsByBond({T(1)});
  EXPECT_EQ(tensor.components[0], row.components[0]);
  // A single value other than 1 still scales; halving is exact in binary floating point, so an
  // exact comparison holds.
  tensor.MultiplyRowsByBond({T(0.5)});
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(tensor.components[k], (row.components[k] * T(0.5)).eval());

  // The same check on the column side, with 3x1 components and a one-value column bond.
  const auto column = RandomTensor<T>(2, 3, 1, rng);
  tensor = column;
  tensor.MultiplyColumnsByBond({T(0.5)});
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(tensor.components[k], (column.components[k] * T(0.5)).eval());
}

TYPED_TEST(QubitTensorTest, PauliLetters) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  const auto original = RandomTensor<T>(2, 2, 3, rng);
  const std::complex<T> i(0, 1);
  struct Case {
    std::string letters;
    ComplexMatrix<T> expected0, expected1;
  };
  // X swaps the two components; lower case means the same; Y maps (c0, c1) to (-i c1, i c0); YY
  // gives the original back; z negates component 1; A is expected to leave the tensor unchanged.
  const Case cases[] = {
      {"X", original.components[1], original.components[0]},
      {"x", original.components[1], original.components[0]},
      {"Y", -i * original.components[1], i * original.components[0]},
      {"YY", original.components[0], original.components[1]},
      {"z", original.components[0], -original.components[1]},
      {"A", original.components[0], original.components[1]},
  };
  for (const Case& c : cases) {
    auto tensor = original;
    // Letters are applied left to right, each case to a fresh copy of the original.
    for (char letter : c.letters) tensor.ApplyPauli(letter);
    EXPECT_EQ(tensor.components[0], c.expected0) << c.letters;
    EXPECT_EQ(tensor.components[1], c.expected1) << c.letters;
  }
}

TYPED_TEST(QubitTensorTest, GateMatrixPermutesThroughTheIndexList) {
  using T = TypeParam;
  std::mt19937_64 rng(4);
  const auto original = RandomTensor<T>(4, 2, 2, rng);
  // Exchanges basis states 1 and 3.
  ComplexMatrix<T> permutation = ComplexMatrix<T>::Zero(4, 4);
  // Row out, column in: entries (1,3) and (3,1) exchange gate positions 1 and 3, and the other
  // positions map to themselves.
  permutation(0, 0) = permutation(1, 3) = permutation(2, 2) = permutation(3, 1) = T(1);

  auto tensor = original;
  // Gate position j acts on component index[j]; with the identity list, components 1 and 3 swap,
  // and the call is expected to return 0.
  EXPECT_EQ(tensor.ApplyGateMatrix(permutation, {0, 1, 2, 3}), 0);
  EXPECT_EQ(tensor.components[1], original.components[3]);
  EXPECT_EQ(tensor.components[3], original.components[1]);
  EXPECT_EQ(tensor.components[2], original.components[2]);

  tensor = original;
  // With {0, 2, 1, 3} gate positions 1 and 3 name components 2 and 3, so those swap and component
  // 1 stays.
  tensor.ApplyGateMatrix(permutation, {0, 2, 1, 3});
  EXPECT_EQ(tensor.components[2], original.components[3]);
  EXPECT_EQ(tensor.components[3], original.components[2]);
  EXPECT_EQ(tensor.components[1], original.components[1]);

  // A 1x1 gate scales only the named component.
  tensor = original;
  // A 1x1 gate with the list {2} multiplies component 2 by 2i and leaves the rest alone.
  tensor.ApplyGateMatrix(ComplexMatrix<T>::Constant(1, 1, std::complex<T>(0, 2)), {2});
  EXPECT_EQ(tensor.components[2], (original.components[2] * std::complex<T>(0, 2)).eval());
  EXPECT_EQ(tensor.components[0], original.components[0]);
}

TYPED_TEST(QubitTensorTest, GeneralGateMatrixMixesAllComponents) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  const auto original = RandomTensor<T>(4, 40, 50, rng);
  const auto gate = RandomMatrix<T>(4, 4, rng);
  const std::vector<size_t> idx = {0, 2, 1, 3};
  auto tensor = original;
  // The index list is not the identity, so the test also checks that gate position i writes into
  // component idx[i].
  tensor.ApplyGateMatrix(gate, idx);
  for (Eigen::Index i = 0; i < 4; ++i) {
    ComplexMatrix<T> expected = ComplexMatrix<T>::Zero(40, 50);
    // Component idx[i] becomes the sum over j of gate(i, j) times the original component idx[j];
    // the expected value is built only from originals, so rows already written must not feed later
    // ones.
    for (Eigen::Index j = 0; j < 4; ++j) expected += gate(i, j) * original.components[idx[j]];
    EXPECT_TRUE(tensor.components[idx[i]].isApprox(expected, T(1e-5)));
  }
}

TYPED_TEST(QubitTensorTest, DiagonalScalesComponentsUpToItsSize) {
  using T = TypeParam;
  std::mt19937_64 rng(6);
  const auto original = RandomTensor<T>(2, 2, 2, rng);
  auto tensor = original;
  // A 1x1 diagonal scales only component 0 by i; component 1, past the diagonal's size, stays
  // exactly as it was.
  tensor.ApplyDiagonal(ComplexMatrix<T>::Constant(1, 1, std::complex<T>(0, 1)));
  EXPECT_EQ(tensor.components[0], (original.components[0] * std::complex<T>(0, 1)).eval());
  EXPECT_EQ(tensor.components[1], original.components[1]);
}

TYPED_TEST(QubitTensorTest, MergeGivesAllComponentProducts) {
  using T = TypeParam;
  const auto zero = QubitTensor<T>::ZeroState(64, 1, 1);
  QubitTensor<T> merged(64, 1, 1);
  // The zero state merged with itself through the bond {1} has amplitude 1 only in component 0,
  // the state where both values are 0.
  zero.MergeWith({T(1)}, zero, merged);
  ASSERT_EQ(merged.components.size(), 4u);
  EXPECT_EQ(merged.components[0](0, 0), std::complex<T>(1));
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(merged.components[k](0, 0), std::complex<T>(0));

  std::mt19937_64 rng(7);
  const auto left = RandomTensor<T>(2, 30, 40, rng);
  const auto right = RandomTensor<T>(2, 40, 20, rng);
  BondValues<T> bond(40);
  std::uniform_real_distribution<T> uniform(T(0.1), T(1));
  for (auto& v : bond) v = uniform(rng);
  // The bond has 40 values, matching the left components' 40 columns and the right components' 40
  // rows; merged is reused and must again hold exactly four components.
  left.MergeWith(bond, right, merged);
  ASSERT_EQ(merged.components.size(), 4u);
  for (size_t a = 0; a < 2; ++a) {
    for (size_t b = 0; b < 2; ++b) {
      const ComplexMatrix<T> expected =
          left.components[a] * AsVector(bond).template cast<std::complex<T>>().asDiagonal() * right.components[b];
      // Merged component 2a + b is left[a] diag(bond) right[b], the same ordering as the gate
      // basis states.
      EXPECT_TRUE(merged.components[2 * a + b].isApprox(expected, T(1e-5)));
    }
  }
}

TYPED_TEST(QubitTensorTest, ContractSlicesSumsProductsAndChecksShapes) {
  using T = TypeParam;
  std::mt19937_64 rng(8);
  // Enough work for the parallel path with its critical section.
  const auto a = RandomTensor<T>(16, 30, 40, rng);
  const auto b = RandomTensor<T>(16, 40, 20, rng);
  ComplexMatrix<T> result;
  // The result is the sum over all 16 components of a[k] b[k], a 30x20 matrix; the looser 1e-4
  // tolerance covers float rounding over 16 products with 40-term inner sums.
  a.ContractSlices(b, result);
  ComplexMatrix<T> expected = ComplexMatrix<T>::Zero(30, 20);
  for (size_t k = 0; k < 16; ++k) expected += a.components[k] * b.components[k];
  EXPECT_TRUE(result.isApprox(expected, T(1e-4)));

  // A copy of the result checks that the failing calls below leave it as it was.
  const ComplexMatrix<T> untouched = result;
  try {
    // Here the column and row counts differ (3 against 2) and so do the component counts (2
    // against 3); the message shows the shape check comes first.
    RandomTensor<T>(2, 2, 3, rng).ContractSlices(RandomTensor<T>(3, 2, 3, rng), result);
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "left_columns != right_rows");
  }
  try {
    // Shapes now agree, 3 columns against 3 rows, so only the component count mismatch is left to
    // report.
    RandomTensor<T>(2, 2, 3, rng).ContractSlices(RandomTensor<T>(3, 3, 3, rng), result);
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "left_size != right_size");
  }
  EXPECT_EQ(result, untouched);
}

}  // namespace
}  // namespace zentrix
