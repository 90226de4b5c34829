#include "qasm/values/angle_pattern.hpp"

#include <cmath>
#include <numbers>

#include "foundation/integer_conversion.hpp"
#include "qasm/values/integer_bits.hpp"

namespace zentrix::qasm {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

double AngleRadians(uint64_t pattern, uint32_t n) {
  return std::ldexp(static_cast<double>(WrapToWidth(pattern, n)), -static_cast<int>(n)) * kTwoPi;
}

namespace {

uint64_t AngleOfTurn(double x, uint32_t n, double fullTurn) {
  double turns = std::fmod(x, fullTurn) / fullTurn;  // in (-1, 1)
  if (turns < 0) turns += 1.0;
  // Scaling by a power of two is exact; nearbyint rounds ties to even in the
  // default rounding mode. A result of 2^n is a full turn: it wraps to 0.
  const double scaled = std::nearbyint(std::ldexp(turns, static_cast<int>(n)));
  return WrapToWidth(DoubleToUInt64Bits(scaled), n);
}

}  // namespace

uint64_t AngleFromRadians(double x, uint32_t n) { return AngleOfTurn(x, n, kTwoPi); }

uint64_t AngleFromSingleRadians(double x, uint32_t n) {
  return AngleOfTurn(x, n, static_cast<double>(static_cast<float>(kTwoPi)));
}

uint64_t ResizeAngle(uint64_t pattern, uint32_t n, uint32_t m) {
  pattern = WrapToWidth(pattern, n);
  if (m >= n) return m - n >= 64 ? 0 : pattern << (m - n);
  const uint32_t drop = n - m;
  const uint64_t kept = drop >= 64 ? 0 : pattern >> drop;
  const uint64_t rest = pattern & WidthMask(drop);
  const uint64_t half = uint64_t{1} << (drop - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  return WrapToWidth(kept + (up ? 1 : 0), m);
}

}  // namespace zentrix::qasm
