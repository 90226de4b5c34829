/*
 * Converts literal tokens into the values the syntax tree stores. Integers keep their digits, with
 * '_' separators removed, and their base, plus a value when the value layer reads one of Int kind.
 * Floats, imaginaries and timings split any suffix off and read the number through FloatValueOf. A
 * timing suffix must match a row of kUnits exactly, or the literal yields nothing.
 */
#include "qasm/syntax/literal_values.hpp"

#include <string>
#include <utility>

#include "qasm/openqasm_literals.hpp"
#include "qasm/values/literal_values.hpp"

namespace zentrix::qasm_syntax {
namespace {

// Drops every '_' digit separator, so "1_000" becomes "1000".
std::string WithoutSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

// These are the characters a number's spelling may hold, including an exponent and its sign. For
// "1.5ns" the scan stops at 'n', giving number "1.5" and suffix "ns".
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '_' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Splits "1.5ns" or "2 im" into its number and its suffix.
std::pair<std::string_view, std::string_view> SplitSuffix(std::string_view text) {
  size_t end = 0;
  // No unit holds an "e", so the number's characters end where the unit begins.
  while (end < text.size() && IsNumberChar(text[end])) ++end;
  return {text.substr(0, end), text.substr(end)};
}

struct UnitRow {
  std::string_view text;
  TimeUnit unit;
};
// These are exact suffix spellings, and two of them map to TimeUnit::Us.
constexpr UnitRow kUnits[] = {{"dt", TimeUnit::Dt}, {"ns", TimeUnit::Ns},       {"us", TimeUnit::Us},
                              {"\xC2\xB5s", TimeUnit::Us}, {"ms", TimeUnit::Ms}, {"s", TimeUnit::S}};

}  // namespace

IntegerLiteral IntegerLiteralOf(const SyntaxToken& token) {
  const std::string_view text = token.text;
  const IntegerPrefix prefix = IntegerLiteralPrefix(text);
  // Keeps the digits after the base prefix, with separators removed, and the base from
  // IntegerLiteralPrefix. int_value is set only when the value layer reads the whole text as an
  // Int.
  IntegerLiteral literal{WithoutSeparators(text.substr(prefix.digits_start)), static_cast<uint8_t>(prefix.base)};
  qasm::Outcome<qasm::ClassicalValue> value = qasm::IntegerLiteralValue(text);
  if (value && value->Type().kind == qasm::ScalarKind::Int) literal.int_value = std::move(value).value();
  return literal;
}

BitStringLiteral BitStringLiteralOf(const SyntaxToken& token) { return {WithoutSeparators(token.text)}; }

std::optional<double> FloatValueOf(std::string_view spelling) {
  // The value layer reads the spelling; the tree keeps only the number.
  const qasm::Outcome<qasm::ClassicalValue> value = qasm::FloatLiteralValue(spelling);
  if (!value) return std::nullopt;
  return value->AsFloat();
}

std::optional<TimingLiteral> TimingLiteralOf(const SyntaxToken& token) {
  const auto [number, suffix] = SplitSuffix(token.text);
  const auto value = FloatValueOf(number);
  if (!value) return std::nullopt;
  // A suffix missing from the table, including an empty one, gives nothing even when the number
  // reads.
  for (const UnitRow& row : kUnits) {
    if (row.text == suffix) return TimingLiteral{*value, row.unit};
  }
  return std::nullopt;
}

std::optional<double> ImaginaryValueOf(const SyntaxToken& token) {
  // Any suffix is discarded, and only the number's part is read.
  return FloatValueOf(SplitSuffix(token.text).first);
}

}  // namespace zentrix::qasm_syntax
