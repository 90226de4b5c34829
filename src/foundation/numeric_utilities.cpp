/*
 * Small numeric helpers: bit reversal within a width, a tolerance test for doubles, and Gray code
 * words as strings.
 */
#include "foundation/numeric_utilities.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// The word counter is a signed 32-bit value: 2^30 is the last count it reaches.
constexpr uint64_t kWidestGrayCode = 30;

}  // namespace

uint64_t ReverseBits(uint64_t value, uint64_t width) {
  uint64_t result = 0;
  // The loop stops once no set bits remain; value 0b011 at width 3 gives 0b110.
  for (uint64_t i = 0; i < width && value != 0; ++i) {
    if (value & 1u) result |= uint64_t{1} << (width - 1 - i);
    value >>= 1;
  }
  return result;
}

bool IsApproximatelyEqual(double a, double b) {
  // The tolerance is relative for large values and absolute near zero, so 0 and 1e-16 compare
  // equal.
  const double tolerance = std::max(std::max(std::fabs(a), std::fabs(b)) * 1e-12, 1e-15);
  return std::fabs(a - b) <= tolerance;
}

std::vector<std::string> GenerateGrayCodeStrings(uint64_t width) {
  if (width > kWidestGrayCode)
    throw RunTimeError("Gray code words wider than 30 bits are not supported.");
  const int32_t count = int32_t{1} << width;
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    // k ^ (k >> 1) is the k-th Gray code: k = 3 gives 2, which is the word 10 at width 2. Width 0
    // gives one empty word.
    const uint32_t gray = static_cast<uint32_t>(k ^ (k >> 1));
    std::string word(width, '0');
    for (uint64_t j = 0; j < width; ++j)
      if ((gray >> (width - 1 - j)) & 1u) word[j] = '1';
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace zentrix
