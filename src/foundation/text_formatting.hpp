#pragma once
#include <cstdint>
#include <string>

namespace zentrix {

// Angles that are p*pi/q with p, q in {1, 2, 4, 8, 16} as "pi", "pi/4", "2*pi", ...;
// anything else (0, negatives, pi/3, NaN, ...) in scientific notation with 17 digits
// after the point, e.g. 2.35619449019234484e+00.
std::string FormatAngleAsPi(double angle);

// 17 significant digits in the general format: 0.1 gives 0.10000000000000001,
// 100 gives 100, 1e-07 gives 9.9999999999999995e-08.
std::string DoubleToString(double value);

// The decimal text of value with every character moved 49 codes up, so the digits
// 0-9 become the letters a-j (12 gives "bc"): operand names that need no digits.
std::string IndexToLetters(int64_t value);

// Local time now as "%Y-%m-%d %H:%M:%S" plus "." and three digits of milliseconds.
std::string GetTimestampText();

// Wide text in the multibyte encoding of the current LC_CTYPE locale. A character the
// locale cannot encode throws std::runtime_error "Conversion failed".
std::string WideToNarrowString(const std::wstring& text);

// ASCII letters upper-cased, everything else kept (option words, mode names).
std::string UpperCase(std::string text);

}  // namespace zentrix
