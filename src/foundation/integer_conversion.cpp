/*
 * Converts a double to a 64-bit integer only after checking its range, so no cast meets a value
 * its target cannot hold.
 */
#include "foundation/integer_conversion.hpp"

#include <cmath>

namespace zentrix {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr uint64_t kBit63 = uint64_t{1} << 63;

}  // namespace

uint64_t DoubleToUInt64Bits(double x) {
  if (std::isnan(x) || x < -kTwoTo63) return kBit63;
  if (x >= kTwoTo64) return 0;
  // Subtracting 2^63 brings the value into signed range, and bit 63 puts it back: 2^63 + 2048
  // gives bit 63 | 2048.
  if (x >= kTwoTo63) return static_cast<uint64_t>(x - kTwoTo63) | kBit63;
  // Unsigned arithmetic gives the two's complement of a negative truncation.
  return static_cast<uint64_t>(static_cast<int64_t>(std::trunc(x)));
}

int64_t DoubleToInt64(double x) {
  if (std::isnan(x) || x < -kTwoTo63 || x >= kTwoTo63) return INT64_MIN;
  return static_cast<int64_t>(std::trunc(x));
}

}  // namespace zentrix
