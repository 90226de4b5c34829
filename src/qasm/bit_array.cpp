/*
 * Builds little-endian bit strings from literal text or integers and reads them back as one 64-bit
 * value.
 */
#include "qasm/bit_array.hpp"

#include <algorithm>
#include <bit>

namespace zentrix {

BitArray BitArray::FromLiteralText(std::string_view text) {
  BitArray result;
  result.bits.reserve(text.size());
  for (const char c : text) {
    // Any other character is dropped. For "110" the loop pushes 1, 1, 0, and the reversal leaves
    // element 0 = 0, so the value is 6.
    if (c == '1' || c == '0') result.bits.push_back(c == '1' ? 1 : 0);
  }
  std::reverse(result.bits.begin(), result.bits.end());
  return result;
}

BitArray BitArray::FromInteger(uint64_t value, uint64_t width) {
  BitArray result;
  const uint64_t length = value == 0 ? 1 : static_cast<uint64_t>(std::bit_width(value));
  const uint64_t count = width == 0 ? length : width;
  result.bits.resize(count, 0);
  // The loop stops at 64 so the shift stays defined. With width 70, elements 64..69 stay 0; with
  // width 2 and value 5, only 1, 0 is kept.
  for (uint64_t i = 0; i < std::min<uint64_t>(count, 64); ++i) result.bits[i] = (value >> i) & 1u;
  return result;
}

uint64_t BitArray::ToInteger() const {
  uint64_t value = 0;
  for (size_t i = 0; i < std::min<size_t>(bits.size(), 64); ++i) {
    if (bits[i] != 0) value |= uint64_t{1} << i;
  }
  return value;
}

}  // namespace zentrix
