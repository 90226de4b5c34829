#pragma once
#include <cstddef>
#include <string_view>

namespace zentrix {

// The base an integer literal's prefix names (0x/0X 16, 0o/0O 8, 0b/0B 2, else
// 10) and where its digits start; a prefix counts only before more characters.
struct IntegerPrefix {
  int base = 10;
  size_t digits_start = 0;
};
IntegerPrefix IntegerLiteralPrefix(std::string_view word);

}  // namespace zentrix
