#include "gates/two_qubit_gate_matrices.hpp"

#include <cmath>
#include <complex>
#include <initializer_list>
#include <type_traits>

#include "foundation/constant_matrices.hpp"
#include "gates/matrix_entries.hpp"

namespace zentrix {

namespace {

using namespace matrix_entries;

// theta as the precision in use holds it, back in double for the double functions.
template <class Real>
double RoundedAngle(double theta) {
  return static_cast<double>(AngleIn<Real>(theta));
}

// Cosine and sine of half_angle, taken in double and rounded to Real.
template <class Real>
struct HalfAngle {
  explicit HalfAngle(double half_angle)
      : c(static_cast<Real>(std::cos(half_angle))), s(static_cast<Real>(std::sin(half_angle))) {}
  Real c;
  Real s;
};

template <class Real>
ComplexMatrix<Real> Zero() {
  return ComplexMatrix<Real>::Zero(4, 4);
}

// The four entries a controlled 2x2 gate writes into its base matrix.
template <class Real>
ComplexMatrix<Real> ControlledEntries(ComplexMatrix<Real> base, Complex<Real> u00, Complex<Real> u01, Complex<Real> u10,
                                      Complex<Real> u11) {
  base(1, 1) = u00;
  base(1, 3) = u01;
  base(3, 1) = u10;
  base(3, 3) = u11;
  return base;
}

// The entries of the pair exp(-i theta/2 P) shares for P = XX, YY, ZX: c on the
// diagonal and i times the signed s of `signs` at the four places P reaches.
struct OffDiagonal {
  int row;
  int col;
  int sign;  // of s in the imaginary part
};

template <class Real>
ComplexMatrix<Real> InteractionMatrix(HalfAngle<Real> half, const OffDiagonal (&entries)[4]) {
  ComplexMatrix<Real> m = Zero<Real>();
  for (int k = 0; k < 4; ++k) m(k, k) = Complex<Real>(half.c, Real(0));
  for (const OffDiagonal& entry : entries) {
    m(entry.row, entry.col) = Complex<Real>(Real(0), entry.sign > 0 ? half.s : -half.s);
  }
  return m;
}

// diag(E(x), E(-x)) at the given places, x = (-theta)/2 formed in double; in
// float both half angles are rounded before the float exponential.
template <class Real>
void WriteHalfPhases(ComplexMatrix<Real>& m, double theta, std::initializer_list<int> minus,
                     std::initializer_list<int> plus) {
  const double x = (-theta) * 0.5;
  const Real negative = AngleIn<Real>(x);
  const Real positive = AngleIn<Real>(-x);
  for (int k : minus) m(k, k) = E(negative);
  for (int k : plus) m(k, k) = E(positive);
}

}  // namespace

template <class Real>
ComplexMatrix<Real> CPGateMatrix(double theta) {
  ComplexMatrix<Real> m = SelectPrecision<Real>(CPTemplateDouble, CPTemplateFloat);
  m(3, 3) = Complex<Real>(std::exp(Complex<double>(0.0, RoundedAngle<Real>(theta))));
  return m;
}

template <class Real>
ComplexMatrix<Real> CRXGateMatrix(double theta) {
  const Real c = static_cast<Real>(std::cos(RoundedAngle<Real>(theta) * 0.5));
  const Real s = static_cast<Real>(std::sin(theta * 0.5));
  const Complex<Real> minus_i_s(Real(0), -s);
  return ControlledEntries<Real>(SelectPrecision<Real>(CRXTemplateDouble, CRXTemplateFloat), {c, 0}, minus_i_s,
                                 minus_i_s, {c, 0});
}

template <class Real>
ComplexMatrix<Real> CRYGateMatrix(double theta) {
  const HalfAngle<Real> half(RoundedAngle<Real>(theta) * 0.5);
  return ControlledEntries<Real>(SelectPrecision<Real>(CRYTemplateDouble, CRYTemplateFloat), {half.c, 0}, {-half.s, 0},
                                 {half.s, 0}, {half.c, 0});
}

template <class Real>
ComplexMatrix<Real> CRZGateMatrix(double theta) {
  ComplexMatrix<Real> m = SelectPrecision<Real>(CRZTemplateDouble, CRZTemplateFloat);
  WriteHalfPhases(m, theta, {1}, {3});
  return m;
}

template <class Real>
ComplexMatrix<Real> CUGateMatrix(double theta, double phi, double lambda, double gamma) {
  const HalfAngle<Real> half(RoundedAngle<Real>(theta) * 0.5);
  const Real phi_r = AngleIn<Real>(phi);
  const Real lambda_r = AngleIn<Real>(lambda);
  const Real gamma_r = AngleIn<Real>(gamma);
  const Real phi_gamma = phi_r + gamma_r;
  return ControlledEntries<Real>(SelectPrecision<Real>(CUTemplateDouble, CUTemplateFloat), E(gamma_r) * half.c,
                                 -E(lambda_r + gamma_r) * half.s, E(phi_gamma) * half.s,
                                 E(lambda_r + phi_gamma) * half.c);
}

template <class Real>
ComplexMatrix<Real> CU3GateMatrix(double theta, double phi, double lambda) {
  const HalfAngle<Real> half(RoundedAngle<Real>(theta) * 0.5);
  const Real phi_r = AngleIn<Real>(phi);
  const Real lambda_r = AngleIn<Real>(lambda);
  return ControlledEntries<Real>(SelectPrecision<Real>(CUTemplateDouble, CUTemplateFloat), {half.c, 0},
                                 -E(lambda_r) * half.s, E(phi_r) * half.s, E(phi_r + lambda_r) * half.c);
}

template <class Real>
ComplexMatrix<Real> CU1GateMatrix(double theta) {
  ComplexMatrix<Real> m = Zero<Real>();
  m(0, 0) = Real(1);
  m(1, 1) = Real(1);
  m(2, 2) = Real(1);
  // The angle itself, which the engines turn into a phase: double keeps it as given, float as it holds it.
  if constexpr (std::is_same_v<Real, double>) {
    m(3, 3) = theta;
  } else {
    m(3, 3) = AngleIn<Real>(theta);
  }
  return m;
}

template <class Real>
ComplexMatrix<Real> RXXGateMatrix(double theta) {
  return InteractionMatrix(HalfAngle<Real>(RoundedAngle<Real>(theta) * 0.5),
                           {{0, 3, -1}, {1, 2, -1}, {2, 1, -1}, {3, 0, -1}});
}

template <class Real>
ComplexMatrix<Real> RYYGateMatrix(double theta) {
  return InteractionMatrix(HalfAngle<Real>(RoundedAngle<Real>(theta) * 0.5),
                           {{0, 3, +1}, {1, 2, -1}, {2, 1, -1}, {3, 0, +1}});
}

// X flips the second qubit (the high bit); the sign follows Z on the first (the low bit).
template <class Real>
ComplexMatrix<Real> RZXGateMatrix(double theta) {
  return InteractionMatrix(HalfAngle<Real>(theta * 0.5), {{0, 2, -1}, {1, 3, +1}, {2, 0, -1}, {3, 1, +1}});
}

template <class Real>
ComplexMatrix<Real> RZZGateMatrix(double theta) {
  ComplexMatrix<Real> m = Zero<Real>();
  WriteHalfPhases(m, theta, {0, 3}, {1, 2});
  return m;
}

template <class Real>
ComplexMatrix<Real> ECRGateMatrix() {
  ComplexMatrix<Real> m = SelectPrecision<Real>(ECRMatrixDouble, ECRMatrixFloat);
  m *= InverseSquareRootOfTwo<Real>();  // complex times real, entry by entry
  return m;
}

template <class Real>
ComplexMatrix<Real> ControlledPhasePlaceholderMatrix() {
  return SelectPrecision<Real>(CPTemplateDouble, CPTemplateFloat);
}

template <class Real>
ComplexMatrix<Real> ControlledRotationPlaceholderMatrix() {
  return SelectPrecision<Real>(CRXTemplateDouble, CRXTemplateFloat);
}

template <class Real>
ComplexMatrix<Real> TwoQubitZeroPlaceholderMatrix() {
  return Zero<Real>();
}

#define ZENTRIX_INSTANTIATE_TWO_QUBIT_GATE_MATRICES(Real)                          \
  template ComplexMatrix<Real> CPGateMatrix<Real>(double);                         \
  template ComplexMatrix<Real> CRXGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> CRYGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> CRZGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> CUGateMatrix<Real>(double, double, double, double); \
  template ComplexMatrix<Real> CU3GateMatrix<Real>(double, double, double);        \
  template ComplexMatrix<Real> CU1GateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> RXXGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> RYYGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> RZXGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> RZZGateMatrix<Real>(double);                        \
  template ComplexMatrix<Real> ECRGateMatrix<Real>();                              \
  template ComplexMatrix<Real> ControlledPhasePlaceholderMatrix<Real>();           \
  template ComplexMatrix<Real> ControlledRotationPlaceholderMatrix<Real>();        \
  template ComplexMatrix<Real> TwoQubitZeroPlaceholderMatrix<Real>();

ZENTRIX_INSTANTIATE_TWO_QUBIT_GATE_MATRICES(float)
ZENTRIX_INSTANTIATE_TWO_QUBIT_GATE_MATRICES(double)

#undef ZENTRIX_INSTANTIATE_TWO_QUBIT_GATE_MATRICES

}  // namespace zentrix
