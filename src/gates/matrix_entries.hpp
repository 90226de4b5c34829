#pragma once
// Small helpers the gate-matrix builders share.
#include <cmath>
#include <complex>
#include <type_traits>

#include "foundation/math_constants.hpp"

namespace zentrix::matrix_entries {

template <class Real>
using Complex = std::complex<Real>;

// cos x + i sin x in the precision of x.
template <class Real>
Complex<Real> E(Real x) {
  return std::exp(Complex<Real>(Real(0), x));
}

// An angle as precision Real takes it. Every builder's matrix repeats when an
// angle grows by 4 pi (half angles enter it), so past that the angle is first
// reduced in double, through the sine and cosine of its half, which the double
// functions give exactly for any size: float could not hold a large angle
// closely, or at all past its range, and sums of angles (phi + lambda) would
// overflow in double. Smaller angles are taken as they are.
inline constexpr double kAnglePeriod = 4 * kPi;

template <class Real>
Real AngleIn(double angle) {
  if (!(std::abs(angle) > kAnglePeriod) || !std::isfinite(angle)) return static_cast<Real>(angle);
  const double half = angle * 0.5;
  return static_cast<Real>(2.0 * std::atan2(std::sin(half), std::cos(half)));
}

// 1/sqrt(2) as the precision in use holds it.
template <class Real>
constexpr Real InverseSquareRootOfTwo() {
  if constexpr (std::is_same_v<Real, double>) {
    return 0.7071067811865476;
  } else {
    return 0.70710677f;
  }
}

}  // namespace zentrix::matrix_entries
