/*
 * Checks the library's constant gate matrices, each a double and float pair, against references
 * built here from the textbook forms with FromRows, Kron, Controlled and Permutation, in the bit-0
 * control convention those references fix. Cases lists every pair with its reference and whether
 * it is a fixed unitary gate. The tests walk that table for value, float rounding, unitarity and
 * storage, then check exact bit patterns, permutation images, readiness during static
 * initialisation and SelectPrecision.
 */
#include "foundation/constant_matrices.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace zentrix {
namespace {

using Complex = std::complex<double>;
using Matrix = ComplexMatrixDouble;

// Copied while this unit is being initialised: the constants must already be built.
const ComplexMatrixDouble kHadamardCopiedAtLoad = HadamardMatrixDouble;

// Independent reference matrices, built from the textbook definitions.
Matrix FromRows(int n, std::initializer_list<Complex> row_major) {
  // Fills the n by n matrix row by row and needs exactly n * n values.
  Matrix m(n, n);
  auto value = row_major.begin();
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) m(r, c) = *value++;
  return m;
}

// Kronecker product with `high` on bit b1 and `low` on bit b0 (index b0 + 2*b1).
Matrix Kron(const Matrix& high, const Matrix& low) {
  // Indices put the low qubit in bit 0: Kron(I, X) swaps indices 0 with 1 and 2 with 3, while
  // Kron(X, I) swaps 0 with 2 and 1 with 3.
  Matrix m(4, 4);
  for (int r1 = 0; r1 < 2; ++r1)
    for (int c1 = 0; c1 < 2; ++c1)
      for (int r0 = 0; r0 < 2; ++r0)
        for (int c0 = 0; c0 < 2; ++c0) m(r0 + 2 * r1, c0 + 2 * c1) = high(r1, c1) * low(r0, c0);
  return m;
}

// U on the second qubit, controlled by the first (bit b0 of the index).
Matrix Controlled(const Matrix& u) {
  // p0 and p1 project bit 0 onto 0 and 1. Indices with bit 0 clear are left alone, and u acts on
  // bit 1 of the others. So Controlled(kX) sends 1 to 3 and 3 to 1 and fixes 0 and 2, the image
  // list checked for CX below.
  const Matrix p0 = FromRows(2, {1, 0, 0, 0});
  const Matrix p1 = FromRows(2, {0, 0, 0, 1});
  return Kron(Matrix::Identity(2, 2), p0) + Kron(u, p1);
}

// The permutation matrix sending basis index k to target[k].
Matrix Permutation(std::array<int, 4> target) {
  // Column k gets its one in row target[k]; {0, 2, 1, 3} exchanges indices 1 and 2, that is, the
  // two bits, which makes it the swap reference.
  Matrix m = Matrix::Zero(4, 4);
  for (int k = 0; k < 4; ++k) m(target[k], k) = 1;
  return m;
}

const Complex kI(0, 1);
// The Hadamard entry magnitude, also the factor ECR needs before it is unitary.
const double kS = 1 / std::sqrt(2.0);
const Matrix kX = FromRows(2, {0, 1, 1, 0});
const Matrix kY = FromRows(2, {0, -kI, kI, 0});
const Matrix kZ = FromRows(2, {1, 0, 0, -1});
const Matrix kH = FromRows(2, {kS, kS, kS, -kS});
const Matrix kT = FromRows(2, {1, 0, 0, std::polar(1.0, std::numbers::pi / 4)});
const Matrix kSGate = FromRows(2, {1, 0, 0, kI});
const Matrix kSX = FromRows(2, {Complex(0.5, 0.5), Complex(0.5, -0.5), Complex(0.5, -0.5),
                                Complex(0.5, 0.5)});
// Controlled of a zero block keeps only the ones at (0, 0) and (2, 2), leaving the rows and
// columns of indices 1 and 3 zero for a builder to fill.
const Matrix kRotationTemplate = Controlled(Matrix::Zero(2, 2));

// Holds references to the library objects themselves, not copies, so tests can compare addresses,
// as for S and the storage check; unitary marks the entries that must give the identity when
// multiplied by their adjoint.
struct ConstantCase {
  const char* name;
  const ComplexMatrixDouble& value_double;
  const ComplexMatrixFloat& value_float;
  Matrix expected;
  bool unitary;
};

const std::vector<ConstantCase>& Cases() {
  // Built on the first call, after this file's reference globals exist. The projectors, the
  // one-by-one components, the templates and ECR, stored unnormalised, are marked not unitary.
  // ISwap's reference applies diag(1, i, i, 1) and then swaps indices 1 and 2.
  static const std::vector<ConstantCase> cases = {
      {"Hadamard", HadamardMatrixDouble, HadamardMatrixFloat, kH, true},
      {"PauliX", PauliXMatrixDouble, PauliXMatrixFloat, kX, true},
      {"PauliY", PauliYMatrixDouble, PauliYMatrixFloat, kY, true},
      {"PauliZ", PauliZMatrixDouble, PauliZMatrixFloat, kZ, true},
      {"Identity", IdentityMatrixDouble, IdentityMatrixFloat, Matrix::Identity(2, 2), true},
      {"T", TMatrixDouble, TMatrixFloat, kT, true},
      {"Tdg", TdgMatrixDouble, TdgMatrixFloat, kT.adjoint(), true},
      {"S", SMatrixDouble, SMatrixFloat, kSGate, true},
      {"Sdg", SdgMatrixDouble, SdgMatrixFloat, kSGate.adjoint(), true},
      {"SX", SXMatrixDouble, SXMatrixFloat, kSX, true},
      {"SXdg", SXdgMatrixDouble, SXdgMatrixFloat, kSX.adjoint(), true},
      {"ProjectorZero", ProjectorZeroMatrixDouble, ProjectorZeroMatrixFloat,
       (Matrix::Identity(2, 2) + kZ) / 2, false},
      {"ProjectorOne", ProjectorOneMatrixDouble, ProjectorOneMatrixFloat,
       (Matrix::Identity(2, 2) - kZ) / 2, false},
      {"UnitComponent", UnitComponentMatrixDouble, UnitComponentMatrixFloat,
       Matrix::Constant(1, 1, 1), false},
      {"ZeroComponent", ZeroComponentMatrixDouble, ZeroComponentMatrixFloat,
       Matrix::Zero(1, 1), false},
      {"CX", CXMatrixDouble, CXMatrixFloat, Controlled(kX), true},
      {"CY", CYMatrixDouble, CYMatrixFloat, Controlled(kY), true},
      {"CZ", CZMatrixDouble, CZMatrixFloat, Controlled(kZ), true},
      {"CH", CHMatrixDouble, CHMatrixFloat, Controlled(kH), true},
      {"CS", CSMatrixDouble, CSMatrixFloat, Controlled(kSGate), true},
      {"CSdg", CSdgMatrixDouble, CSdgMatrixFloat, Controlled(kSGate.adjoint()), true},
      {"CSX", CSXMatrixDouble, CSXMatrixFloat, Controlled(kSX), true},
      {"CT", CTMatrixDouble, CTMatrixFloat, Controlled(kT), true},
      {"CPTemplate", CPTemplateDouble, CPTemplateFloat,
       Controlled(FromRows(2, {1, 0, 0, 0})), false},
      {"CRXTemplate", CRXTemplateDouble, CRXTemplateFloat, kRotationTemplate, false},
      {"CRYTemplate", CRYTemplateDouble, CRYTemplateFloat, kRotationTemplate, false},
      {"CRZTemplate", CRZTemplateDouble, CRZTemplateFloat, kRotationTemplate, false},
      {"CUTemplate", CUTemplateDouble, CUTemplateFloat, kRotationTemplate, false},
      // A CX controlled by the first qubit followed by one controlled by the second.
      {"DCX", DCXMatrixDouble, DCXMatrixFloat,
       Permutation({0, 1, 3, 2}) * Controlled(kX), true},
      // IX - XY, X and Y on the first qubit; stored without the factor 1/sqrt(2).
      {"ECR", ECRMatrixDouble, ECRMatrixFloat, Kron(Matrix::Identity(2, 2), kX) - Kron(kX, kY),
       false},
      {"ISwap", ISwapMatrixDouble, ISwapMatrixFloat,
       Matrix(Permutation({0, 2, 1, 3}) * Matrix(Eigen::Vector4cd(1, kI, kI, 1).asDiagonal())), true},
      {"Swap", SwapMatrixDouble, SwapMatrixFloat, Permutation({0, 2, 1, 3}), true},
  };
  return cases;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

TEST(ConstantMatrices, MatchIndependentDefinitions) {
  // The table size is pinned at its 32 entries, so a table that loses or gains a row fails here
  // before any comparison.
  ASSERT_EQ(Cases().size(), 32u);
  for (const ConstantCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.value_double.rows(), c.expected.rows());
    ASSERT_EQ(c.value_double.cols(), c.expected.cols());
    // Each entry must be within 1e-15 of the reference in absolute difference.
    EXPECT_LT((c.value_double - c.expected).cwiseAbs().maxCoeff(), 1e-15);
  }
}

TEST(ConstantMatrices, FloatTwinsAreTheDoublesRoundedToNearest) {
  for (const ConstantCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Eigen's cast converts each double to float, rounding to nearest.
    ComplexMatrixFloat rounded = c.value_double.cast<std::complex<float>>();
    ASSERT_EQ(c.value_float.rows(), rounded.rows());
    ASSERT_EQ(c.value_float.cols(), rounded.cols());
    // Found by address, the single-precision S differs from its rounded double in entry (1, 1)
    // only. That entry is checked on its own and copied into rounded, so the loop still checks the
    // rest.
    if (&c.value_float == &SMatrixFloat) {
      // The one exception: the single-precision cosine of the single-precision pi/2.
      EXPECT_EQ(Bits(c.value_float(1, 1).real()), 0xB33BBD2Eu);
      EXPECT_EQ(c.value_float(1, 1).imag(), 1.0f);
      rounded(1, 1) = c.value_float(1, 1);
    }
    for (Eigen::Index k = 0; k < rounded.size(); ++k) {
      // Comparing bit patterns also tells -0.0 from 0.0, which == would treat as equal.
      EXPECT_EQ(Bits(c.value_float.data()[k].real()), Bits(rounded.data()[k].real())) << k;
      EXPECT_EQ(Bits(c.value_float.data()[k].imag()), Bits(rounded.data()[k].imag())) << k;
    }
  }
}

TEST(ConstantMatrices, FixedGatesAreUnitary) {
  for (const ConstantCase& c : Cases()) {
    if (!c.unitary) continue;
    SCOPED_TRACE(c.name);
    const auto n = c.value_double.rows();
    // norm() on a matrix is the Frobenius norm, so this bounds the whole deviation from the
    // identity; float products get a bound of 1e-6.
    EXPECT_LT((c.value_double * c.value_double.adjoint() - Matrix::Identity(n, n)).norm(), 1e-15);
    const ComplexMatrixFloat product = c.value_float * c.value_float.adjoint();
    EXPECT_LT((product - ComplexMatrixFloat::Identity(n, n)).norm(), 1e-6f);
  }
  // ECR is stored without its 1/sqrt(2), so it is scaled by kS, or by sqrt(0.5f) for float, before
  // the same check.
  const Matrix ecr = ECRMatrixDouble * kS;
  EXPECT_LT((ecr * ecr.adjoint() - Matrix::Identity(4, 4)).norm(), 1e-15);
  const ComplexMatrixFloat ecr_float = ECRMatrixFloat * std::sqrt(0.5f);
  EXPECT_LT((ecr_float * ecr_float.adjoint() - ComplexMatrixFloat::Identity(4, 4)).norm(), 1e-6f);
}

TEST(ConstantMatrices, QuotedBitPatterns) {
  // Three Hadamard entries share one bit pattern, and (1, 1) has the same pattern with the sign
  // bit set. CH(1, 1) equals H(0, 0) because index 1 has the control bit set and the target bit
  // clear.
  for (auto [r, c] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
    EXPECT_EQ(Bits(HadamardMatrixDouble(r, c).real()), 0x3FE6A09E667F3BCDu);
    EXPECT_EQ(Bits(HadamardMatrixFloat(r, c).real()), 0x3F3504F3u);
  }
  EXPECT_EQ(Bits(HadamardMatrixDouble(1, 1).real()), 0xBFE6A09E667F3BCDu);
  EXPECT_EQ(Bits(HadamardMatrixFloat(1, 1).real()), 0xBF3504F3u);
  EXPECT_EQ(Bits(CHMatrixDouble(1, 1).real()), 0x3FE6A09E667F3BCDu);

  // The real and imaginary parts of T's phase differ in their last bit. Tdg must be T's conjugate
  // bit for bit, and CT(3, 3), with both bits set, takes T(1, 1).
  EXPECT_EQ(Bits(TMatrixDouble(1, 1).real()), 0x3FE6A09E667F3BCDu);
  EXPECT_EQ(Bits(TMatrixDouble(1, 1).imag()), 0x3FE6A09E667F3BCCu);
  EXPECT_EQ(TMatrixFloat(1, 1), std::complex<float>(0.70710677f, 0.70710677f));
  EXPECT_EQ(TdgMatrixDouble, TMatrixDouble.conjugate());
  EXPECT_EQ(TdgMatrixFloat, TMatrixFloat.conjugate());
  EXPECT_EQ(CTMatrixDouble(3, 3), TMatrixDouble(1, 1));

  // S keeps the computed cosine; Sdg is exactly -i, so they are not conjugates bit for bit.
  EXPECT_EQ(SMatrixDouble(1, 1), Complex(6.123233995736766e-17, 1));
  EXPECT_EQ(SMatrixFloat(1, 1), std::complex<float>(-4.371139e-08f, 1));
  EXPECT_EQ(SdgMatrixDouble(1, 1), Complex(0, -1));
  EXPECT_NE(SdgMatrixDouble, SMatrixDouble.conjugate());
}

TEST(ConstantMatrices, PermutationsMoveTheStatedIndices) {
  // Returns the row of the largest magnitude in column k, which for a permutation is where index k
  // is sent.
  auto image = [&](const Matrix& m, int k) {
    Eigen::Index row;
    m.col(k).cwiseAbs().maxCoeff(&row);
    return static_cast<int>(row);
  };
  const std::array<int, 4> cx = {0, 3, 2, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(image(CXMatrixDouble, k), cx[k]) << k;
  // Row 1 picks column 3, row 2 column 1, row 3 column 2.
  EXPECT_EQ(DCXMatrixDouble(1, 3), Complex(1));
  // Traced for index 1: the first CX sends it to 3, and the swap of 2 and 3 then sends it to 2.
  EXPECT_EQ(DCXMatrixDouble(2, 1), Complex(1));
  EXPECT_EQ(DCXMatrixDouble(3, 2), Complex(1));
}

TEST(ConstantMatrices, StorageIsSeparateAndAligned) {
  std::set<const void*> blocks;
  for (const ConstantCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Every data pointer is 64-byte aligned and none repeats across all 64 matrices, so even equal
    // constants such as the rotation templates own separate storage.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.value_double.data()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.value_float.data()) % 64, 0u);
    EXPECT_TRUE(blocks.insert(c.value_double.data()).second);
    EXPECT_TRUE(blocks.insert(c.value_float.data()).second);
  }
  // A builder's changes to its copy of one template leave the equal others alone.
  ComplexMatrixDouble crx = CRXTemplateDouble;
  // Writing into the copy's controlled block leaves the library template's entry at zero.
  crx(1, 1) = Complex(0.25, 0.5);
  EXPECT_EQ(CRXTemplateDouble(1, 1), Complex(0));
  EXPECT_EQ(CRYTemplateDouble, kRotationTemplate);
  EXPECT_EQ(CUTemplateDouble, kRotationTemplate);
}

TEST(ConstantMatrices, ReadyForOtherUnitsStaticInitialisers) {
  EXPECT_EQ(kHadamardCopiedAtLoad, HadamardMatrixDouble);
}

TEST(ConstantMatrices, SelectPrecisionPicksTheMatchingTwin) {
  // SelectPrecision returns one of its two arguments by reference, chosen by the template type, so
  // comparing addresses shows which twin comes back.
  EXPECT_EQ(&SelectPrecision<double>(SwapMatrixDouble, SwapMatrixFloat), &SwapMatrixDouble);
  EXPECT_EQ(&SelectPrecision<float>(SwapMatrixDouble, SwapMatrixFloat), &SwapMatrixFloat);
}

}  // namespace
}  // namespace zentrix
