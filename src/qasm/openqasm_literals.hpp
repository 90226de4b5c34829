#pragma once
#include <string>
#include <string_view>

namespace zentrix {

// A word read as an integer literal: decimal digits (text: the digits without
// "_" separators, leading zeros kept) or, beyond two characters, 0x/0o/0b and
// digits of that base (text: the value in decimal, accumulated modulo 2^64).
struct NumericLiteral {
  std::string text;
  bool ok = false;
};
NumericLiteral IsNumericLiteral(std::string_view word);

// The base an integer literal's prefix names (0x/0X 16, 0o/0O 8, 0b/0B 2, else
// 10) and where its digits start; a prefix counts only before more characters.
struct IntegerPrefix {
  int base = 10;
  size_t digits_start = 0;
};
IntegerPrefix IntegerLiteralPrefix(std::string_view word);

// Decimal digits followed by "im" (more than two characters): true, and the
// word loses its "im"; otherwise false and the word is unchanged.
bool IsImaginaryLiteral(std::string& word);

// At least one character; first and last '0' or '1', the others '0', '1' or '_'.
bool IsBinaryLiteral(std::string_view text);
// Every character '0' to '9' (true for the empty text).
bool IsDecimalDigits(std::string_view text);

}  // namespace zentrix
