#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace zentrix {

// A classical bit string: one byte per bit, element 0 the least significant.
// The conversions treat any non-zero byte as a set bit.
struct BitArray {
  std::vector<uint8_t> bits;

  // "1" and "0" characters with "_" skipped; the rightmost becomes element 0.
  static BitArray FromLiteralText(std::string_view text);
  // Width 0: the value's bit length (one element for 0); else exactly width
  // elements, element i = bit i of value.
  static BitArray FromInteger(uint64_t value, uint64_t width = 0);

  // Sum of 2^i over set elements below 64.
  uint64_t ToInteger() const;

  bool operator==(const BitArray&) const = default;
};

}  // namespace zentrix
