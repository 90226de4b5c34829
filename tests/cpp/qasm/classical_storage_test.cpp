/*
 * Checks the classical storage behind QASM variables: ClassicalArray's typed accessors,
 * QASMVariable's sizing and refusals, AngleValue's mapping between radians and a fraction of a
 * turn, BitArray's numeric conversions, and the typed reads that pick bit positions out of a
 * stored value. Values are set directly through the storage and the reads are compared with
 * numbers worked out by hand or taken from a reference file. An index past the end must throw
 * std::out_of_range with a fixed message. A read of the wrong storage alternative must throw
 * std::bad_variant_access instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "foundation/exceptions.hpp"
#include "qasm/angle_value.hpp"
#include "qasm/bit_array.hpp"
#include "qasm/classical_array.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_variable.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {
namespace {


// The call passes only if it throws std::out_of_range with exactly this message. Returning
// normally adds a failure. Any other exception leaves this helper and fails the test on its own.
void ExpectOutOfRange(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "Array index out of range");
  }
}

// Each typed Set/Get pair must round-trip on its own alternative. Index equal to the size is the
// first refused one.
TEST(ClassicalArray, EveryAccessorChecksItsAlternativeAndIndex) {
  ClassicalArray ints(ClassicalArray::Int64Elements, 2);
  ints.SetInt64(1, -5);
  EXPECT_EQ(ints.GetInt64(1), -5);
  ClassicalArray uints(ClassicalArray::UInt64Elements, 1);
  uints.SetUInt64(0, UINT64_MAX);
  EXPECT_EQ(uints.GetUInt64(0), UINT64_MAX);
  ClassicalArray floats(ClassicalArray::Float32Elements, 1);
  floats.SetFloat32(0, 1.5f);
  EXPECT_EQ(floats.GetFloat32(0), 1.5f);
  ClassicalArray doubles(ClassicalArray::Float64Elements, 1);
  doubles.SetFloat64(0, -2.25);
  EXPECT_EQ(doubles.GetFloat64(0), -2.25);
  ClassicalArray c128(ClassicalArray::Complex128Elements, 1);
  c128.SetComplex128(0, 1.0, -2.0);
  EXPECT_EQ(c128.GetComplex128(0), std::complex<double>(1.0, -2.0));
  ClassicalArray c64(ClassicalArray::Complex64Elements, 1);
  c64.SetComplex64(0, 3.0f, 4.0f);
  EXPECT_EQ(c64.GetComplex64(0), std::complex<float>(3.0f, 4.0f));
  // 130 elements force bool storage past two 64-element words, so indices 63, 64 and 129 probe
  // both sides of a word boundary.
  ClassicalArray bools(ClassicalArray::BoolElements, 130);
  // Any nonzero low byte reads back as 1: 2 is stored as true.
  bools.SetBool(129, 2);
  bools.SetBool(64, 1);
  EXPECT_EQ(bools.GetBool(129), 1);
  EXPECT_EQ(bools.GetBool(64), 1);
  EXPECT_EQ(bools.GetBool(63), 0);
  bools.SetBool(129, 0x100);  // the low byte is zero
  EXPECT_EQ(bools.GetBool(129), 0);
  ClassicalArray angles(ClassicalArray::AngleElements, 1);
  EXPECT_EQ(angles.GetAngle(0), AngleValue{});
  AngleValue angle;
  angle.fraction = 5;
  angle.size = 3;
  angles.SetAngle(0, angle);
  EXPECT_EQ(angles.GetAngle(0), angle);
  ClassicalArray bits(ClassicalArray::BitElements, 1);
  // Unlike bool storage, bit storage keeps the low byte as given: 0x102 reads back 2, not 1.
  bits.SetBit(0, 0x102);
  EXPECT_EQ(bits.BitByteAt(0), 2) << "the low byte is stored unchanged";

  ExpectOutOfRange([&] { ints.GetInt64(2); });
  ExpectOutOfRange([&] { ints.SetInt64(2, 1); });
  ExpectOutOfRange([&] { uints.GetUInt64(1); });
  ExpectOutOfRange([&] { floats.SetFloat32(1, 0); });
  ExpectOutOfRange([&] { doubles.GetFloat64(1); });
  ExpectOutOfRange([&] { c128.SetComplex128(1, 0, 0); });
  ExpectOutOfRange([&] { c64.GetComplex64(1); });
  ExpectOutOfRange([&] { bools.GetBool(130); });
  ExpectOutOfRange([&] { bools.SetBool(130, 1); });
  ExpectOutOfRange([&] { angles.GetAngle(1); });
  ExpectOutOfRange([&] { bits.SetBit(1, 1); });
  ExpectOutOfRange([&] { bits.BitByteAt(1); });
  // A wrong alternative is a different error from a bad index: bad_variant_access, not
  // out_of_range.
  EXPECT_THROW(ints.GetUInt64(0), std::bad_variant_access);
  EXPECT_THROW(bits.GetBool(0), std::bad_variant_access);
  EXPECT_THROW(bools.SetBit(0, 1), std::bad_variant_access);
  EXPECT_EQ(ints.GetInt64(1), -5) << "a refused access changes nothing";
  EXPECT_EQ(bits.BitByteAt(0), 2);
}

// elementCount is the product of the dimensions. An empty list is a scalar of one element, and any
// zero dimension gives zero elements, as in {2, 0, 3}.
TEST(QASMVariable, InitializeSizesTheStorageByTheDimensions) {
  const std::vector<std::pair<std::vector<int64_t>, uint64_t>> cases = {
      {{}, 1}, {{1}, 1}, {{2, 3}, 6}, {{2, 0, 3}, 0}, {{4, 4, 4}, 64}};
  for (const auto& [dimensions, count] : cases) {
    QASMVariable variable;
    variable.Initialize(QASMDataType::Float64, "v", true, dimensions, 64);
    EXPECT_EQ(variable.elementCount, count);
    EXPECT_EQ(variable.Storage().Size(), count);
    EXPECT_EQ(variable.dimensions, dimensions);
    EXPECT_TRUE(variable.isConst);
    EXPECT_EQ(variable.width, 64u);
  }
  // Each data type gets its own storage; the codes and alternatives cross.
  const std::vector<std::pair<QASMDataType, ClassicalArray::Alternative>> storage = {
      {QASMDataType::Bit, ClassicalArray::BitElements},
      {QASMDataType::Int, ClassicalArray::Int64Elements},
      {QASMDataType::UInt, ClassicalArray::UInt64Elements},
      {QASMDataType::Float32, ClassicalArray::Float32Elements},
      {QASMDataType::Float64, ClassicalArray::Float64Elements},
      {QASMDataType::Complex64, ClassicalArray::Complex64Elements},
      {QASMDataType::Complex128, ClassicalArray::Complex128Elements},
      {QASMDataType::Bool, ClassicalArray::BoolElements},
      {QASMDataType::Angle, ClassicalArray::AngleElements},
  };
  // Each data type is initialized with a width of 8 and checked for the storage alternative it
  // maps to.
  for (const auto& [type, alternative] : storage) {
    QASMVariable variable;
    variable.Initialize(type, "v", false, {2}, 8);
    EXPECT_EQ(variable.dataType, type);
    EXPECT_EQ(variable.Storage().GetAlternative(), alternative);
  }
}

// Every refused Initialize must leave the earlier "kept" variable untouched, so validation has to
// finish before any field or storage is replaced.
TEST(QASMVariable, InitializeRefusesBeforeAnythingChanges) {
  QASMVariable variable;
  variable.Initialize(QASMDataType::Int, "kept", false, {3}, 32);
  variable.Storage().SetInt64(2, 9);
  try {
    variable.Initialize(QASMDataType::None, "x", false, {1}, 0);
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Data type is not supported");
  }
  // kMaxProgramElements is the inclusive bound on elements. {big, 2} and {2, big} exceed it only
  // through the product.
  const int64_t big = static_cast<int64_t>(QASMCommon::kMaxProgramElements);
  for (const std::vector<int64_t>& dimensions :
       std::vector<std::vector<int64_t>>{{-1}, {big + 1}, {big, 2}, {2, big}, {INT64_MAX, INT64_MAX, 0}}) {
    // {INT64_MAX, INT64_MAX, 0} has a product of zero yet is still refused, so a trailing zero
    // does not hide an oversized dimension.
    EXPECT_THROW(variable.Initialize(QASMDataType::Bit, "x", false, dimensions, 0), std::length_error);
  }
  EXPECT_EQ(variable.name, "kept");
  EXPECT_EQ(variable.dataType, QASMDataType::Int);
  EXPECT_EQ(variable.Storage().GetInt64(2), 9);

  QASMVariable largest;
  // Exactly kMaxProgramElements is accepted, which shows the bound is inclusive.
  largest.Initialize(QASMDataType::Bool, "b", false, {big}, 0);
  EXPECT_EQ(largest.elementCount, QASMCommon::kMaxProgramElements);
  // Reset returns the variable to the empty state: type None, no elements and a null value.
  largest.Reset();
  EXPECT_EQ(largest.dataType, QASMDataType::None);
  EXPECT_EQ(largest.elementCount, 0u);
  EXPECT_EQ(largest.value, nullptr);
}

// A fraction counts turns in units of 2^-64, so FromDouble(x) is about x/(2π)·2^64 taken modulo
// 2^64. For example, -π/2 is three quarters of a turn, 3·2^62.
TEST(AngleValue, QuotedValuesBitForBit) {
  // Expected fractions computed in Python from the same double constants.
  EXPECT_EQ(AngleValue::FromDouble(-kPi / 2).fraction, 3 * (uint64_t{1} << 62));
  // A full turn wraps to 0.
  EXPECT_EQ(AngleValue::FromDouble(2 * kPi).fraction, 0u);
  EXPECT_EQ(AngleValue::FromDouble(0.0).fraction, 0u);
  // Negative angles this small give 0 rather than a fraction just below 2^64. The -1e-13 case
  // below does not.
  EXPECT_EQ(AngleValue::FromDouble(-1e-20).fraction, 0u);
  EXPECT_EQ(AngleValue::FromDouble(-1e-17).fraction, 0u);
  EXPECT_EQ(AngleValue::FromDouble(kPi).fraction, uint64_t{1} << 63);
  // π and -π both land on half a turn, 2^63.
  EXPECT_EQ(AngleValue::FromDouble(-kPi).fraction, uint64_t{1} << 63);
  EXPECT_EQ(AngleValue::FromDouble(1.0).fraction, 2935890503282001408u);
  EXPECT_EQ(AngleValue::FromDouble(-1e-13).fraction, 18446744073709256704u);
  EXPECT_EQ(AngleValue::FromDouble(-1e-13).ToDouble(), 0.0) << "within epsilon of a full turn";
  // FromFloat works from the float's own value, so 1.0f yields a different fraction than the
  // double 1.0.
  EXPECT_EQ(AngleValue::FromFloat(1.0f).fraction, 2935890384842129408u);
  EXPECT_EQ(AngleValue::FromFloat(static_cast<float>(-kPi / 2)).fraction, 13835058055282163712u);

  AngleValue angle;
  angle.fraction = uint64_t{1} << 63;
  EXPECT_EQ(angle.ToDouble(), kPi);
  // 4096 units below a full turn is within epsilon of 2π and reads back as 0.0, not as an angle
  // near 2π.
  angle.fraction = UINT64_MAX - 4095;
  EXPECT_EQ(angle.ToDouble(), 0.0);
  // With size 3 the fraction counts eighths of a turn: 5 means 5/8 of 2π.
  angle.fraction = 5;
  angle.size = 3;
  EXPECT_DOUBLE_EQ(angle.ToDouble(), 5.0 / 8.0 * 2 * kPi);
  const AngleValue fresh;
  EXPECT_EQ(fresh.period, 6.283185307179586);
  EXPECT_EQ(fresh.epsilon, 1e-12);
  EXPECT_EQ(fresh.size, 64u);
}

// Each reference line holds a double's bit pattern in hex and its expected fraction in decimal.
// memcpy rebuilds the exact double from those bits.
TEST(AngleValue, FromDoubleAgreesWithAnExactReference) {
  std::ifstream reference(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm/angle_reference.txt");
  ASSERT_TRUE(reference) << "tests/data/openqasm/make_angle_reference.py writes it";
  int lines = 0;
  for (std::string bitsText, fractionText; reference >> bitsText >> fractionText; ++lines) {
    const uint64_t bits = std::stoull(bitsText, nullptr, 16);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    const uint64_t expected = std::stoull(fractionText);
    const uint64_t got = AngleValue::FromDouble(x).fraction;
    // Distance is measured around the circle. UINT64_MAX - distance + 1 is 2^64 - distance, and it
    // wraps to 0 when distance is 0. The allowed error is 2^11 units.
    const uint64_t distance = got > expected ? got - expected : expected - got;
    // Near a full turn the two may wrap to opposite ends.
    EXPECT_LE(std::min(distance, UINT64_MAX - distance + 1), uint64_t{1} << 11) << x;
  }
  // Counting the lines makes a truncated or empty reference file fail instead of passing
  // vacuously.
  EXPECT_EQ(lines, 700);
}

TEST(BitArray, ConstructionAndConversion) {
  EXPECT_EQ(BitArray::FromLiteralText("0011").bits, (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(BitArray::FromLiteralText("0011").ToInteger(), 3u);
  EXPECT_EQ(BitArray::FromLiteralText("1_0").bits, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(BitArray::FromLiteralText("__").bits.empty());
  EXPECT_EQ(BitArray{}.ToInteger(), 0u);
  EXPECT_EQ(BitArray{}.ToDouble(), 0.0);
  BitArray high;
  high.bits.assign(65, 0);
  high.bits[64] = 1;
  EXPECT_EQ(high.ToInteger(), 0u);
  EXPECT_EQ(high.ToDouble(), 18446744073709551616.0);
  BitArray ones;
  ones.bits.assign(64, 1);
  EXPECT_EQ(ones.ToInteger(), UINT64_MAX);
  // 64 ones is 2^64 - 1, which rounds to 2^64 as a double.
  EXPECT_EQ(ones.ToDouble(), 18446744073709551616.0);
  BitArray far;
  far.bits.assign(1025, 0);
  far.bits[1024] = 7;
  // A set bit at position 1024 exceeds the double range, so the result is infinity.
  EXPECT_TRUE(std::isinf(far.ToDouble()));
  EXPECT_EQ(BitArray::FromInteger(0).bits, (std::vector<uint8_t>{0}));
  EXPECT_EQ(BitArray::FromInteger(0, 4).bits, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(BitArray::FromInteger(5, 2).bits, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(BitArray::FromInteger(6).bits, (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_EQ(BitArray::FromInteger(UINT64_MAX, 66).ToDouble(), 18446744073709551616.0);
  // -1.0 in four bits of two's complement is all ones.
  EXPECT_EQ(BitArray::FromDouble(4, -1.0).bits, (std::vector<uint8_t>{1, 1, 1, 1}));
  // 6.9 is truncated to 6. A width of 0 still holds the value rather than cutting it to nothing.
  EXPECT_EQ(BitArray::FromDouble(0, 6.9).ToInteger(), 6u);
}

// Bits written by the assignment rules (bit p of a value; element p of bit and
// bool storage) read back through every typed read as the same bits and number.
// Expected numbers are those of Python's int(''.join(reversed(bits)), 2).
TEST(TypedReads, BitPositionsRoundTrip) {
  const std::vector<int64_t> all8 = {0, 1, 2, 3, 4, 5, 6, 7};
  // "x[0:2] = \"101\"" writes bits 0..2 from the bit string's element 0 up.
  const BitArray written = BitArray::FromLiteralText("101");
  // Bit k of the written string goes to value position range[k]. Here {1,0,1} on {0,1,2} gives 1 +
  // 4 = 5.
  const std::vector<int64_t> range = {0, 1, 2};
  uint64_t pattern = 0;
  for (size_t k = 0; k < range.size(); ++k) pattern |= uint64_t{written.bits[k]} << range[k];

  QASMVariable u;
  u.Initialize(QASMDataType::UInt, "u", false, {1}, 8);
  u.Storage().SetUInt64(0, pattern);
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, range), 5.0);
  EXPECT_EQ(u.ReadUIntAsBitArray(0, true, range), written);
  EXPECT_EQ(u.ReadUIntAsFloat64(0, false, {}), 5.0);
  // Reading without positions returns all 8 bits of the uint[8], least significant first.
  EXPECT_EQ(u.ReadUIntAsBitArray(0, false, {}).bits, (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, all8), 5.0);
  // A single position reads as a one-bit number. Bit 2 of 5 is 1 and bit 1 is 0.
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, {2}), 1.0);
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, {1}), 0.0);

  QASMVariable i;
  i.Initialize(QASMDataType::Int, "i", false, {1}, 8);
  i.Storage().SetInt64(0, static_cast<int64_t>(pattern));
  EXPECT_EQ(i.ReadIntAsFloat64(0, true, range), 5.0);
  EXPECT_EQ(i.ReadIntAsBitArray(0, true, range), written);
  EXPECT_EQ(i.ReadIntAsFloat64(0, true, {0}), 1.0) << "an int[8] holding 5 reads 1 at position 0";
  i.Storage().SetInt64(0, -1);
  // -1 in an int[8] reads as eight ones. The width, not the 64-bit store, limits the bits.
  EXPECT_EQ(i.ReadIntAsBitArray(0, false, {}).bits, std::vector<uint8_t>(8, 1));
  // Reading through positions builds an unsigned number, so all eight bits give 255. The
  // whole-value read on the next line keeps the sign and gives -1.
  EXPECT_EQ(i.ReadIntAsFloat64(0, true, all8), 255.0);
  EXPECT_EQ(i.ReadIntAsFloat64(0, false, {}), -1.0);

  // A set {2, 0}: the first listed position is the least significant.
  u.Storage().SetUInt64(0, 0b100);
  // With value 0b100, {2,0} puts bit 2 (which is 1) lowest and gives 1. {0,2} puts it second and
  // gives 2.
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, {2, 0}), 1.0);
  EXPECT_EQ(u.ReadUIntAsFloat64(0, true, {0, 2}), 2.0);

  QASMVariable a;
  a.Initialize(QASMDataType::Angle, "a", false, {1}, 3);
  AngleValue angle;
  angle.fraction = 5;
  angle.size = 3;
  a.Storage().SetAngle(0, angle);
  // The size-3 angle holding 5 has bits {1,0,1}, so positions {0,2} pick {1,1}.
  EXPECT_EQ(a.ReadAngleAsBitArray(0, true, {0, 2}).bits, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(a.ReadAngleAsBitArray(0, false, {}).bits, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(a.ReadAngleAsInt64(0, true, {0, 1, 2}), 5u);
  EXPECT_EQ(a.ReadAngleAsInt64(0, false, {}), 5u);
  // A read through positions gives a plain number, here bit 2 = 1 as the low bit. Only the
  // whole-value read converts to radians, 5/8 of 2π.
  EXPECT_EQ(a.ReadAngleAsFloat64(0, true, {2, 1}), 1.0);
  EXPECT_DOUBLE_EQ(a.ReadAngleAsFloat64(0, false, {}), 5.0 / 8.0 * 2 * kPi);

  QASMVariable b;
  b.Initialize(QASMDataType::Bool, "b", false, {3}, 0);
  b.Storage().SetBool(0, 1);  // elements 1, 0, 0
  // The bool elements {1,0,0} read as a number with element 0 least significant, giving 1.
  // Positions {1,0} put element 1 (0) lowest and element 0 next, giving 2.
  EXPECT_EQ(b.ReadBitsAsInt64(false, 0, false, {}), 1u);
  EXPECT_EQ(b.ReadBitsAsFloat64(false, 0, false, {}), 1.0);
  EXPECT_EQ(b.ReadBitsAsInt64(false, 0, true, {1, 0}), 2u);
  EXPECT_EQ(b.ReadBitsAsFloat64(true, 0, false, {}), 1.0);
  // b holds elements 0..2, so index 3 with true as the first argument is refused.
  ExpectOutOfRange([&] { b.ReadBitsAsInt64(true, 3, false, {}); });
}

// Positions must lie inside the value's width. 8 is past a uint[8], -1 is negative, a width-0 int
// has no position 0, and a width of 100 still refuses 64.
TEST(TypedReads, PositionsOutsideTheValueAreRefused) {
  QASMVariable u;
  u.Initialize(QASMDataType::UInt, "u", false, {1}, 8);
  ExpectOutOfRange([&] { u.ReadUIntAsFloat64(0, true, {8}); });
  ExpectOutOfRange([&] { u.ReadUIntAsBitArray(0, true, {-1}); });
  ExpectOutOfRange([&] { u.ReadUIntAsFloat64(1, false, {}); });
  QASMVariable w0;
  w0.Initialize(QASMDataType::Int, "w", false, {1}, 0);
  ExpectOutOfRange([&] { w0.ReadIntAsFloat64(0, true, {0}); });
  QASMVariable wide;
  wide.Initialize(QASMDataType::Int, "w", false, {1}, 100);
  ExpectOutOfRange([&] { wide.ReadIntAsFloat64(0, true, {64}); });
  QASMVariable a;
  a.Initialize(QASMDataType::Angle, "a", false, {1}, 8);
  ExpectOutOfRange([&] { a.ReadAngleAsBitArray(0, true, {64}); });
  QASMVariable b;
  b.Initialize(QASMDataType::Bool, "b", false, {2}, 0);
  ExpectOutOfRange([&] { b.ReadBitsAsFloat64(false, 0, true, {2}); });
  // A uint variable read through the int accessor is the wrong storage alternative.
  EXPECT_THROW(u.ReadIntAsFloat64(0, false, {}), std::bad_variant_access);
  EXPECT_EQ(u.ReadUIntAsFloat64(0, false, {}), 0.0);
  u.Storage().SetUInt64(0, uint64_t{1} << 63);
  // 2^63 reads back positive, because the uint read does not reinterpret it as a signed value.
  EXPECT_EQ(u.ReadUIntAsFloat64(0, false, {}), 9.223372036854775808e18);
}

}  // namespace
}  // namespace zentrix
