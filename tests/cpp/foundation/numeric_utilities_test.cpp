/*
 * Table-driven tests of three numeric helpers. ReverseBits is checked for widths from 0 to 64.
 * IsApproximatelyEqual is checked in both argument orders. GenerateGrayCodeStrings is checked for
 * its exact small outputs, for the structure of its output at larger widths, and for refusing
 * widths that are too large.
 */
#include "foundation/numeric_utilities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

TEST(ReverseBits, ReversesWithinTheWidth) {
  struct Case {
    uint64_t value, width, expected;
  };
  // Only the low width bits are mirrored and higher bits are dropped: 0x1F0 at width 8 loses bit
  // 8, and its 0xF0 becomes 0x0F. Width 0 gives 0 for any value.
  const Case cases[] = {
      {3, 4, 12},  // 0011 -> 1100
      {1, 1, 1},
      {16, 4, 0},  // bit 4 lies outside the width
      {0b10110, 5, 0b01101},
      {0xF0, 8, 0x0F},
      {0x1F0, 8, 0x0F},
      {1, 64, uint64_t{1} << 63},
      {uint64_t{1} << 63, 64, 1},
      {~uint64_t{0}, 64, ~uint64_t{0}},
      {0xDEADBEEF, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReverseBits(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

TEST(IsApproximatelyEqual, RelativeToleranceWithAnAbsoluteFloor) {
  struct Case {
    double a, b;
    bool equal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // {0.0, 1e-15} passes and {0.0, 2e-15} fails, which places the absolute floor between the two.
  // Near 1.0 a gap of 1e-13 passes and 2e-12 fails, while at 1e6 a gap of 5e-7 still passes, so
  // the allowance grows with magnitude. NaN equals nothing, not even itself.
  const Case cases[] = {
      {1.0, 1.0 + 1e-13, true},   {0.0, 1e-15, true},      {1e6, 1e6 + 5e-7, true},
      {-3.5, -3.5, true},         {0.0, -0.0, true},       {0.0, 2e-15, false},
      {1.0, 1.0 + 2e-12, false},  {1e6, 1e6 + 1e-5, false}, {1.0, -1.0, false},
      {nan, nan, false},          {nan, 1.0, false},       {1.0, nan, false},
  };
  for (const Case& c : cases) {
    // Every case is run in both orders, so the comparison must be symmetric.
    EXPECT_EQ(IsApproximatelyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(IsApproximatelyEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(GenerateGrayCodeStrings, ReflectedBinaryCode) {
  // Width 0 yields a list with one empty word, not an empty list.
  EXPECT_EQ(GenerateGrayCodeStrings(0), std::vector<std::string>{""});
  EXPECT_EQ(GenerateGrayCodeStrings(1), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(GenerateGrayCodeStrings(3), (std::vector<std::string>{"000", "001", "011", "010",
                                                                  "110", "111", "101", "100"}));

  // Every word once, each differing from the one before in exactly one character.
  for (uint64_t width : {5u, 12u}) {
    const auto words = GenerateGrayCodeStrings(width);
    ASSERT_EQ(words.size(), std::size_t{1} << width);
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size());
    for (std::size_t k = 1; k < words.size(); ++k) {
      ASSERT_EQ(words[k].size(), width);
      int changed = 0;
      for (std::size_t j = 0; j < width; ++j) changed += words[k][j] != words[k - 1][j];
      EXPECT_EQ(changed, 1) << k;
    }
    // In the reflected code the last word is a 1 followed by zeros; for width 5 that is 10000.
    EXPECT_EQ(words.back(), std::string(1, '1').append(width - 1, '0'));
  }
}

TEST(GenerateGrayCodeStrings, WidthsBeyondTheCounterAreRefused) {
  // Every width from 31 upward must throw RunTimeError instead of building 2^width words; 12 is
  // the widest width checked to succeed.
  for (uint64_t width : {31u, 32u, 64u, 65u, 1000u})
    EXPECT_THROW(GenerateGrayCodeStrings(width), RunTimeError) << width;
}

}  // namespace
}  // namespace zentrix
