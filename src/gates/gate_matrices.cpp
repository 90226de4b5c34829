/*
 * Builds the 2x2 complex matrices of the one-qubit gates in float or double from the caller's
 * double angles. Each builder either starts from a zero matrix and sets the nonzero entries, or
 * fills all four entries in row order. AngleIn reduces an angle past 4 pi before it is narrowed,
 * and E turns the result into a unit phase. The explicit instantiations at the end give the
 * header's declarations their float and double definitions.
 */
#include "gates/gate_matrices.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/constant_matrices.hpp"
#include "gates/matrix_entries.hpp"

namespace zentrix {

namespace {

using namespace matrix_entries;

// Zeros are +0 in both parts; the caller fills the rest.
template <class Real>
ComplexMatrix<Real> ZeroMatrix() {
  return ComplexMatrix<Real>::Zero(2, 2);
}

// All four entries are written, so no zero fill is needed; the arguments go in row order: (0,0),
// (0,1), (1,0), (1,1).
template <class Real>
ComplexMatrix<Real> FromEntries(Complex<Real> m00, Complex<Real> m01, Complex<Real> m10, Complex<Real> m11) {
  ComplexMatrix<Real> m(2, 2);
  m(0, 0) = m00;
  m(0, 1) = m01;
  m(1, 0) = m10;
  m(1, 1) = m11;
  return m;
}

}  // namespace

template <class Real>
ComplexMatrix<Real> PhaseGateMatrix(double theta) {
  ComplexMatrix<Real> m = ZeroMatrix<Real>();
  m(0, 0) = Real(1);
  m(1, 1) = E(AngleIn<Real>(theta));
  return m;
}

template <class Real>
ComplexMatrix<Real> RXGateMatrix(double theta) {
  // The half angle is taken in Real, so in float theta = pi gives a c near 4e-8 in size rather
  // than exactly 0.
  const Real half = AngleIn<Real>(theta) * Real(0.5);
  const Real c = std::cos(half);
  const Real s = std::sin(half);
  return FromEntries<Real>({c, 0}, {0, -s}, {0, -s}, {c, 0});
}

template <class Real>
ComplexMatrix<Real> RYGateMatrix(double theta) {
  const Real half = AngleIn<Real>(theta) * Real(0.5);
  const Real c = std::cos(half);
  const Real s = std::sin(half);
  return FromEntries<Real>({c, 0}, {-s, 0}, {s, 0}, {c, 0});
}

template <class Real>
ComplexMatrix<Real> RZGateMatrix(double phi) {
  // x is -phi/2, so (0,0) is E(-phi/2) and (1,1) is E(phi/2). For example, phi = pi gives about -i
  // and i.
  const Real x = -AngleIn<Real>(phi) * Real(0.5);
  ComplexMatrix<Real> m = ZeroMatrix<Real>();
  m(0, 0) = E(x);
  m(1, 1) = E(-x);
  return m;
}

template <class Real>
ComplexMatrix<Real> RGateMatrix(double theta, double phi) {
  // Unlike RX and RY, c and s come from the unrounded theta in double and are rounded afterwards;
  // only phi goes through AngleIn.
  const double half = theta * 0.5;
  const Real c = static_cast<Real>(std::cos(half));
  const Real s = static_cast<Real>(std::sin(half));
  const Real angle = AngleIn<Real>(phi);
  const Complex<Real> minus_i(Real(0), Real(-1));
  // With phi = 0 both off-diagonal entries are -i s, the RX matrix.
  return FromEntries<Real>({c, 0}, s * (minus_i * E(-angle)), s * (minus_i * E(angle)), {c, 0});
}

template <class Real>
ComplexMatrix<Real> RVGateMatrix(double vx, double vy, double vz) {
  // The length is taken of the vector scaled by its largest component, so no
  // square overflows (past 1e154) or underflows, and only its half is formed,
  // which stays finite for any finite components (a length may not).
  const double largest = std::max({std::abs(vx), std::abs(vy), std::abs(vz)});
  // The axis is 0/0 here; the matrix tends to the identity as the vector shrinks.
  if (largest == 0.0) return IdentityGateMatrix<Real>();
  // Example: (3, 4, 0) has largest 4, so (sx, sy) = (0.75, 1) and scaled_length = 1.25. That gives
  // half = 4 * 0.625 = 2.5, half of the length 5, and the axis (0.6, 0.8, 0).
  const double sx = vx / largest;
  const double sy = vy / largest;
  const double sz = vz / largest;
  const double scaled_length = std::sqrt(sx * sx + sy * sy + sz * sz);  // 1 to sqrt(3)
  const double half = largest * (0.5 * scaled_length);
  // The double sine and cosine reduce a half angle of any size by its period
  // exactly, as AngleIn does; only their values and the axis become Real.
  const Real c = static_cast<Real>(std::cos(half));
  const Real s = static_cast<Real>(std::sin(half));
  const Real ux = static_cast<Real>(sx / scaled_length);
  const Real uy = static_cast<Real>(sy / scaled_length);
  const Real uz = static_cast<Real>(sz / scaled_length);
  // Each brace is {real, imaginary}: (0,0) = c - i s uz, (0,1) = -s uy - i s ux, (1,0) = s uy - i
  // s ux, (1,1) = c + i s uz.
  return FromEntries<Real>({c, -s * uz}, {-s * uy, -s * ux}, {s * uy, -s * ux}, {c, s * uz});
}

template <class Real>
ComplexMatrix<Real> UGateMatrix(double theta, double phi, double lambda) {
  const Real half = AngleIn<Real>(theta) * Real(0.5);
  const Real c = std::cos(half);
  const Real s = std::sin(half);
  const Real phi_r = AngleIn<Real>(phi);
  const Real lambda_r = AngleIn<Real>(lambda);
  // Both angles are already reduced below 4 pi by AngleIn, so their sum stays within 8 pi and
  // stays finite in Real.
  return FromEntries<Real>({c, 0}, -(s * E(lambda_r)), s * E(phi_r), c * E(phi_r + lambda_r));
}

template <class Real>
ComplexMatrix<Real> U2GateMatrix(double phi, double lambda) {
  const Real phi_r = AngleIn<Real>(phi);
  const Real lambda_r = AngleIn<Real>(lambda);
  ComplexMatrix<Real> m = FromEntries<Real>({1, 0}, -E(lambda_r), E(phi_r), E(phi_r + lambda_r));
  // The scale is applied after the exponentials, to every real and imaginary part, including the
  // exact 1 of (0,0).
  m *= InverseSquareRootOfTwo<Real>();
  return m;
}

template <class Real>
ComplexMatrix<Real> U1GateMatrix(double lambda) {
  ComplexMatrix<Real> m = ZeroMatrix<Real>();
  m(0, 0) = Real(1);
  m(1, 1) = E(AngleIn<Real>(lambda));
  return m;
}

template <class Real>
ComplexMatrix<Real> GeneralOneQubitMatrix(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                                          std::complex<double> m11) {
  // Converting std::complex<double> to Complex<float> rounds each part on its own; for double the
  // values pass unchanged.
  return FromEntries<Real>(Complex<Real>(m00), Complex<Real>(m01), Complex<Real>(m10), Complex<Real>(m11));
}

template <class Real>
ComplexMatrix<Real> IdentityGateMatrix() {
  // SelectPrecision chooses between the double and float constants by Real.
  return SelectPrecision<Real>(IdentityMatrixDouble, IdentityMatrixFloat);
}

template <class Real>
ComplexMatrix<Real> PhasePlaceholderMatrix() {
  ComplexMatrix<Real> m = ZeroMatrix<Real>();
  m(0, 0) = Real(1);
  return m;
}

template <class Real>
ComplexMatrix<Real> ZeroPlaceholderMatrix() {
  return ZeroMatrix<Real>();
}

// Each builder needs a line here for every Real; a builder without one has no definition for
// callers in other files to link against.
#define ZENTRIX_INSTANTIATE_GATE_MATRICES(Real)                                                         \
  template ComplexMatrix<Real> PhaseGateMatrix<Real>(double);                                           \
  template ComplexMatrix<Real> RXGateMatrix<Real>(double);                                              \
  template ComplexMatrix<Real> RYGateMatrix<Real>(double);                                              \
  template ComplexMatrix<Real> RZGateMatrix<Real>(double);                                              \
  template ComplexMatrix<Real> RGateMatrix<Real>(double, double);                                       \
  template ComplexMatrix<Real> RVGateMatrix<Real>(double, double, double);                              \
  template ComplexMatrix<Real> UGateMatrix<Real>(double, double, double);                               \
  template ComplexMatrix<Real> U2GateMatrix<Real>(double, double);                                      \
  template ComplexMatrix<Real> U1GateMatrix<Real>(double);                                              \
  template ComplexMatrix<Real> GeneralOneQubitMatrix<Real>(std::complex<double>, std::complex<double>,  \
                                                           std::complex<double>, std::complex<double>); \
  template ComplexMatrix<Real> IdentityGateMatrix<Real>();                                              \
  template ComplexMatrix<Real> PhasePlaceholderMatrix<Real>();                                          \
  template ComplexMatrix<Real> ZeroPlaceholderMatrix<Real>();

// Only float and double are instantiated, the two precisions the header allows.
ZENTRIX_INSTANTIATE_GATE_MATRICES(float)
ZENTRIX_INSTANTIATE_GATE_MATRICES(double)

#undef ZENTRIX_INSTANTIATE_GATE_MATRICES

}  // namespace zentrix
