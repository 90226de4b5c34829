#pragma once
#include <cstdint>

namespace zentrix {

// An OpenQASM 3 angle: `fraction` / 2^`size` of a full turn `period`.
struct AngleValue {
  double period = 6.283185307179586;
  double epsilon = 1e-12;
  uint64_t fraction = 0;
  uint64_t size = 64;

  // x radians reduced into [0, 2pi) in double precision; a value that rounds to
  // a full turn gives fraction 0.
  static AngleValue FromDouble(double x);
  // The same with the reduction narrowed to float and the rest in single precision.
  static AngleValue FromFloat(float x);
  // `fraction` / 2^64 of a full turn, as stored.
  static AngleValue FromFraction(uint64_t fraction) {
    AngleValue angle;
    angle.fraction = fraction;
    return angle;
  }
  // The value in radians, in [0, period); within epsilon of a full turn gives 0.
  double ToDouble() const;

  bool operator==(const AngleValue&) const = default;
};

}  // namespace zentrix
