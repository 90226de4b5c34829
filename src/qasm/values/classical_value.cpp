#include "qasm/values/classical_value.hpp"

#include "qasm/values/angle_pattern.hpp"
#include "qasm/values/integer_bits.hpp"

namespace zentrix::qasm {

namespace {

double RoundToWidth(double x, uint32_t width) { return width == 32 ? static_cast<double>(static_cast<float>(x)) : x; }

// Both parts under one test of the width. GCC 12's SLP vectoriser drops the
// float round trip when each part is rounded under a test of its own (at -O2
// too, once the two are inlined side by side), which lost float[32] rounding.
std::complex<double> RoundToWidth(std::complex<double> z, uint32_t width) {
  if (width != 32) return z;
  return {static_cast<double>(static_cast<float>(z.real())), static_cast<double>(static_cast<float>(z.imag()))};
}

}  // namespace

ClassicalValue ClassicalValue::BitRegister(BitArray bits) {
  for (uint8_t& b : bits.bits) b = b != 0 ? 1 : 0;
  const auto n = static_cast<uint32_t>(bits.bits.size());
  return {ClassicalType::BitRegister(n), std::move(bits)};
}

ClassicalValue ClassicalValue::Int(int64_t value, uint32_t width) {
  const ClassicalType type = ClassicalType::Int(width);
  return {type, WrapToWidth(static_cast<uint64_t>(value), type.Bits())};
}

ClassicalValue ClassicalValue::UInt(uint64_t value, uint32_t width) {
  const ClassicalType type = ClassicalType::UInt(width);
  return {type, WrapToWidth(value, type.Bits())};
}

ClassicalValue ClassicalValue::Float(double value, uint32_t width) {
  return {ClassicalType::Float(width), RoundToWidth(value, width)};
}

ClassicalValue ClassicalValue::AnglePattern(uint64_t pattern, uint32_t width) {
  const ClassicalType type = ClassicalType::Angle(width);
  return {type, WrapToWidth(pattern, type.Bits())};
}

ClassicalValue ClassicalValue::Complex(std::complex<double> value, uint32_t width) {
  return {ClassicalType::Complex(width), RoundToWidth(value, width)};
}

ClassicalValue ClassicalValue::OfPattern(const ClassicalType& type, uint64_t pattern) {
  switch (type.Category()) {
    case TypeCategory::Bool: return {type.Element(), (pattern & 1) != 0};
    case TypeCategory::BitRegister: return BitRegister(BitArray::FromInteger(pattern, type.width));
    case TypeCategory::Int: return Int(static_cast<int64_t>(pattern), type.width);
    case TypeCategory::UInt: return UInt(pattern, type.width);
    case TypeCategory::Angle: return AnglePattern(pattern, type.width);
    case TypeCategory::Float: return Float(static_cast<double>(pattern), type.width);
    case TypeCategory::Complex: return Complex(static_cast<double>(pattern), type.width);
  }
  return Bool(false);
}

ClassicalValue ClassicalValue::Array(const ClassicalType& type, std::vector<ClassicalValue> elements) {
  return {type, std::move(elements)};
}

int64_t ClassicalValue::AsInt() const {
  return type_.kind == ScalarKind::Int ? SignExtend(Pattern(), type_.Bits()) : static_cast<int64_t>(Pattern());
}

double ClassicalValue::Radians() const { return AngleRadians(Pattern(), type_.Bits()); }

}  // namespace zentrix::qasm
