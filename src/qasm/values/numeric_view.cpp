/*
 * Reads a scalar value as a number in one of three ways: as a 64-bit integer pattern, as a double,
 * or as a bit array. A bit register goes through BitRegisterPattern, which refuses widths above 64
 * bits. IntegerPattern turns that refusal into 0, while RealNumber passes it on to its caller.
 */
#include "qasm/values/numeric_view.hpp"

namespace zentrix::qasm {

uint64_t IntegerPattern(const ClassicalValue& value) {
  switch (value.Type().Category()) {
    case TypeCategory::Bool: return value.AsBool() ? 1 : 0;
    // The int64 is cast to its two's-complement pattern, so -1 becomes all ones.
    case TypeCategory::Int: return static_cast<uint64_t>(value.AsInt());
    case TypeCategory::UInt:
    case TypeCategory::Angle: return value.Pattern();
    case TypeCategory::BitRegister: {
      const Outcome<uint64_t> pattern = BitRegisterPattern(value);
      // A register wider than 64 bits reads as 0 here.
      return pattern ? *pattern : 0;
    }
    default: return 0;
  }
}

Outcome<uint64_t> BitRegisterPattern(const ClassicalValue& value) {
  if (value.Type().width > 64) return Refuse(qasm_code::kFeatureNotSupported);
  return value.Bits().ToInteger();
}

Outcome<double> RealNumber(const ClassicalValue& value) {
  switch (value.Type().Category()) {
    case TypeCategory::Bool: return value.AsBool() ? 1.0 : 0.0;
    case TypeCategory::Int: return static_cast<double>(value.AsInt());
    case TypeCategory::UInt: return static_cast<double>(value.Pattern());
    case TypeCategory::Float: return value.AsFloat();
    case TypeCategory::Angle: return value.Radians();
    case TypeCategory::BitRegister: {
      const Outcome<uint64_t> pattern = BitRegisterPattern(value);
      if (!pattern) return pattern.error();
      return static_cast<double>(*pattern);
    }
    case TypeCategory::Complex: return Refuse(qasm_code::kInvalidDataType);
  }
  // Reached only by category values the switch does not list.
  return Refuse(qasm_code::kInvalidDataType);
}

std::optional<BitArray> BitsOfValue(const ClassicalValue& value) {
  if (value.Type().IsArray()) return std::nullopt;
  switch (value.Type().Category()) {
    case TypeCategory::BitRegister: return value.Bits();
    case TypeCategory::Int:
    case TypeCategory::UInt:
    // The integer or angle pattern is laid out over as many bits as the type reports.
    case TypeCategory::Angle: return BitArray::FromInteger(value.Pattern(), value.Type().Bits());
    default: return std::nullopt;
  }
}

}  // namespace zentrix::qasm
