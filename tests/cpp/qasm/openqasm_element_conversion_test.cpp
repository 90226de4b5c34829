/*
 * Tests the reader's element conversions: the free ConvertArrayElementTo* functions, the reader's
 * GetArrayElementAs* methods and its ReadElementAs* readers. Each test declares variables on a
 * bare reader, stores values through Storage() setters and then checks every conversion of one
 * element against expected results. Failures are checked by the exception message and by the
 * reader's errorCode, which is reset to 0 before each call so an earlier code cannot satisfy the
 * check. The last test builds let aliases by hand and reads through them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "openqasm_test_support.hpp"

namespace zentrix {
namespace {

using openqasm_test::Declare;
using openqasm_test::Piece;

// Marks rows whose float results are NaN; since NaN never equals itself, those rows take the isnan
// branch of the loop instead of EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What every conversion gives for element 1 of one source variable.
struct Row {
  std::string source;
  const QASMVariable* variable;
  // Also the expected bool, as bit != 0, so each row has no bool field of its own.
  uint8_t bit;
  int64_t signed_value;
  // The same element read as unsigned; for int -7 this is 2^64 - 7, which is UINT64_MAX - 6.
  uint64_t unsigned_value;
  float float32;
  std::complex<float> complex64;
  double float64;  // NaN: expect NaN
  std::complex<double> complex128;
  uint64_t angle_fraction;
};

TEST(ElementConversion, EverySourceTypeToEveryTarget) {
  OpenQASM reader(RunSettings{});
  // Element 1 of c is a single 1, yet its row expects 3 for the integer, float and complex
  // results, because an integer read of a bit element takes the whole register.
  QASMVariable& bits = Declare(reader, 0, QASMDataType::Bit, "c", {3}, 0);
  bits.Storage().SetBit(0, 1);
  bits.Storage().SetBit(1, 1);  // 1, 1, 0: the whole register is 3
  QASMVariable& ints = Declare(reader, 0, QASMDataType::Int, "i", {2}, 64);
  ints.Storage().SetInt64(1, -7);
  QASMVariable& uints = Declare(reader, 0, QASMDataType::UInt, "u", {2}, 64);
  // 2^63 + 1 is expected to read as INT64_MIN + 1 when signed; as a double it rounds to 2^63, so
  // the float rows expect 9.223372036854775808e18.
  uints.Storage().SetUInt64(1, (uint64_t{1} << 63) + 1);
  QASMVariable& f32 = Declare(reader, 0, QASMDataType::Float32, "f", {2}, 32);
  f32.Storage().SetFloat32(1, -1.5f);
  QASMVariable& nan = Declare(reader, 0, QASMDataType::Float64, "n", {2}, 64);
  nan.Storage().SetFloat64(1, kNaN);
  QASMVariable& huge = Declare(reader, 0, QASMDataType::Float64, "h", {2}, 64);
  // 1e300 does not fit in a float, so the row expects float infinity; it expects 0 as unsigned and
  // INT64_MIN as signed.
  huge.Storage().SetFloat64(1, 1e300);
  QASMVariable& c64 = Declare(reader, 0, QASMDataType::Complex64, "z", {2}, 64);
  c64.Storage().SetComplex64(1, 2.5f, -1.0f);
  QASMVariable& c128 = Declare(reader, 0, QASMDataType::Complex128, "w", {2}, 128);
  c128.Storage().SetComplex128(1, 0.0, 3.0);
  QASMVariable& bools = Declare(reader, 0, QASMDataType::Bool, "b", {2}, 0);
  bools.Storage().SetBool(1, 1);
  QASMVariable& angles = Declare(reader, 0, QASMDataType::Angle, "a", {2}, 64);
  AngleValue nearlyFull;
  // This is 2^64 - 4096, so the signed result is expected to be -4096 while the float results are
  // expected to be 0.0.
  nearlyFull.fraction = UINT64_MAX - 4095;  // within epsilon of a full turn
  angles.Storage().SetAngle(1, nearlyFull);

  const uint64_t twoTo63 = uint64_t{1} << 63;
  // Every row is read at element 1, except that complex128 and angle expect bit 0: w's real part
  // is 0, and the angle's fraction reads as 0.0.
  const std::vector<Row> rows = {
      {"bit", &bits, 1, 3, 3, 3.0f, {3.0f, 0.0f}, 3.0, {3.0, 0.0}, AngleValue::FromDouble(3.0).fraction},
      {"int", &ints, 1, -7, UINT64_MAX - 6, -7.0f, {-7.0f, 0.0f}, -7.0, {-7.0, 0.0}, UINT64_MAX - 6},
      {"uint", &uints, 1, INT64_MIN + 1, twoTo63 + 1, 9.223372036854775808e18f, {9.223372036854775808e18f, 0.0f},
       9.223372036854775808e18, {9.223372036854775808e18, 0.0}, AngleValue::FromDouble(9.223372036854775808e18).fraction},
      {"float32", &f32, 1, -1, UINT64_MAX, -1.5f, {-1.5f, 0.0f}, -1.5, {-1.5, 0.0},
       AngleValue::FromDouble(-1.5).fraction},
      {"float64 NaN", &nan, 1, INT64_MIN, twoTo63, std::numeric_limits<float>::quiet_NaN(), {0, 0}, kNaN, {0, 0},
       twoTo63},
      {"float64 1e300", &huge, 1, INT64_MIN, 0, std::numeric_limits<float>::infinity(),
       {std::numeric_limits<float>::infinity(), 0.0f}, 1e300, {1e300, 0.0}, AngleValue::FromDouble(1e300).fraction},
      {"complex64", &c64, 1, 2, 2, 2.5f, {2.5f, -1.0f}, 2.5, {2.5, -1.0}, AngleValue::FromFloat(2.5f).fraction},
      {"complex128", &c128, 0, 0, 0, 0.0f, {0.0f, 3.0f}, 0.0, {0.0, 3.0}, 0},
      {"bool", &bools, 1, 1, 1, 1.0f, {1.0f, 0.0f}, 1.0, {1.0, 0.0}, AngleValue::FromDouble(1.0).fraction},
      {"angle", &angles, 0, -4096, UINT64_MAX - 4095, 0.0f, {0.0f, 0.0f}, 0.0, {0.0, 0.0}, UINT64_MAX - 4095},
  };
  // Each row runs through every converter, and then through the readers, which must give the same
  // results for plain variables.
  for (const Row& row : rows) {
    const QASMVariable& v = *row.variable;
    EXPECT_EQ(ConvertArrayElementToBit(reader, v, 1), row.bit) << row.source;
    EXPECT_EQ(ConvertArrayElementToBool(reader, v, 1), row.bit != 0) << row.source;
    EXPECT_EQ(ConvertArrayElementToSignedInt64(reader, v, 1), row.signed_value) << row.source;
    EXPECT_EQ(ConvertArrayElementToUInt64(reader, v, 1), row.unsigned_value) << row.source;
    EXPECT_EQ(reader.GetArrayElementAsAngle(v, 1).fraction, row.angle_fraction) << row.source;
    EXPECT_EQ(reader.ReadElementAsAngle(&v, 1).fraction, row.angle_fraction) << row.source;
    // A NaN source skips the exact comparisons and the reader checks; only the float, float64 and
    // complex128 real results are tested for NaN.
    if (std::isnan(row.float64)) {
      EXPECT_TRUE(std::isnan(ConvertArrayElementToFloat32(reader, v, 1))) << row.source;
      EXPECT_TRUE(std::isnan(reader.GetArrayElementAsFloat64(v, 1))) << row.source;
      EXPECT_TRUE(std::isnan(reader.GetArrayElementAsComplex128(v, 1).real())) << row.source;
      continue;
    }
    EXPECT_EQ(ConvertArrayElementToFloat32(reader, v, 1), row.float32) << row.source;
    EXPECT_EQ(ConvertArrayElementToComplex64(reader, v, 1), row.complex64) << row.source;
    EXPECT_EQ(reader.GetArrayElementAsFloat64(v, 1), row.float64) << row.source;
    EXPECT_EQ(reader.GetArrayElementAsComplex128(v, 1), row.complex128) << row.source;
    // The alias-following readers give the same for plain variables.
    EXPECT_EQ(reader.ReadElementAsBit(&v, 1), row.bit) << row.source;
    EXPECT_EQ(reader.ReadElementAsBool(&v, 1), row.bit != 0) << row.source;
    EXPECT_EQ(reader.ReadElementAsInt64(&v, 1), row.signed_value) << row.source;
    EXPECT_EQ(reader.ReadElementAsUInt64(&v, 1), row.unsigned_value) << row.source;
    EXPECT_EQ(reader.ReadElementAsFloat32(&v, 1), row.float32) << row.source;
    EXPECT_EQ(reader.ReadElementAsComplex64(&v, 1), row.complex64) << row.source;
    EXPECT_EQ(reader.ReadElementAsFloat64(&v, 1), row.float64) << row.source;
    EXPECT_EQ(reader.ReadElementAsComplex128(&v, 1), row.complex128) << row.source;
  }
  // An int angle is a raw fraction; angles are copied whole, size included.
  AngleValue small;
  // A 3-bit angle; the comparison of the whole value below also checks that the size was kept.
  small.fraction = 5;
  small.size = 3;
  angles.Storage().SetAngle(0, small);
  EXPECT_EQ(reader.GetArrayElementAsAngle(angles, 0), small);
  ints.Storage().SetInt64(0, 6);
  // An int becomes the raw fraction 6 without any scaling to a turn.
  EXPECT_EQ(reader.GetArrayElementAsAngle(ints, 0).fraction, 6u);
  // Bit bytes other than 1: the bit conversion passes them on, the bool one does not.
  bits.Storage().SetBit(2, 2);
  EXPECT_EQ(ConvertArrayElementToBit(reader, bits, 2), 2);
  EXPECT_EQ(ConvertArrayElementToBool(reader, bits, 2), true);
}

TEST(ElementConversion, FailuresCarryTheirCodes) {
  OpenQASM reader(RunSettings{});
  QASMVariable& empty = Declare(reader, 0, QASMDataType::Int, "e");
  // After Reset every converter is expected to throw runtime_error with that text and to set code
  // 42.
  empty.Reset();  // data type None
  const std::vector<std::function<void()>> conversions = {
      [&] { ConvertArrayElementToBit(reader, empty, 0); },
      [&] { ConvertArrayElementToBool(reader, empty, 0); },
      [&] { ConvertArrayElementToSignedInt64(reader, empty, 0); },
      [&] { ConvertArrayElementToUInt64(reader, empty, 0); },
      [&] { ConvertArrayElementToFloat32(reader, empty, 0); },
      [&] { ConvertArrayElementToComplex64(reader, empty, 0); },
      [&] { reader.GetArrayElementAsFloat64(empty, 0); },
      [&] { reader.GetArrayElementAsComplex128(empty, 0); },
      [&] { reader.GetArrayElementAsAngle(empty, 0); },
  };
  for (const auto& convert : conversions) {
    reader.errorCode = 0;
    try {
      convert();
      // Reached only when a conversion returns instead of throwing.
      ADD_FAILURE();
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Data type not supported for conversion.\n");
    }
    EXPECT_EQ(reader.errorCode, 42);
  }

  QASMVariable& f = Declare(reader, 0, QASMDataType::Float64, "f", {2}, 64);
  // Index 2 is past the two elements; these converters are expected to throw std::out_of_range,
  // not the coded runtime_error the readers throw.
  EXPECT_THROW(ConvertArrayElementToUInt64(reader, f, 2), std::out_of_range);
  EXPECT_THROW(reader.GetArrayElementAsFloat64(f, 2), std::out_of_range);

  // The readers refuse a missing variable (18) and an index beyond it (23).
  const std::vector<std::pair<const QASMVariable*, uint64_t>> refused = {{nullptr, 0}, {&f, 2}};
  for (const auto& [variable, index] : refused) {
    // A null variable is expected to give 18, and index 2 of f to give 23; both carry the same
    // message.
    const int32_t code = variable == nullptr ? 18 : 23;
    const std::vector<std::function<void()>> readers = {
        [&] { reader.ReadElementAsBit(variable, index); },
        [&] { reader.ReadElementAsInt64(variable, index); },
        [&] { reader.ReadElementAsUInt64(variable, index); },
        [&] { reader.ReadElementAsFloat32(variable, index); },
        [&] { reader.ReadElementAsFloat64(variable, index); },
        [&] { reader.ReadElementAsComplex64(variable, index); },
        [&] { reader.ReadElementAsComplex128(variable, index); },
        [&] { reader.ReadElementAsBool(variable, index); },
        [&] { reader.ReadElementAsAngle(variable, index); },
    };
    for (const auto& read : readers) {
      reader.errorCode = 0;
      try {
        read();
        ADD_FAILURE();
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error in the parameter name.\n");
      }
      EXPECT_EQ(reader.errorCode, code);
    }
  }
}

TEST(ElementConversion, ReadersFollowLetAliases) {
  OpenQASM reader(RunSettings{});
  // Only element 3 is set, so c read whole as an integer is 2^3 = 8, the value expected through b
  // below.
  QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 0);
  c.Storage().SetBit(3, 1);
  // let a = c[3] ++ c[0:1]; and an alias of that alias.
  QASMVariable& a = Declare(reader, 0, QASMDataType::Bit, "a", {3}, 0);
  a.isAlias = true;
  a.aliasParts = {Piece(0, 0, {3}), Piece(0, 0, {0, 1})};
  QASMVariable& b = Declare(reader, 1, QASMDataType::Bit, "b", {1}, 0);
  b.isAlias = true;
  b.aliasParts = {Piece(1, 0, {0})};
  // a[0] is c[3], which is 1; a[1] is c[0], which is 0.
  EXPECT_EQ(reader.ReadElementAsBit(&a, 0), 1);
  EXPECT_EQ(reader.ReadElementAsBit(&a, 1), 0);
  // b has one element that leads through a to c[3], so it reads 1.
  EXPECT_EQ(reader.ReadElementAsBit(&b, 0), 1);
  EXPECT_TRUE(reader.ReadElementAsBool(&b, 0));
  // An integer read of a bit element reads the register that holds it whole.
  EXPECT_EQ(reader.ReadElementAsUInt64(&b, 0), 8u);
  reader.errorCode = 0;
  // a has three elements, so index 3 is out of range and is expected to give 23.
  EXPECT_THROW(reader.ReadElementAsBit(&a, 3), std::runtime_error);
  EXPECT_EQ(reader.errorCode, 23);
  // a[2] now leads to c[9], but c has only four elements, so reading a[2] is also expected to give
  // 23.
  a.aliasParts[1].indices = {0, 9};  // beyond c
  reader.errorCode = 0;
  EXPECT_THROW(reader.ReadElementAsBit(&a, 2), std::runtime_error);
  EXPECT_EQ(reader.errorCode, 23);
}

}  // namespace
}  // namespace zentrix
