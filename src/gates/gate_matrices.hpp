#pragma once
#include <complex>

#include "foundation/matrix_types.hpp"

namespace zentrix {

// Builders of the one-qubit gate matrices whose entries depend on arguments.
// Each returns a new 2x2 matrix in the real type Real (float or double); angles
// arrive as the caller's doubles and each builder narrows them where its gate's
// single-precision rule says. In double every rule is plain double arithmetic.
//
// Unless a builder says otherwise, the single-precision rule is: round every
// angle to float first (past 4 pi reduced in double before, as AngleIn does),
// then compute every step in float with the float functions. E(x) below is
// cos x + i sin x, the complex exponential of (0, x); c and s are the cosine
// and sine of half the rotation angle.

// [[1, 0], [0, E(theta)]].
template <class Real>
ComplexMatrix<Real> PhaseGateMatrix(double theta);
// [[c, -i s], [-i s, c]].
template <class Real>
ComplexMatrix<Real> RXGateMatrix(double theta);
// [[c, -s], [s, c]]: real.
template <class Real>
ComplexMatrix<Real> RYGateMatrix(double theta);
// [[E(-phi/2), 0], [0, E(phi/2)]].
template <class Real>
ComplexMatrix<Real> RZGateMatrix(double phi);

// [[c, -i E(-phi) s], [-i E(phi) s, c]]. Its own single-precision rule: phi is
// rounded, but c and s come from the unrounded theta in double and are then
// rounded; the products are in float.
template <class Real>
ComplexMatrix<Real> RGateMatrix(double theta, double phi);
// cos(n/2) I - i sin(n/2) (ux X + uy Y + uz Z), with n the length of (vx, vy, vz)
// and u = v / n. Its own single-precision rule: n is computed in double and
// rounded (nr); the components are rounded and divided by nr in float; c and s
// come from nr in double and are rounded. Past 4 pi, u is divided in double and
// rounded, and nr is n reduced as AngleIn reduces. A length of 0 in the precision used
// (also when the squares underflow) gives the identity, the limit of the matrix.
template <class Real>
ComplexMatrix<Real> RVGateMatrix(double vx, double vy, double vz);

// [[c, -s E(lambda)], [s E(phi), c E(phi + lambda)]], the sum formed before its exponential.
template <class Real>
ComplexMatrix<Real> UGateMatrix(double theta, double phi, double lambda);
// r [[1, -E(lambda)], [E(phi), E(phi + lambda)]], r the Real nearest to 1/sqrt(2),
// applied to every real and imaginary part after the exponentials.
template <class Real>
ComplexMatrix<Real> U2GateMatrix(double phi, double lambda);
// [[1, 0], [0, E(lambda)]].
template <class Real>
ComplexMatrix<Real> U1GateMatrix(double lambda);

// [[m00, m01], [m10, m11]] as given; in float each part is rounded. Not checked here:
// the unitary method refuses a matrix that is not unitary before building it.
template <class Real>
ComplexMatrix<Real> GeneralOneQubitMatrix(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                                          std::complex<double> m11);

// A copy of the constant identity of that precision (i, u0 and their placeholders).
template <class Real>
ComplexMatrix<Real> IdentityGateMatrix();
// Placeholders of the parameterised forms until values are bound.
// [[1, 0], [0, 0]] for p.
template <class Real>
ComplexMatrix<Real> PhasePlaceholderMatrix();
// All four entries 0, for the other angle gates.
template <class Real>
ComplexMatrix<Real> ZeroPlaceholderMatrix();

}  // namespace zentrix
