/*
 * Turns literal source text into typed values. Each parser first strips digit separators with
 * WithoutSeparators, which checks that every underscore stands between two characters its digit
 * test accepts. The remaining text goes to std::from_chars, and each failure becomes a
 * number-format, range or data-type refusal. ImaginaryLiteralValue reuses the integer parser and
 * then the float parser on the same text, and puts the number it gets in the imaginary part.
 */
#include "qasm/values/literal_values.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "qasm/openqasm_literals.hpp"

namespace zentrix::qasm {

namespace {

using qasm_code::kNumberFormatError;

// The text without its separators, or none when an underscore is not between
// two characters that `isDigit` accepts.
template <class IsDigit>
std::optional<std::string> WithoutSeparators(std::string_view text, IsDigit isDigit) {
  // Underscores are checked but never copied, so "1_000" gives "1000", while "1__0" fails because
  // the first underscore's right neighbour is '_'.
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '_') {
      digits.push_back(text[i]);
      continue;
    }
    if (i == 0 || i + 1 == text.size() || !isDigit(text[i - 1]) || !isDigit(text[i + 1])) return std::nullopt;
  }
  return digits;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Outcome<ClassicalValue> IntegerLiteralValue(std::string_view text) {
  const IntegerPrefix prefix = IntegerLiteralPrefix(text);
  const int base = prefix.base;
  text.remove_prefix(prefix.digits_start);
  // A character is a digit of the base when from_chars parses it alone, so in hex both 'f' and 'F'
  // count.
  const auto isDigit = [base](char c) {
    int value = 0;
    return std::from_chars(&c, &c + 1, value, base).ec == std::errc{};
  };
  const std::optional<std::string> digits = WithoutSeparators(text, isDigit);
  // An empty result comes from text with no digits at all, such as a bare base prefix.
  if (!digits || digits->empty()) return Refuse(kNumberFormatError);
  uint64_t value = 0;
  const char* end = digits->data() + digits->size();
  // The digit test only guards underscores, so other stray characters remain in the text; stop !=
  // end rejects them.
  const auto [stop, error] = std::from_chars(digits->data(), end, value, base);
  if (error == std::errc::result_out_of_range) return Refuse(qasm_code::kNumberOutOfRange);
  if (error != std::errc{} || stop != end) return Refuse(kNumberFormatError);
  // At most INT64_MAX the value is an int; 0x8000000000000000 (2^63) and above become a uint.
  if (value <= static_cast<uint64_t>(INT64_MAX)) return ClassicalValue::Int(static_cast<int64_t>(value));
  return ClassicalValue::UInt(value);
}

Outcome<ClassicalValue> FloatLiteralValue(std::string_view text) {
  // Underscores here must sit between decimal digits, so "1_.5" fails, and checking the first
  // character also rejects a leading sign.
  const std::optional<std::string> digits = WithoutSeparators(text, IsDecimalDigit);
  // from_chars also reads "inf" and "nan", which are no literals of the language.
  if (!digits || digits->empty() || !(IsDecimalDigit(digits->front()) || digits->front() == '.'))
    return Refuse(kNumberFormatError);
  double value = 0;
  const char* end = digits->data() + digits->size();
  // The general format takes both fixed and exponent forms such as "2.0E-1".
  const auto [stop, error] = std::from_chars(digits->data(), end, value, std::chars_format::general);
  // Overflow to infinity is refused as a number that does not convert.
  if (error != std::errc{} || stop != end) return Refuse(kNumberFormatError);
  return ClassicalValue::Float(value);
}

Outcome<ClassicalValue> ImaginaryLiteralValue(std::string_view numberText) {
  // A text that fails both parsers returns the float parser's refusal.
  Outcome<ClassicalValue> number = IntegerLiteralValue(numberText);
  if (!number) number = FloatLiteralValue(numberText);
  if (!number) return number;
  // A uint number is converted from its pattern, so a value above INT64_MAX keeps its unsigned
  // magnitude.
  const double x = number->Type().kind == ScalarKind::Float ? number->AsFloat()
                   : number->Type().kind == ScalarKind::Int ? static_cast<double>(number->AsInt())
                                                             : static_cast<double>(number->Pattern());
  return ClassicalValue::Complex({0.0, x});
}

Outcome<ClassicalValue> BitStringLiteralValue(std::string_view text) {
  const auto isBit = [](char c) { return c == '0' || c == '1'; };
  const std::optional<std::string> digits = WithoutSeparators(text, isBit);
  if (!digits || digits->empty()) return Refuse(qasm_code::kInvalidDataType);
  // WithoutSeparators only checks an underscore's neighbours, so a character such as '2' away from
  // any underscore is caught here.
  for (const char c : *digits)
    if (!isBit(c)) return Refuse(qasm_code::kInvalidDataType);
  return ClassicalValue::BitRegister(BitArray::FromLiteralText(*digits));
}

}  // namespace zentrix::qasm
