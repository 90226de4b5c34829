/*
 * Tests the text helpers against independent references. FormatAngleAsPi is checked against fixed
 * cases and against SearchedAngleText, a full search over denominators that acts as the reference.
 * DoubleToString is compared with printf's %.17g through Printf, and GetTimestampText is bracketed
 * between two readings of the system clock. WideToNarrowString runs inside CharacterLocale, which
 * switches LC_CTYPE and restores it when the test ends.
 */
#include "foundation/text_formatting.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>
#include <stdexcept>

namespace zentrix {
namespace {

// Formats one double through snprintf. The 64-byte buffer holds any %.17e or %.17g rendering of a
// double, the longest of which is about 25 characters.
std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(FormatAngleAsPi, SimpleMultiplesOfPiAreSymbolic) {
  const double pi = std::numbers::pi;
  // pi/2*2 rounds back to pi exactly, so it must print as plain pi.
  const std::pair<double, const char*> cases[] = {
      {pi, "pi"},         {pi / 2, "pi/2"},   {pi / 4, "pi/4"},   {pi / 8, "pi/8"},
      {pi / 16, "pi/16"}, {2 * pi, "2*pi"},   {4 * pi, "4*pi"},   {8 * pi, "8*pi"},
      {16 * pi, "16*pi"}, {std::numbers::pi / 2 * 2, "pi"},
  };
  for (const auto& [angle, text] : cases) EXPECT_EQ(FormatAngleAsPi(angle), text) << angle;
}

TEST(FormatAngleAsPi, EverythingElseIsWrittenInFull) {
  const double pi = std::numbers::pi;
  // 3*pi/4 has ratio 0.75, which first lands on an integer at denominator 4 with numerator 3.
  // Since 3 is not a power of two up to 16, the full 17-digit form is printed.
  EXPECT_EQ(FormatAngleAsPi(3 * pi / 4), "2.35619449019234484e+00");
  EXPECT_EQ(FormatAngleAsPi(-pi), "-3.14159265358979312e+00");
  EXPECT_EQ(FormatAngleAsPi(1.0), "1.00000000000000000e+00");
  // Zero reaches numerator 0 at denominator 1, which ends the search without a symbol.
  EXPECT_EQ(FormatAngleAsPi(0.0), "0.00000000000000000e+00");

  const double inf = std::numeric_limits<double>::infinity();
  // These cover negatives, numerators or denominators outside 1 to 16, non-multiples, extreme
  // magnitudes, infinities, NaN, and multiples too large for an int32_t numerator.
  const double fallbacks[] = {pi / 3,  -pi / 2, 3 * pi, 32 * pi, pi / 32,  3 * pi / 2, 0.5,
                              1e-300,  1e300,   -1e300, inf,     -inf,     std::nan(""),
                              2147483648.0 * pi, 1e9 * pi};
  for (double angle : fallbacks) EXPECT_EQ(FormatAngleAsPi(angle), Printf("%.17e", angle)) << angle;
}

// The search FormatAngleAsPi makes, over every denominator up to 1000, without
// its shortcut for angles far from a symbolic multiple.
std::string SearchedAngleText(double angle) {
  // The division is done in long double and narrowed once, so the ratio is rounded only after
  // dividing.
  const double ratio = static_cast<double>(static_cast<long double>(angle) / std::numbers::pi_v<long double>);
  for (int denominator = 1; denominator <= 1000; ++denominator) {
    const double multiple = denominator * ratio;
    // Skips any denominator whose multiple is not finite or would not fit an int32_t, which keeps
    // the cast below defined. NaN and infinities skip every denominator and reach the fallback.
    if (!std::isfinite(multiple) || std::fabs(multiple) >= 2147483648.0) continue;
    const auto numerator = static_cast<int32_t>(std::round(multiple));
    // Only a multiple within the tolerance of an integer counts; the negated comparison also
    // rejects a NaN difference.
    if (!(std::fabs(multiple - numerator) < 2.220446049250313e-15)) continue;
    // The first near-integer found decides the result: a zero numerator here, or a reduced
    // fraction with a part outside {1, 2, 4, 8, 16} below, ends the search in the fallback.
    if (numerator == 0) break;
    const int32_t divisor = std::gcd(numerator, denominator);
    const int32_t p = numerator / divisor, q = denominator / divisor;
    const auto small = [](int32_t n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 16; };
    if (!small(p) || !small(q)) break;
    // For example, 2*pi reaches denominator 1 with p=2 and q=1, giving "2*pi", while pi/4 reaches
    // denominator 4 with numerator 1, giving "pi/4".
    if (q == 1) return p == 1 ? "pi" : std::to_string(p) + "*pi";
    return (p == 1 ? "" : std::to_string(p) + "*") + "pi/" + std::to_string(q);
  }
  return Printf("%.17e", angle);
}

TEST(FormatAngleAsPi, AnglesNearAndFarFromSymbolicMultiplesAreWrittenAsTheFullSearchWritesThem) {
  std::vector<double> angles;
  for (int p = -16; p <= 16; ++p) {
    for (int q : {1, 2, 3, 4, 5, 7, 8, 12, 15, 16, 17, 32}) {
      const double center = p * std::numbers::pi / q;
      double below = center, above = center;
      // Each step moves one representable double further from the centre, so the near misses
      // closest to each multiple are all tried.
      for (int step = 0; step < 32; ++step) {  // the nearest doubles on either side
        angles.insert(angles.end(), {below, above});
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
      }
      for (double offset = 1e-16; offset < 1e-10; offset *= 3) {
        angles.insert(angles.end(), {center * (1 + offset), center * (1 - offset), center + offset});
      }
    }
  }
  // sin(k*1.7) gives values spread over [-1, 1], scaled by powers of two from 2^-4 to 2^7.
  for (int k = 0; k < 2000; ++k) angles.push_back(std::ldexp(std::sin(k * 1.7), k % 12 - 4));
  for (double angle : angles) EXPECT_EQ(FormatAngleAsPi(angle), SearchedAngleText(angle)) << Printf("%.17e", angle);
}

TEST(IndexToLetters, DigitsBecomeLetters) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "a"}, {1, "b"}, {7, "h"}, {10, "ba"}, {12, "bc"}, {305, "daf"}, {-3, "^d"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(IndexToLetters(value), text) << value;
}

TEST(DoubleToString, SeventeenSignificantDigits) {
  EXPECT_EQ(DoubleToString(0.5), "0.5");
  EXPECT_EQ(DoubleToString(0.1), "0.10000000000000001");
  EXPECT_EQ(DoubleToString(100), "100");
  EXPECT_EQ(DoubleToString(1e-07), "9.9999999999999995e-08");
  const double inf = std::numeric_limits<double>::infinity();
  for (double value : {0.0, -0.0, 1e16, 1e17, 123456789.125, -2.5e-5, 1.0 / 3, 6.02214076e23, inf, -inf,
                       std::nan(""), 5e-324, 1.7976931348623157e308})
    EXPECT_EQ(DoubleToString(value), Printf("%.17g", value)) << value;
}

TEST(GetTimestampText, LocalTimeWithMilliseconds) {
  // Read on the clock the stamp reads: std::time's coarser clock can still be in the second
  // before the stamp's.
  const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  // These two readings bracket the call, so the stamp's second must lie between them.
  const std::time_t before = now();
  const std::string text = GetTimestampText();
  const std::time_t after = now();
  // 23 characters are the 19 of the date and time, the '.', and three millisecond digits.
  ASSERT_EQ(text.size(), 23u) << text;
  const std::string shape = "dddd-dd-dd dd:dd:dd.ddd";
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (shape[k] == 'd') {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[k]))) << text;
    } else {
      EXPECT_EQ(text[k], shape[k]) << text;
    }
  }

  std::tm parsed{};
  // strptime reads through the seconds and leaves the milliseconds unread.
  ASSERT_NE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parsed), nullptr);
  // -1 lets mktime decide whether daylight saving applies, since the text carries no such flag.
  parsed.tm_isdst = -1;
  const std::time_t stamped = std::mktime(&parsed);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

// Changes the process's LC_CTYPE for one test and restores it.
class CharacterLocale {
 public:
  // Copies the name, because the string setlocale returns can be overwritten by the next call.
  CharacterLocale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {}
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  // Returns false when the named locale is unavailable, leaving the current one in place.
  bool Use(const char* name) { return std::setlocale(LC_CTYPE, name) != nullptr; }

 private:
  std::string saved_;
};

TEST(WideToNarrowString, EncodesInTheCurrentLocale) {
  // The destructor restores the saved locale even when an ASSERT or GTEST_SKIP returns early.
  CharacterLocale locale;
  ASSERT_TRUE(locale.Use("C"));
  EXPECT_EQ(WideToNarrowString(L"q[0] -- H"), "q[0] -- H");
  EXPECT_EQ(WideToNarrowString(L""), "");
  try {
    WideToNarrowString(L"a\u2500b");
    ADD_FAILURE() << "a box-drawing character has no encoding in the C locale";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Conversion failed");
  }

  if (!locale.Use("C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
  // In UTF-8 each of the two box-drawing characters takes three bytes.
  EXPECT_EQ(WideToNarrowString(L"\u2500\u2524x"), "\xE2\x94\x80\xE2\x94\xA4x");
}

}  // namespace
}  // namespace zentrix
