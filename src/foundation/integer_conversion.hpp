#pragma once
#include <cstdint>

namespace zentrix {

// The two conversions from double to a 64-bit integer that the OpenQASM 3 reader
// uses everywhere. Neither relies on a C++ cast of a value the target cannot hold.

// A 64-bit pattern: values in [-2^63, 2^63) truncate toward zero (negatives as the
// two's complement of their truncation); [2^63, 2^64) truncate as unsigned;
// NaN, -inf and values below -2^63 give 2^63; +inf and values of 2^64 or more give 0.
uint64_t DoubleToUInt64Bits(double x);

// Truncation toward zero; NaN and values outside [-2^63, 2^63) give -2^63.
int64_t DoubleToInt64(double x);

}  // namespace zentrix
