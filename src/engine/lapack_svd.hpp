#pragma once
#include <Eigen/Core>

#include "foundation/matrix_types.hpp"

namespace zentrix {

// A thin singular value decomposition A = U diag(values) V^H, values decreasing.
template <class T>
struct ThinSvd {
  ComplexMatrix<T> u;  // rows(A) x min(rows, cols)
  ComplexMatrix<T> v;  // cols(A) x min(rows, cols)
  Eigen::Matrix<T, Eigen::Dynamic, 1> values;
};

// The engine's two decompositions on LAPACK (oneMKL, or the system's on BLIS), many
// times faster than Eigen's own at the pair sizes of a capped chain. Both take
// the matrix by value because LAPACK overwrites it. Each call runs in the team
// LapackThreadTeam chooses (lapack_threads.hpp): the calling thread alone below
// 256 x 256, where a team gains nothing, or with BLIS; above it, no more threads
// than free cores.

// The Jacobi method's decomposition: one-sided Jacobi rotations for matrices of two
// columns or two rows (two_column_svd.hpp), Eigen's JacobiSVD for other small ones; larger
// ones, and small ones whose Eigen factors are not orthonormal, on LAPACK's gesdd,
// with gesvd where gesdd does not converge and Eigen's JacobiSVD where neither
// does. Never fails. gesdd and gesvd carry the same error bounds (singular values
// within a small multiple of eps times the largest); Jacobi's extra relative
// accuracy concerns values far below what the retention threshold keeps, so every
// kept value agrees to about 1e-12 whichever routine produced it, and gesdd is two
// to four times faster than gesvd at the pair sizes of a capped chain.
template <class T>
ThinSvd<T> JacobiMethodThinSvd(ComplexMatrix<T> matrix);
// The same decomposition into result: the two-column one in result's own storage, so
// a caller that keeps result allocates nothing for it.
template <class T>
void JacobiMethodThinSvd(const ComplexMatrix<T>& matrix, ThinSvd<T>& result);

// The divide-and-conquer method: LAPACK's gesdd. Returns false, leaving result
// unspecified, when the decomposition does not converge.
template <class T>
bool DivideAndConquerThinSvd(ComplexMatrix<T> matrix, ThinSvd<T>& result);

}  // namespace zentrix
