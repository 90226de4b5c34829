/*
 * Converts radians to and from OpenQASM 3 angles, which are stored as a 64-bit fraction of a full
 * turn; each input is first reduced into one turn and then scaled.
 */
#include "qasm/angle_value.hpp"

#include <cmath>

#include "foundation/integer_conversion.hpp"

namespace zentrix {

namespace {

// This is 2π in double, and the float constant below is its single-precision counterpart.
constexpr double kFullTurn = 6.283185307179586;
constexpr float kFullTurnFloat = 6.2831855f;

}  // namespace

AngleValue AngleValue::FromDouble(double x) {
  double a = std::fmod(x, kFullTurn);
  // fmod keeps the sign of x, so an input of -π/2 stays -π/2 and becomes 3π/2 here.
  if (a < 0) a += kFullTurn;
  AngleValue angle;
  // 2^64 itself (a full turn after rounding) maps to 0 through the conversion.
  angle.fraction = DoubleToUInt64Bits(std::ldexp(a, 64) / kFullTurn);
  return angle;
}

AngleValue AngleValue::FromFloat(float x) {
  // The narrowed value reaches the same DoubleToUInt64Bits call, so a result that rounds up to
  // 2^64 also maps to 0.
  float a = static_cast<float>(std::fmod(static_cast<double>(x), kFullTurn));
  if (a < 0) a += kFullTurnFloat;
  const float scaled = std::ldexp(a, 64) / kFullTurnFloat;
  AngleValue angle;
  angle.fraction = DoubleToUInt64Bits(static_cast<double>(scaled));
  return angle;
}

double AngleValue::ToDouble() const {
  // With size 64, for example, fraction 2^62 gives period/4, which is π/2.
  double c = std::fmod(static_cast<double>(fraction) * period / std::pow(2.0, static_cast<double>(size)), period);
  if (c < 0) c += period;
  if (std::fabs(c - period) < epsilon) return 0.0;
  return c;
}

}  // namespace zentrix
