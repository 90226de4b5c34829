/*
 * Pins the exact results of DoubleToUInt64Bits and DoubleToInt64 at and beyond the 64-bit limits,
 * including for NaN, both infinities and signed zero. Finite values in range truncate toward zero,
 * so 2.9 gives 2 and -1.5 gives -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/integer_conversion.hpp"

namespace zentrix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// This is also the bit pattern of INT64_MIN, which is what -2^63 converts to.
constexpr uint64_t kBit63 = uint64_t{1} << 63;

TEST(IntegerConversion, DoubleToUInt64Bits) {
  // 2^64 - 2048 is the largest double below 2^64, because doubles there are spaced 2048 apart; it
  // converts to UINT64_MAX - 2047, while 2^64 itself gives 0.
  const std::vector<std::pair<double, uint64_t>> cases = {
      {kNaN, kBit63},
      {kInf, 0},
      {-kInf, kBit63},
      {0.0, 0},
      {-0.0, 0},
      {-1.0, UINT64_MAX},
      {-1.5, UINT64_MAX},  // two's complement of the truncation -1
      {2.9, 2},
      {std::ldexp(1.0, 63), kBit63},
      {std::ldexp(1.0, 64) - 2048.0, UINT64_MAX - 2047},
      {std::ldexp(1.0, 64), 0},
      {-std::ldexp(1.0, 63), kBit63},
      {std::nextafter(-std::ldexp(1.0, 63), -kInf), kBit63},
      {1e300, 0},
      {-1e300, kBit63},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(DoubleToUInt64Bits(x), expected) << x;
}

TEST(IntegerConversion, DoubleToInt64) {
  // Unlike the unsigned form, every value at or above 2^63 gives INT64_MIN. The largest double
  // below 2^63 is 2^63 - 1024, and it converts to INT64_MAX - 1023.
  const std::vector<std::pair<double, int64_t>> cases = {
      {kNaN, INT64_MIN},
      {kInf, INT64_MIN},
      {-kInf, INT64_MIN},
      {0.0, 0},
      {-0.0, 0},
      {-1.0, -1},
      {-1.5, -1},
      {3.99, 3},
      {std::ldexp(1.0, 63), INT64_MIN},
      {std::ldexp(1.0, 64) - 2048.0, INT64_MIN},
      {std::ldexp(1.0, 64), INT64_MIN},
      {-std::ldexp(1.0, 63), INT64_MIN},
      {std::nextafter(std::ldexp(1.0, 63), 0.0), INT64_MAX - 1023},
      {1e300, INT64_MIN},
      {-1e300, INT64_MIN},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(DoubleToInt64(x), expected) << x;
}

}  // namespace
}  // namespace zentrix
