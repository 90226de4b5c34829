#include "qasm/openqasm_literals.hpp"

#include <algorithm>
#include <cstdint>

namespace zentrix {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

IntegerPrefix IntegerLiteralPrefix(std::string_view word) {
  if (word.size() <= 2 || word[0] != '0') return {};
  switch (word[1]) {
    case 'x': case 'X': return {16, 2};
    case 'o': case 'O': return {8, 2};
    case 'b': case 'B': return {2, 2};
    default: return {};
  }
}

NumericLiteral IsNumericLiteral(std::string_view word) {
  if (word.empty() || word.front() == '_' || word.back() == '_') return {};
  const auto [base, start] = IntegerLiteralPrefix(word);
  std::string digits;
  uint64_t value = 0;
  for (size_t i = start; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '_') continue;
    const int digit = DigitValue(c);
    if (digit >= base) return {};
    if (base == 10) {
      digits.push_back(c);
    } else {
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);  // wraps modulo 2^64
    }
  }
  if (base != 10) return {std::to_string(value), true};
  return {digits, true};
}

bool IsImaginaryLiteral(std::string& word) {
  if (word.size() <= 2 || word.compare(word.size() - 2, 2, "im") != 0) return false;
  if (!std::all_of(word.begin(), word.end() - 2, IsDigit)) return false;
  word.resize(word.size() - 2);
  return true;
}

bool IsBinaryLiteral(std::string_view text) {
  if (text.empty()) return false;
  const auto bit = [](char c) { return c == '0' || c == '1'; };
  if (!bit(text.front()) || !bit(text.back())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return bit(c) || c == '_'; });
}

bool IsDecimalDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

}  // namespace zentrix
