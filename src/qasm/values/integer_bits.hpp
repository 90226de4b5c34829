#pragma once
#include <cstdint>

namespace zentrix::qasm {

// n-bit two's complement patterns held in 64-bit words (1 <= n <= 64).

inline constexpr uint64_t WidthMask(uint32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// The pattern reduced modulo 2^n: C's conversion to an n-bit unsigned type.
inline constexpr uint64_t WrapToWidth(uint64_t pattern, uint32_t n) { return pattern & WidthMask(n); }

// The signed value of an n-bit pattern.
inline constexpr int64_t SignExtend(uint64_t pattern, uint32_t n) {
  if (n >= 64) return static_cast<int64_t>(pattern);
  const uint64_t sign = uint64_t{1} << (n - 1);
  const uint64_t low = pattern & WidthMask(n);
  return static_cast<int64_t>((low ^ sign) - sign);
}

}  // namespace zentrix::qasm
