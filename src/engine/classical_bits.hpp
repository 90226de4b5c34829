#pragma once
// The two texts every engine gives of its classical bits, highest index first.
#include <string>
#include <vector>

namespace zentrix {

// '1' for a bit holding 1, '0' for any other value.
inline std::string ClbitsText(const std::vector<long>& bits) {
  std::string text;
  text.reserve(bits.size());
  for (size_t i = bits.size(); i-- > 0;) text += bits[i] == 1 ? '1' : '0';
  return text;
}

// '0', '1', 'X' for -1 (never written), '-' for any other value.
inline std::string ClassicalRegisterText(const std::vector<long>& bits) {
  std::string text;
  text.reserve(bits.size());
  for (size_t i = bits.size(); i-- > 0;) {
    const long value = bits[i];
    text += value == 0 ? '0' : value == 1 ? '1' : value == -1 ? 'X' : '-';
  }
  return text;
}

}  // namespace zentrix
