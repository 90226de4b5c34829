/*
 * Checks classical types and values: how a type is named as a program writes it, which designator
 * widths and array ranks are accepted, and how a value wraps to its declared width. It also checks
 * how array dimensions compare and copy, and that values compare by type and content while reading
 * the wrong kind throws.
 */
#include <gtest/gtest.h>

#include <variant>

#include "qasm/values/classical_type.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
using T = ClassicalType;
namespace code = qasm_code;

TEST(ClassicalType, NamesAsAProgramWritesThem) {
  const std::pair<T, const char*> names[] = {
      {T::Bool(), "bool"},
      {T::Bit(), "bit"},
      {T::BitRegister(3), "bit[3]"},
      {T::Int(8), "int[8]"},
      {T::UInt(), "uint"},
      {T::Angle(20), "angle[20]"},
      {T::Complex(64), "complex[float[64]]"},
      {T::Complex(), "complex"},
      {T::Array(T::UInt(4), {2, 3}), "array[uint[4], 2, 3]"},
  };
  for (const auto& [type, name] : names) EXPECT_EQ(name, type.Name());
}

// Widths of zero or below are refused for every sized kind, and integers stop at 64 bits. Floats
// and complex components accept only 32 or 64, bit registers take wide widths such as 1000, and
// bool takes no designator at all.
TEST(ClassicalType, DesignatorsTheLibraryHolds) {
  const std::tuple<ScalarKind, int64_t, int32_t> cases[] = {
      {ScalarKind::Int, 0, code::kNonNegativeIntegerExpected},
      {ScalarKind::UInt, -1, code::kNonNegativeIntegerExpected},
      {ScalarKind::Bit, 0, code::kNonNegativeIntegerExpected},
      {ScalarKind::Int, 1, code::kNoError},
      {ScalarKind::Int, 64, code::kNoError},
      {ScalarKind::UInt, 65, code::kFeatureNotSupported},
      {ScalarKind::Angle, 64, code::kNoError},
      {ScalarKind::Float, 32, code::kNoError},
      {ScalarKind::Float, 16, code::kOnlyFloat32Or64Supported},
      {ScalarKind::Complex, 128, code::kOnlyFloat32Or64Supported},
      {ScalarKind::Bit, 1000, code::kNoError},
      {ScalarKind::Bool, 1, code::kInvalidDataType},
  };
  for (const auto& [kind, n, expected] : cases)
    EXPECT_EQ(expected, CheckDesignator(kind, n)) << T{kind}.Name() << "[" << n << "]";
  // Arrays of bit registers are refused, and arrays allow at most seven dimensions; an eighth
  // gives kFeatureNotSupported.
  EXPECT_EQ(code::kInvalidDataType, CheckDeclaredType(T::Array(T::BitRegister(2), {2})));
  EXPECT_EQ(code::kNoError, CheckDeclaredType(T::Array(T::Float(32), {1, 1, 1, 1, 1, 1, 1})));
  EXPECT_EQ(code::kFeatureNotSupported, CheckDeclaredType(T::Array(T::Float(32), {1, 1, 1, 1, 1, 1, 1, 1})));
}

// A value holds no more than its declared width.
TEST(ClassicalValue, HoldsItsDeclaredWidth) {
  // The expected numbers are wrapped: -56 is 200 - 256 read as signed 8 bits while the pattern
  // stays 200, 44 is 300 mod 256, and 3 is 19 mod 16.
  EXPECT_EQ(-56, I(200, 8).AsInt());
  EXPECT_EQ(200u, I(200, 8).Pattern());
  EXPECT_EQ(44u, U(300, 8).Pattern());
  EXPECT_EQ(-1, I(-1).AsInt());
  EXPECT_EQ(3u, A(19, 4).Pattern());
  EXPECT_EQ(static_cast<double>(0.1f), F(0.1, 32).AsFloat());
  EXPECT_EQ(0.1, F(0.1, 64).AsFloat());
  EXPECT_DOUBLE_EQ(std::numbers::pi / 2, A(4, 4).Radians());
  EXPECT_EQ(T::BitRegister(4), Bits("1_010").Type());
  EXPECT_EQ(64u, T::Int().Bits());
  EXPECT_EQ(1u, T::Bit().Bits());
  EXPECT_EQ(6u, T::Array(T::Int(), {2, 3}).ElementCount());
}

// The dimensions are held apart from the type: a type whose dimensions were
// only read still equals the scalar, and a copy's dimensions are its own.
TEST(ClassicalType, ShapesCompareByDimensionsAndCopyApart) {
  T read = T::Int(8);
  // Reading dims[3] through the non-const reader yields 0 and leaves the type equal to the plain
  // int[8].
  EXPECT_EQ(0u, read.dims[3]);  // the non-const reader
  EXPECT_EQ(T::Int(8), read);
  const T wide = T::Array(T::Int(8), {2, 3});
  T copy = wide;
  copy.dims[1] = 4;
  EXPECT_EQ(3u, wide.dims[1]);
  EXPECT_NE(wide, copy);
  // Dimension order counts: 2 by 3 differs from 3 by 2.
  EXPECT_NE(T::Array(T::Int(8), {2, 3}), T::Array(T::Int(8), {3, 2}));
  EXPECT_EQ(T::Array(T::Int(8), {2, 3}), wide);
}

// Values compare by type and content, arrays element by element however their
// storage was made; reading another kind than the value holds is a
// programming error, not a value.
TEST(ClassicalValue, ComparesByContentAndRefusesReadsOfAnotherKind) {
  const T pair = T::Array(T::Int(8), {2});
  EXPECT_EQ(ClassicalValue::Array(pair, {I(1, 8), I(2, 8)}), ClassicalValue::Array(pair, {I(1, 8), I(2, 8)}));
  EXPECT_NE(ClassicalValue::Array(pair, {I(1, 8), I(2, 8)}), ClassicalValue::Array(pair, {I(1, 8), I(3, 8)}));
  EXPECT_EQ(Bits("101"), Bits("101"));
  EXPECT_NE(Bits("101"), Bits("100"));
  EXPECT_NE(I(1), U(1));
  EXPECT_NE(ClassicalValue::Bool(true), ClassicalValue::Bit(true));
  // NaN compares unequal to itself, as floating-point equality gives.
  EXPECT_NE(F(kNaN), F(kNaN));
  // A read of another kind than the value holds surfaces as std::bad_variant_access rather than as
  // a converted value.
  EXPECT_THROW((void)I(1).AsFloat(), std::bad_variant_access);
  EXPECT_THROW((void)F(1.0).Pattern(), std::bad_variant_access);
  EXPECT_THROW((void)I(1).Bits(), std::bad_variant_access);
  EXPECT_THROW((void)Bits("1").Elements(), std::bad_variant_access);
  EXPECT_THROW((void)Z({1.0, 2.0}).AsFloat(), std::bad_variant_access);
}

}  // namespace
}  // namespace zentrix::qasm
