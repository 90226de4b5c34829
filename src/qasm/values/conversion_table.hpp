#pragma once
#include <span>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// A written cast `T(x)`, or the conversion an assignment, an initialisation or
// an argument makes to the declared type.
enum class ConversionKind : uint8_t { Cast, Implicit };

// One ordered pair of type categories that converts: whether a cast and an
// implicit conversion may use it, and how the value is computed.
struct ConversionRow {
  TypeCategory from;
  TypeCategory to;
  bool cast;
  bool implicit;
  Outcome<ClassicalValue> (*convert)(const ClassicalValue& value, const ClassicalType& target);
};

// The pairs that convert; a pair missing here is refused (kInvalidDataType).
std::span<const ConversionRow> ConversionTable();

// `value` as a value of `target`. Refused: a pair missing from the table or not
// open to `kind` (kInvalidDataType); bit[n] to or from a sized type of another
// width (kDataSizeMismatch); an infinite or NaN float to an integer or angle
// (kNumberOutOfRange); a bit[n] wider than 64 read as a number
// (kFeatureNotSupported). Arrays convert only to arrays of the same shape
// (kDataSizeMismatch; a scalar has none) and element type (kInvalidDataType).
Outcome<ClassicalValue> Convert(const ClassicalValue& value, const ClassicalType& target, ConversionKind kind);

// The truth of a scalar (`x != 0` for numbers and bit[n]); complex values and
// arrays are refused (kInvalidDataType).
Outcome<bool> Truth(const ClassicalValue& value);

}  // namespace zentrix::qasm
