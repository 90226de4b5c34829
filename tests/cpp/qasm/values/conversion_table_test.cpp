/*
 * Checks Convert over every kind of classical value. Each row pairs a value, a target type and a
 * conversion kind, Implicit or Cast, with the expected value or error code. Further tests confirm
 * that arrays convert only to an identical element type and shape, and that the conversion table
 * holds one usable row per ordered pair of type categories.
 */
#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <set>

#include "foundation/math_constants.hpp"
#include "qasm/values/conversion_table.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
using T = ClassicalType;
using enum ConversionKind;
namespace code = qasm_code;

// Positive infinity, for rows that must refuse non-finite floats.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One conversion: kind chooses whether the implicit or the cast rules apply, and expected holds
// either the converted value or the error code.
struct ConversionCase {
  const char* label;
  ClassicalValue value;
  ClassicalType target;
  ConversionKind kind;
  Expected expected;
};

// Expected values follow C99 conversions and the language's casting rules:
// integers convert by their bits modulo 2^n, floats truncate toward zero,
// bit[n] reads as n-bit two's complement, angles are k * 2pi / 2^n.
TEST(ConversionTable, ConvertsAsTheLanguageDefines) {
  // Worked rows: uint[8](300.9) truncates to 300 and wraps to 44, and uint[8](-1.5) truncates to
  // -1 and wraps to 255. angle[4] = -pi/2 is -4 steps of 2pi/16, which wraps to 12. 2pi * 127/512
  // in angle[8] is 63.5 steps, a tie rounded to even 64. Narrowing angle[8] 248 to 4 bits gives
  // 15.5, which rounds to 16 and wraps to 0. bit[n] reads signed only at its own width: "100" is
  // -4 as int[3] but 4 as an unsized int.
  const ConversionCase cases[] = {
      // int[n] <-> uint[n] keep the bits; out-of-range integers wrap.
      {"uint[8] 255 -> int[8]", U(255, 8), T::Int(8), Implicit, I(-1, 8)},
      {"int[8] -1 -> uint[8]", I(-1, 8), T::UInt(8), Implicit, U(255, 8)},
      {"int[8] -128 -> uint[8]", I(-128, 8), T::UInt(8), Cast, U(128, 8)},
      {"uint[8](300)", I(300), T::UInt(8), Cast, U(44, 8)},
      {"int 300 -> int[8]", I(300), T::Int(8), Implicit, I(44, 8)},
      {"int 200 -> int[8]", I(200), T::Int(8), Implicit, I(-56, 8)},
      {"uint max -> int", U(UINT64_MAX), T::Int(), Cast, I(-1)},
      {"int -1 -> uint[64]", I(-1), T::UInt(64), Implicit, U(UINT64_MAX, 64)},
      // float -> integer truncates toward zero, then wraps like an integer.
      {"int(2.7)", F(2.7), T::Int(), Cast, I(2)},
      {"int(-2.7)", F(-2.7), T::Int(), Cast, I(-2)},
      {"uint[8](-1.5)", F(-1.5), T::UInt(8), Cast, U(255, 8)},
      {"uint[8](300.9)", F(300.9), T::UInt(8), Cast, U(44, 8)},
      {"int(1e20)", F(1e20), T::Int(), Cast, I(7766279631452241920)},  // 1e20 - 5 * 2^64
      {"int(nan)", F(kNaN), T::Int(), Cast, code::kNumberOutOfRange},
      {"uint(inf)", F(kInf), T::UInt(), Implicit, code::kNumberOutOfRange},
      // bit[n] <-> int[n]/uint[n]: two's complement, same width only.
      {"int[3] z = \"100\"", Bits("100"), T::Int(3), Implicit, I(-4, 3)},
      {"uint[3](\"100\")", Bits("100"), T::UInt(3), Cast, U(4, 3)},
      {"int(\"100\")", Bits("100"), T::Int(), Cast, I(4)},
      {"int[4](\"100\")", Bits("100"), T::Int(4), Cast, code::kDataSizeMismatch},
      {"bit[3](int[3] -4)", I(-4, 3), T::BitRegister(3), Cast, Bits("100")},
      {"bit[4] b = 5", I(5), T::BitRegister(4), Implicit, Bits("0101")},
      {"bit[4](int[8] 5)", I(5, 8), T::BitRegister(4), Cast, code::kDataSizeMismatch},
      {"bit[4](\"101\")", Bits("101"), T::BitRegister(4), Cast, code::kDataSizeMismatch},
      // bool and bit.
      {"bit[4](true)", B(true), T::BitRegister(4), Cast, Bits("0001")},
      {"int(true)", B(true), T::Int(), Implicit, I(1)},
      {"float(false)", B(false), T::Float(64), Cast, F(0.0, 64)},
      {"bool(7)", I(7), T::Bool(), Cast, B(true)},
      {"bool(0)", I(0), T::Bool(), Cast, B(false)},
      {"bit b = 2", I(2), T::Bit(), Implicit, ClassicalValue::Bit(true)},
      {"bool(-0.5)", F(-0.5), T::Bool(), Cast, B(true)},
      {"bool(0.0)", F(0.0), T::Bool(), Cast, B(false)},
      {"bool(\"000\")", Bits("000"), T::Bool(), Cast, B(false)},
      {"bool(\"010\")", Bits("010"), T::Bool(), Cast, B(true)},
      {"bool(angle 0)", A(0, 4), T::Bool(), Cast, B(false)},
      {"bool = bit", ClassicalValue::Bit(true), T::Bool(), Implicit, B(true)},
      // float -> angle[n]: nearest multiple of 2pi/2^n, ties to even.
      {"angle[4] = pi", F(kPi), T::Angle(4), Implicit, A(8, 4)},
      {"angle[6] = pi/2", F(kPi / 2), T::Angle(6), Implicit, A(16, 6)},
      {"angle[8] = 7*(pi/8)", F(7 * (kPi / 8)), T::Angle(8), Implicit, A(112, 8)},
      {"angle[8](2pi * 127/512): tie to even", F(2 * kPi * (127.0 / 512.0)), T::Angle(8), Cast, A(64, 8)},
      {"angle[4] = -pi/2", F(-kPi / 2), T::Angle(4), Implicit, A(12, 4)},
      {"angle[4] = 2pi", F(2 * kPi), T::Angle(4), Implicit, A(0, 4)},
      {"angle[4] = int 1: an integer value is no angle", I(1), T::Angle(4), Implicit, code::kInvalidDataType},
      {"angle[4](1): no cast from int", I(1), T::Angle(4), Cast, code::kInvalidDataType},
      {"angle(inf)", F(kInf), T::Angle(8), Cast, code::kNumberOutOfRange},
      {"float(angle[4] pi)", A(8, 4), T::Float(64), Cast, F(kPi, 64)},
      // angle precision: zeros appended below, or rounded to nearest even.
      {"angle[8](angle[4] 8)", A(8, 4), T::Angle(8), Implicit, A(128, 8)},
      {"angle[4](angle[8] 24): 1.5 -> 2", A(24, 8), T::Angle(4), Cast, A(2, 4)},
      {"angle[4](angle[8] 40): 2.5 -> 2", A(40, 8), T::Angle(4), Cast, A(2, 4)},
      {"angle[4](angle[8] 25)", A(25, 8), T::Angle(4), Cast, A(2, 4)},
      {"angle[4](angle[8] 248): 15.5 -> 16 wraps", A(248, 8), T::Angle(4), Cast, A(0, 4)},
      // angle <-> bit[n] copy the bits, same width only.
      {"bit[4](angle[4] 9)", A(9, 4), T::BitRegister(4), Cast, Bits("1001")},
      {"angle[4](\"1001\")", Bits("1001"), T::Angle(4), Cast, A(9, 4)},
      {"bit[8](angle[4])", A(9, 4), T::BitRegister(8), Cast, code::kDataSizeMismatch},
      // float widths and complex.
      {"float[32](0.1)", F(0.1), T::Float(32), Implicit, F(static_cast<double>(0.1f), 32)},
      {"complex(3)", I(3), T::Complex(64), Implicit, Z({3.0, 0.0}, 64)},
      {"complex[float[32]] from complex[float[64]]", Z({0.1, -0.2}, 64), T::Complex(32), Implicit,
       Z({static_cast<double>(0.1f), static_cast<double>(-0.2f)}, 32)},
      // The casts the language forbids.
      {"bit[4](1.0)", F(1.0), T::BitRegister(4), Cast, code::kInvalidDataType},
      {"float(\"0101\")", Bits("0101"), T::Float(), Cast, code::kInvalidDataType},
      {"int(angle)", A(3, 4), T::Int(), Cast, code::kInvalidDataType},
      {"angle(true)", B(true), T::Angle(4), Cast, code::kInvalidDataType},
      {"float(complex)", Z({1.0, 0.0}), T::Float(), Implicit, code::kInvalidDataType},
      {"int(complex)", Z({1.0, 0.0}), T::Int(), Cast, code::kInvalidDataType},
      {"bool(complex)", Z({1.0, 0.0}), T::Bool(), Cast, code::kInvalidDataType},
  };
  for (const ConversionCase& c : cases) ExpectOutcome(c.expected, Convert(c.value, c.target, c.kind), c.label);
}

// A whole-array conversion succeeds only when element type and dimensions match exactly. A
// differing element type gives kInvalidDataType, while a differing length, a differing rank or an
// array-scalar mismatch gives kDataSizeMismatch, even under Cast.
TEST(ConversionTable, ArraysConvertOnlyToTheirOwnTypeAndShape) {
  const T ints = T::Array(T::Int(8), {2});
  const ClassicalValue a = ClassicalValue::Array(ints, {I(1, 8), I(-2, 8)});
  ExpectOutcome(a, Convert(a, ints, Implicit), "same type");
  // Only the element width differs here, int[16] against int[8], and that counts as a type
  // mismatch rather than a size one.
  EXPECT_EQ(code::kInvalidDataType, Convert(a, T::Array(T::Int(16), {2}), Implicit).code());
  EXPECT_EQ(code::kDataSizeMismatch, Convert(a, T::Array(T::Int(8), {3}), Implicit).code());
  // This has the same element count as {2} but another rank, and it still mismatches.
  EXPECT_EQ(code::kDataSizeMismatch, Convert(a, T::Array(T::Int(8), {2, 1}), Implicit).code());
  EXPECT_EQ(code::kDataSizeMismatch, Convert(a, T::Int(8), Cast).code());
  // The reverse direction, a scalar into an array type, is refused the same way.
  EXPECT_EQ(code::kDataSizeMismatch, Convert(I(1, 8), ints, Implicit).code());
}

// One row per ordered pair, and no row that nothing may use.
TEST(ConversionTable, EachPairHasOneRow) {
  // Keyed by (from, to), so insert returns false for a second row of the same ordered pair.
  std::set<std::pair<TypeCategory, TypeCategory>> seen;
  for (const ConversionRow& row : ConversionTable()) {
    EXPECT_TRUE(seen.insert({row.from, row.to}).second) << static_cast<int>(row.from) << "->" << static_cast<int>(row.to);
    // A row that allows neither a cast nor an implicit conversion would never be used.
    EXPECT_TRUE(row.cast || row.implicit);
  }
}

}  // namespace
}  // namespace zentrix::qasm
