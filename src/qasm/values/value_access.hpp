#pragma once
#include <cstdint>
#include <span>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// Reads and writes of parts of a value: array elements and sub-arrays, and the
// bits of int, uint, angle and bit[n] values. Positions may count from the end
// (-1 is the last); one outside the value is kInvalidArrayIndex. Writes return
// the whole new value and leave the given one as it was.

// A position in [-n, n) as an offset in [0, n).
Outcome<uint64_t> ResolveIndex(int64_t index, uint64_t n);

// a[i, j, ...]: an element when every dimension is indexed, else the sub-array
// of the dimensions left. Not an array: kArrayExpected; more indices than
// dimensions: kTooManySliceIndices.
Outcome<ClassicalValue> ArrayElement(const ClassicalValue& array, std::span<const int64_t> indices);

// The same place given a new value, converted implicitly to its type (a
// sub-array must have the same element type and shape).
Outcome<ClassicalValue> WithArrayElement(const ClassicalValue& array, std::span<const int64_t> indices,
                                         const ClassicalValue& element);

// x[i] of an int, uint, angle or bit[n]: the scalar bit i (bit 0 least
// significant). Other types: kBitSlicingNotSupported.
Outcome<ClassicalValue> BitAt(const ClassicalValue& value, int64_t index);

// The bits at the listed positions as bit[k], the first listed becoming bit 0.
Outcome<ClassicalValue> BitsAt(const ClassicalValue& value, std::span<const int64_t> positions);

// The bits at the listed positions set from `bits`: a bit or bool for one
// position, else a bit[k] of as many bits (kDataSizeMismatch otherwise).
Outcome<ClassicalValue> WithBits(const ClassicalValue& value, std::span<const int64_t> positions,
                                 const ClassicalValue& bits);

}  // namespace zentrix::qasm
