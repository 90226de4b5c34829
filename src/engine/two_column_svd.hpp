#pragma once
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "engine/lapack_svd.hpp"
#include "engine/spare_matrices.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// A column's length, from its square unless that has sunk below the normal range (a
// column some 1e-16 (float) or 1e-146 (double) of a largest entry of 1).
template <class T, class Column>
T ColumnLength(const Column& column) {
  const T square = column.squaredNorm();
  if (square >= std::numeric_limits<T>::min() / std::numeric_limits<T>::epsilon()) return std::sqrt(square);
  return column.stableNorm();
}

// Rotates the two columns of a until they are orthogonal to a relative eps, applying the
// same rotations to v; false where they do not converge.
template <class T, class Columns, class Rotations>
bool OrthogonaliseTwoColumns(Columns& a, Rotations& v) {
  using Complex = std::complex<T>;
  constexpr int kMaxRotations = 8;
  const T eps = std::numeric_limits<T>::epsilon();
  for (int rotation = 0; rotation <= kMaxRotations; ++rotation) {
    const T n0 = ColumnLength<T>(a.col(0));
    const T n1 = ColumnLength<T>(a.col(1));
    const Complex gamma = a.col(0).dot(a.col(1));  // a0^H a1
    const T g = std::abs(gamma);
    if (g <= eps * n0 * n1) return true;
    if (rotation == kMaxRotations) break;
    // Multiplying by the rotation [c, s; -s e, c e], e = conj(gamma) / |gamma|, makes the
    // columns orthogonal; t = s / c is the smaller root of t^2 + 2 zeta t - 1 = 0.
    const T zeta = (n1 - n0) * (n1 + n0) / (2 * g);
    const T t = (zeta >= 0 ? T(1) : T(-1)) / (std::abs(zeta) + std::hypot(T(1), zeta));
    const T c = T(1) / std::sqrt(1 + t * t);
    const T s = c * t;
    const Complex e = std::conj(gamma) / g;
    // Row by row, without a temporary: each row (x, y) becomes (c x - s e y, s x + c e y).
    auto rotate = [&](auto& m) {
      for (Eigen::Index i = 0; i < m.rows(); ++i) {
        const Complex x = m(i, 0);
        const Complex y = e * m(i, 1);
        m(i, 0) = c * x - s * y;
        m(i, 1) = s * x + c * y;
      }
    };
    rotate(a);
    rotate(v);
  }
  return false;
}

// Orders orthogonal columns by length, longer first (v's columns alike), and makes them
// unit columns; their lengths go to values.
template <class T, class Columns, class Rotations>
void NormaliseTwoColumns(Columns& a, Rotations& v, T (&values)[2]) {
  values[0] = ColumnLength<T>(a.col(0));
  values[1] = ColumnLength<T>(a.col(1));
  if (values[0] < values[1]) {
    a.col(0).swap(a.col(1));
    v.col(0).swap(v.col(1));
    std::swap(values[0], values[1]);
  }
  a.col(0) /= values[0];
  if (values[1] > T(0)) {
    a.col(1) /= values[1];
    return;
  }
  // No second direction: any unit column orthogonal to the first, from the axis the first
  // leans on least.
  Eigen::Index axis = 0;
  a.col(0).cwiseAbs().minCoeff(&axis);
  a.col(1) = -a.col(0) * std::conj(a(axis, 0));
  a(axis, 1) += T(1);
  a.col(1).normalize();
}

// The thin decomposition of a matrix of two columns, or of two rows through its adjoint,
// by one-sided Jacobi rotations of its two columns (Hestenes): the pairs at the ends of a
// chain and every pair of a chain of bond 1 or 2 are of this shape, and a shot of a small
// program splits dozens of them. Eigen's JacobiSVD spends most of its time there on the
// QR preconditioner of a non-square matrix and on its own set-up; the rotations need a few
// dozen flops. The columns are orthogonalised to a relative eps, so the values are
// accurate relative to each column's length and U's columns orthonormal however small a
// value is. The factors are made in result's own storage, which a caller splitting pairs
// of the same shapes again and again keeps, so that none is allocated. Returns false for
// other shapes and a zero matrix, leaving result as it was, and where the rotations do
// not converge, leaving result unspecified.
template <class T>
bool TwoColumnThinSvd(const ComplexMatrix<T>& matrix, ThinSvd<T>& result) {
  using Complex = std::complex<T>;
  using Matrix = ComplexMatrix<T>;
  const bool tall = matrix.cols() == 2 && matrix.rows() >= 2;
  const bool wide = matrix.rows() == 2 && matrix.cols() > 2;
  if (!tall && !wide) return false;
  // A largest real or imaginary part of 1: the longer column's length is at least 1.
  const T scale = std::max(matrix.real().cwiseAbs().maxCoeff(), matrix.imag().cwiseAbs().maxCoeff());
  if (!(scale > T(0)) || !std::isfinite(scale)) return false;
  // The rotated columns become U, or V for two rows.
  Matrix& a = wide ? result.v : result.u;
  SpareMatrices<T>::Resize(a, wide ? matrix.cols() : matrix.rows(), 2);
  if (wide) {
    a = matrix.adjoint() / scale;
  } else {
    a = matrix / scale;
  }
  Eigen::Matrix<Complex, 2, 2> v = Eigen::Matrix<Complex, 2, 2>::Identity();
  if (!OrthogonaliseTwoColumns<T>(a, v)) return false;
  T values[2];
  NormaliseTwoColumns<T>(a, v, values);
  result.values.resize(2);
  result.values << values[0] * scale, values[1] * scale;
  // A^H = U' S V'^H gives A = V' S U'^H.
  Matrix& other = wide ? result.u : result.v;
  SpareMatrices<T>::Resize(other, 2, 2);
  other = v;
  return true;
}

}  // namespace zentrix
