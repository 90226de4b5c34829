#pragma once
#include "foundation/matrix_types.hpp"

namespace zentrix {

// Builders of the two-qubit gate matrices whose entries depend on arguments.
// Each returns a new 4x4 matrix in the real type Real (float or double). Basis
// state k = b1 + 2*b2 numbers rows and columns, b1 being the value of the
// instruction's first qubit (the control of a controlled gate) and b2 that of
// the second; entries not named are those of the identity (controlled gates) or
// exact zeros. E(x) is cos x + i sin x; c and s are the cosine and sine of
// half the rotation angle.
//
// In double every rule is plain double arithmetic. In float each builder says
// which angles are rounded before use and which functions run in double and
// are rounded afterwards, because the stored single-precision matrices depend
// on that order.

// diag(1, 1, 1, E(theta)). Float: theta rounded, E taken in double, then rounded.
template <class Real>
ComplexMatrix<Real> CPGateMatrix(double theta);
// (1,1) = (3,3) = c, (1,3) = (3,1) = -i s. Float: c from the rounded theta,
// s from the unrounded one, both in double and then rounded.
template <class Real>
ComplexMatrix<Real> CRXGateMatrix(double theta);
// (1,1) = (3,3) = c, (1,3) = -s, (3,1) = s. Float: theta rounded, c and s in double, rounded.
template <class Real>
ComplexMatrix<Real> CRYGateMatrix(double theta);
// diag(1, E(-theta/2), 1, E(theta/2)). Float: both half angles formed in double
// from the unrounded theta, rounded, then E in float.
template <class Real>
ComplexMatrix<Real> CRZGateMatrix(double theta);
// (1,1) = E(gamma) c, (1,3) = -E(lambda + gamma) s, (3,1) = E(phi + gamma) s,
// (3,3) = E(lambda + (phi + gamma)) c. Float: c and s as for cry; phi, lambda
// and gamma rounded, the sums, exponentials and products in float.
template <class Real>
ComplexMatrix<Real> CUGateMatrix(double theta, double phi, double lambda, double gamma);
// cu without gamma: (1,1) = c, (1,3) = -E(lambda) s, (3,1) = E(phi) s, (3,3) = E(phi + lambda) c.
template <class Real>
ComplexMatrix<Real> CU3GateMatrix(double theta, double phi, double lambda);
// diag(1, 1, 1, theta): entry (3,3) carries the angle itself as its real part.
// Every producer and consumer of a cu1 instruction reads the phase from there.
template <class Real>
ComplexMatrix<Real> CU1GateMatrix(double theta);

// exp(-i theta/2 P) for P = XX, YY, ZX (Z on the first qubit) and ZZ.
// rxx, ryy float: theta rounded, c and s in double, rounded. rzx float: c and s
// from the unrounded theta in double, rounded. rzz float: as crz.
template <class Real>
ComplexMatrix<Real> RXXGateMatrix(double theta);
template <class Real>
ComplexMatrix<Real> RYYGateMatrix(double theta);
template <class Real>
ComplexMatrix<Real> RZXGateMatrix(double theta);
template <class Real>
ComplexMatrix<Real> RZZGateMatrix(double theta);

// The ecr pattern scaled entry by entry by the Real nearest to 1/sqrt(2).
template <class Real>
ComplexMatrix<Real> ECRGateMatrix();

// Placeholders of the parameterised forms until values are bound.
// diag(1, 1, 1, 0) for cp.
template <class Real>
ComplexMatrix<Real> ControlledPhasePlaceholderMatrix();
// diag(1, 0, 1, 0) for crx, cry, crz, cu and cu3.
template <class Real>
ComplexMatrix<Real> ControlledRotationPlaceholderMatrix();
// All sixteen entries 0, for cu1 and the interaction gates.
template <class Real>
ComplexMatrix<Real> TwoQubitZeroPlaceholderMatrix();

}  // namespace zentrix
