#include "foundation/text_formatting.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <ctime>
#include <numeric>
#include <stdexcept>

namespace zentrix {
namespace {

constexpr long double kPiExtended = 3.141592653589793238462643383279502884L;
// Ten times the double epsilon: how close i * angle / pi must come to an integer.
constexpr double kMultipleTolerance = 2.220446049250313e-15;
constexpr int kLargestDenominatorTried = 1000;
// Beyond this the nearest integer does not fit the 32-bit numerator.
constexpr double kNumeratorLimit = 2147483648.0;

bool IsSmallPowerOfTwo(int64_t value) {
  return value == 1 || value == 2 || value == 4 || value == 8 || value == 16;
}

// The text of "%.17e" in the C locale, without a stream per value.
std::string ScientificText(double value) {
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17);
  return std::string(text, written.ptr);
}

// Whether angle / pi lies near enough to 2^k (-4 <= k <= 4) to be written
// symbolically. The search below ends in "p*pi/q" (p and q among 1, 2, 4, 8, 16)
// only where denominator * ratio lies within the tolerance of p * denominator / q,
// so ratio within 16 * 2^-53 + the tolerance of p / q: most angles need no search.
bool NearPowerOfTwo(double ratio) {
  for (int k = -4; k <= 4; ++k) {
    if (std::fabs(ratio - std::ldexp(1.0, k)) <= 1e-12) return true;
  }
  return false;
}

}  // namespace

std::string FormatAngleAsPi(double angle) {
  const double ratio = static_cast<double>(static_cast<long double>(angle) / kPiExtended);
  if (!NearPowerOfTwo(ratio)) return ScientificText(angle);
  for (int denominator = 1; denominator <= kLargestDenominatorTried; ++denominator) {
    const double multiple = denominator * ratio;
    if (!std::isfinite(multiple) || std::fabs(multiple) >= kNumeratorLimit) continue;
    const auto numerator = static_cast<int32_t>(std::round(multiple));
    if (!(std::fabs(multiple - numerator) < kMultipleTolerance)) continue;

    // Only the first qualifying denominator is considered.
    if (numerator == 0) break;
    const int32_t divisor = std::gcd(numerator, denominator);
    const int32_t p = numerator / divisor;
    const int32_t q = denominator / divisor;
    if (!IsSmallPowerOfTwo(p) || !IsSmallPowerOfTwo(q)) break;
    if (q == 1) return p == 1 ? "pi" : std::to_string(p) + "*pi";
    if (p == 1) return "pi/" + std::to_string(q);
    return std::to_string(p) + "*pi/" + std::to_string(q);
  }
  return ScientificText(angle);
}

std::string IndexToLetters(int64_t value) {
  std::string text = std::to_string(value);
  for (char& c : text) c = static_cast<char>(c + ('a' - '0'));
  return text;
}

std::string DoubleToString(double value) {
  // The text of "%.17g" in the C locale, without a stream per value: every
  // parameterised gate appended writes its angles so.
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, written.ptr);
}

std::string GetTimestampText() {
  const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  const int64_t seconds = nanoseconds / 1000000000;
  const int64_t milliseconds = nanoseconds / 1000000 - seconds * 1000;

  const std::time_t calendar_seconds = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&calendar_seconds, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(milliseconds));
  return text;
}

std::string WideToNarrowString(const std::wstring& text) {
  std::string narrow;
  narrow.reserve(text.size() * 4);
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t character : text) {
    const std::size_t count = std::wcrtomb(bytes, character, &state);
    if (count == static_cast<std::size_t>(-1)) throw std::runtime_error("Conversion failed");
    narrow.append(bytes, count);
  }
  return narrow;
}

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace zentrix
