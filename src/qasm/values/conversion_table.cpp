#include "qasm/values/conversion_table.hpp"

#include <array>
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/values/angle_pattern.hpp"
#include "qasm/values/numeric_view.hpp"

namespace zentrix::qasm {

namespace {

using qasm_code::kDataSizeMismatch;
using qasm_code::kInvalidDataType;
using qasm_code::kNumberOutOfRange;

using Converted = Outcome<ClassicalValue>;
using C = TypeCategory;

Converted ToBoolean(const ClassicalValue& v, const ClassicalType& target) {
  const Outcome<bool> truth = Truth(v);
  if (!truth) return truth.error();
  return ClassicalValue::OfPattern(target, *truth ? 1 : 0);
}

// int and uint convert by their bits: the two's complement pattern modulo 2^n.
Converted IntegerToInteger(const ClassicalValue& v, const ClassicalType& target) {
  return ClassicalValue::OfPattern(target, IntegerPattern(v));
}

// bit[n] reads as an n-bit two's complement pattern; a sized target must have
// n bits, an unsized one takes the unsigned value.
Converted BitsToInteger(const ClassicalValue& v, const ClassicalType& target) {
  const uint32_t n = v.Type().width;
  if (target.IsSized() && target.width != n) return Refuse(kDataSizeMismatch);
  const Outcome<uint64_t> pattern = BitRegisterPattern(v);
  if (!pattern) return pattern.error();
  return ClassicalValue::OfPattern(target, *pattern);
}

Converted IntegerToBits(const ClassicalValue& v, const ClassicalType& target) {
  if (v.Type().IsSized() && v.Type().width != target.width) return Refuse(kDataSizeMismatch);
  return ClassicalValue::BitRegister(BitArray::FromInteger(IntegerPattern(v), target.width));
}

Converted BitsToBits(const ClassicalValue& v, const ClassicalType& target) {
  if (v.Type().width != target.width) return Refuse(kDataSizeMismatch);
  return v;
}

// Angles and bit[n] copy the bit pattern; the widths must agree.
Converted AngleToBits(const ClassicalValue& v, const ClassicalType& target) {
  if (v.Type().Bits() != target.width) return Refuse(kDataSizeMismatch);
  return ClassicalValue::BitRegister(BitArray::FromInteger(v.Pattern(), target.width));
}

Converted BitsToAngle(const ClassicalValue& v, const ClassicalType& target) {
  if (v.Type().width != target.Bits()) return Refuse(kDataSizeMismatch);
  const Outcome<uint64_t> pattern = BitRegisterPattern(v);
  if (!pattern) return pattern.error();
  return ClassicalValue::AnglePattern(*pattern, target.width);
}

// C99 truncation toward zero; a value outside the target's range wraps modulo
// 2^n like an integer conversion (C leaves it undefined).
Converted FloatToInteger(const ClassicalValue& v, const ClassicalType& target) {
  const double x = v.AsFloat();
  if (!std::isfinite(x)) return Refuse(kNumberOutOfRange);
  const double r = std::fmod(std::trunc(x), 18446744073709551616.0);  // exact
  const uint64_t pattern = r < 0 ? uint64_t{0} - DoubleToUInt64Bits(-r) : DoubleToUInt64Bits(r);
  return ClassicalValue::OfPattern(target, pattern);
}

Converted NumberToFloat(const ClassicalValue& v, const ClassicalType& target) {
  const Outcome<double> x = RealNumber(v);
  if (!x) return x.error();
  return ClassicalValue::Float(*x, target.width);
}

Converted NumberToComplex(const ClassicalValue& v, const ClassicalType& target) {
  if (v.Type().kind == ScalarKind::Complex) return ClassicalValue::Complex(v.AsComplex(), target.width);
  const Outcome<double> x = RealNumber(v);
  if (!x) return x.error();
  return ClassicalValue::Complex(*x, target.width);
}

// The nearest angle[n] modulo 2*pi.
Converted NumberToAngle(const ClassicalValue& v, const ClassicalType& target) {
  const Outcome<double> x = RealNumber(v);
  if (!x) return x.error();
  if (!std::isfinite(*x)) return Refuse(kNumberOutOfRange);
  const bool single = v.Type().kind == ScalarKind::Float && v.Type().width == 32;
  const uint64_t pattern = single ? AngleFromSingleRadians(*x, target.Bits()) : AngleFromRadians(*x, target.Bits());
  return ClassicalValue::AnglePattern(pattern, target.width);
}

Converted AngleToAngle(const ClassicalValue& v, const ClassicalType& target) {
  return ClassicalValue::AnglePattern(ResizeAngle(v.Pattern(), v.Type().Bits(), target.Bits()), target.width);
}

Converted AngleToFloat(const ClassicalValue& v, const ClassicalType& target) {
  return ClassicalValue::Float(v.Radians(), target.width);
}

// The language's table of allowed casts, with the implicit conversions of C99
// assignment. One departure from its table, kept narrow: an angle converts to
// float as its radians, as the language's own examples (`float(d)`, angle
// arithmetic with floats) do. An integer value does not become an angle: it
// names neither radians nor a fraction of a turn (the evaluator reads an
// integer written out in numbers as the radians it writes).
constexpr ConversionRow kRows[] = {
    {C::Bool, C::Bool, true, true, ToBoolean},
    {C::Bool, C::BitRegister, true, true, IntegerToBits},
    {C::Bool, C::Int, true, true, IntegerToInteger},
    {C::Bool, C::UInt, true, true, IntegerToInteger},
    {C::Bool, C::Float, true, true, NumberToFloat},
    {C::Bool, C::Complex, true, true, NumberToComplex},

    {C::Int, C::Bool, true, true, ToBoolean},
    {C::Int, C::BitRegister, true, true, IntegerToBits},
    {C::Int, C::Int, true, true, IntegerToInteger},
    {C::Int, C::UInt, true, true, IntegerToInteger},
    {C::Int, C::Float, true, true, NumberToFloat},
    {C::Int, C::Complex, true, true, NumberToComplex},

    {C::UInt, C::Bool, true, true, ToBoolean},
    {C::UInt, C::BitRegister, true, true, IntegerToBits},
    {C::UInt, C::Int, true, true, IntegerToInteger},
    {C::UInt, C::UInt, true, true, IntegerToInteger},
    {C::UInt, C::Float, true, true, NumberToFloat},
    {C::UInt, C::Complex, true, true, NumberToComplex},

    {C::Float, C::Bool, true, true, ToBoolean},
    {C::Float, C::Int, true, true, FloatToInteger},
    {C::Float, C::UInt, true, true, FloatToInteger},
    {C::Float, C::Float, true, true, NumberToFloat},
    {C::Float, C::Complex, true, true, NumberToComplex},
    {C::Float, C::Angle, true, true, NumberToAngle},

    {C::Angle, C::Bool, true, true, ToBoolean},
    {C::Angle, C::BitRegister, true, true, AngleToBits},
    {C::Angle, C::Angle, true, true, AngleToAngle},
    {C::Angle, C::Float, true, true, AngleToFloat},

    {C::BitRegister, C::Bool, true, true, ToBoolean},
    {C::BitRegister, C::BitRegister, true, true, BitsToBits},
    {C::BitRegister, C::Int, true, true, BitsToInteger},
    {C::BitRegister, C::UInt, true, true, BitsToInteger},
    {C::BitRegister, C::Angle, true, true, BitsToAngle},

    {C::Complex, C::Complex, true, true, NumberToComplex},
};

constexpr std::size_t kCategories = 7;

// Row of each (from, to) pair, built once from kRows; -1 where none.
constexpr std::array<std::array<int, kCategories>, kCategories> BuildIndex() {
  std::array<std::array<int, kCategories>, kCategories> index{};
  for (auto& row : index) row.fill(-1);
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    index[static_cast<std::size_t>(kRows[i].from)][static_cast<std::size_t>(kRows[i].to)] = static_cast<int>(i);
  return index;
}

constexpr auto kIndex = BuildIndex();

Converted ConvertArray(const ClassicalValue& value, const ClassicalType& target) {
  const ClassicalType& source = value.Type();
  if (source.rank != target.rank || source.dims != target.dims) return Refuse(kDataSizeMismatch);  // shapes differ
  if (source.Element() != target.Element()) return Refuse(kInvalidDataType);
  return value;
}

}  // namespace

std::span<const ConversionRow> ConversionTable() { return kRows; }

Converted Convert(const ClassicalValue& value, const ClassicalType& target, ConversionKind kind) {
  // Every value is kept in its type's normal form: of that very type it converts to itself.
  if (value.Type() == target) return value;
  if (value.Type().IsArray() || target.IsArray()) return ConvertArray(value, target);
  const int row = kIndex[static_cast<std::size_t>(value.Type().Category())][static_cast<std::size_t>(target.Category())];
  if (row < 0) return Refuse(kInvalidDataType);
  const ConversionRow& r = kRows[row];
  if (!(kind == ConversionKind::Cast ? r.cast : r.implicit)) return Refuse(kInvalidDataType);
  return r.convert(value, target);
}

Outcome<bool> Truth(const ClassicalValue& value) {
  if (value.Type().IsArray()) return Refuse(kInvalidDataType);
  switch (value.Type().Category()) {
    case C::Bool: return value.AsBool();
    case C::BitRegister:
      for (const uint8_t b : value.Bits().bits)
        if (b != 0) return true;
      return false;
    case C::Int:
    case C::UInt:
    case C::Angle: return value.Pattern() != 0;
    case C::Float: return value.AsFloat() != 0.0;
    case C::Complex: return Refuse(kInvalidDataType);
  }
  return Refuse(kInvalidDataType);
}

}  // namespace zentrix::qasm
