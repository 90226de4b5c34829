#pragma once
// Small helpers the gate-matrix builders share.
#include <cmath>
#include <complex>
#include <type_traits>

namespace zentrix::matrix_entries {

template <class Real>
using Complex = std::complex<Real>;

// cos x + i sin x in the precision of x.
template <class Real>
Complex<Real> E(Real x) {
  return std::exp(Complex<Real>(Real(0), x));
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
