#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix {

// The low `width` bits of value in reverse order; higher bits are ignored.
uint64_t ReverseBits(uint64_t value, uint64_t width);

// |a - b| <= max(|a|, |b|) * 1e-12, the tolerance never below 1e-15; NaN is never equal.
bool IsApproximatelyEqual(double a, double b);

// The 2^width words of the reflected binary Gray code, most significant bit first
// (width 2: 00, 01, 11, 10). Widths above 30 throw RunTimeError.
std::vector<std::string> GenerateGrayCodeStrings(uint64_t width);

}  // namespace zentrix
