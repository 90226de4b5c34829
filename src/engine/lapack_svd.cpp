#include "engine/lapack_svd.hpp"

#include <lapacke.h>

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <list>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "engine/lapack_threads.hpp"
#include "engine/probability_weights.hpp"
#include "engine/two_column_svd.hpp"

namespace zentrix {

namespace {

lapack_int Dimension(Eigen::Index n) {
  if (n > static_cast<Eigen::Index>(std::numeric_limits<lapack_int>::max())) {
    throw std::length_error("Matrix too large for LAPACK");
  }
  return static_cast<lapack_int>(n);
}

// U and V^H of the thin shape, V^H turned into V once the call has succeeded.
template <class T>
struct LapackFactors {
  LapackFactors(Eigen::Index rows, Eigen::Index cols)
      : diagonal(std::min(rows, cols)), u(rows, diagonal), v_adjoint(diagonal, cols), values(diagonal) {}
  Eigen::Index diagonal;
  ComplexMatrix<T> u;
  ComplexMatrix<T> v_adjoint;
  Eigen::Matrix<T, Eigen::Dynamic, 1> values;

  ThinSvd<T> Take() { return {std::move(u), v_adjoint.adjoint(), std::move(values)}; }
};

template <class T>
lapack_int QrIterationSvd(ComplexMatrix<T>& a, LapackFactors<T>& f) {
  const lapack_int m = Dimension(a.rows());
  const lapack_int n = Dimension(a.cols());
  const lapack_int k = Dimension(f.diagonal);
  Eigen::Matrix<T, Eigen::Dynamic, 1> superdiagonal(std::max<Eigen::Index>(f.diagonal, 2));
  if constexpr (std::is_same_v<T, double>) {
    return LAPACKE_zgesvd(LAPACK_COL_MAJOR, 'S', 'S', m, n, reinterpret_cast<lapack_complex_double*>(a.data()), m,
                          f.values.data(), reinterpret_cast<lapack_complex_double*>(f.u.data()), m,
                          reinterpret_cast<lapack_complex_double*>(f.v_adjoint.data()), k, superdiagonal.data());
  } else {
    return LAPACKE_cgesvd(LAPACK_COL_MAJOR, 'S', 'S', m, n, reinterpret_cast<lapack_complex_float*>(a.data()), m,
                          f.values.data(), reinterpret_cast<lapack_complex_float*>(f.u.data()), m,
                          reinterpret_cast<lapack_complex_float*>(f.v_adjoint.data()), k, superdiagonal.data());
  }
}

template <class T>
lapack_int DivideAndConquerSvd(ComplexMatrix<T>& a, LapackFactors<T>& f) {
  const lapack_int m = Dimension(a.rows());
  const lapack_int n = Dimension(a.cols());
  const lapack_int k = Dimension(f.diagonal);
  if constexpr (std::is_same_v<T, double>) {
    return LAPACKE_zgesdd(LAPACK_COL_MAJOR, 'S', m, n, reinterpret_cast<lapack_complex_double*>(a.data()), m,
                          f.values.data(), reinterpret_cast<lapack_complex_double*>(f.u.data()), m,
                          reinterpret_cast<lapack_complex_double*>(f.v_adjoint.data()), k);
  } else {
    return LAPACKE_cgesdd(LAPACK_COL_MAJOR, 'S', m, n, reinterpret_cast<lapack_complex_float*>(a.data()), m,
                          f.values.data(), reinterpret_cast<lapack_complex_float*>(f.u.data()), m,
                          reinterpret_cast<lapack_complex_float*>(f.v_adjoint.data()), k);
  }
}

// LAPACKE reports a failed workspace allocation as its own code.
void ThrowIfOutOfMemory(lapack_int info) {
  if (info == LAPACK_WORK_MEMORY_ERROR || info == LAPACK_TRANSPOSE_MEMORY_ERROR) throw std::bad_alloc();
}

constexpr unsigned int kThinFactors = Eigen::ComputeThinU | Eigen::ComputeThinV;

template <class T>
ThinSvd<T> EigenJacobiThinSvd(const ComplexMatrix<T>& matrix) {
  Eigen::JacobiSVD<ComplexMatrix<T>> svd(matrix, kThinFactors);
  return {svd.matrixU(), svd.matrixV(), svd.singularValues()};
}

// A new JacobiSVD allocates its factors and its QR preconditioner's workspace,
// which at the small sizes costs about as much as the decomposition; a shot
// splits pairs of the same few shapes again and again. So each thread keeps one
// per shape: compute() writes everything it reads, so the factors are those of
// a new object, bit for bit.
template <class T>
ThinSvd<T> KeptEigenJacobiThinSvd(const ComplexMatrix<T>& matrix) {
  struct Kept {
    Kept(Eigen::Index r, Eigen::Index c) : rows(r), cols(c) {}
    Eigen::Index rows;
    Eigen::Index cols;
    Eigen::JacobiSVD<ComplexMatrix<T>> svd;
  };
  // A list: the decompositions are never moved, as Eigen's are not meant to be.
  thread_local std::list<Kept> kept;
  auto at = std::find_if(kept.begin(), kept.end(),
                         [&](const Kept& k) { return k.rows == matrix.rows() && k.cols == matrix.cols(); });
  if (at == kept.end()) at = kept.emplace(kept.end(), matrix.rows(), matrix.cols());
  try {
    at->svd.compute(matrix, kThinFactors);
  } catch (const std::bad_alloc&) {
    kept.erase(at);  // a half-made allocation is not to be taken for a made one
    throw;
  }
  return {at->svd.matrixU(), at->svd.matrixV(), at->svd.singularValues()};
}

// Eigen's complex JacobiSVD takes the norm of two entries from their squares;
// where those underflow (entries some 1e-22 of the largest in float, 1e-161 in
// double) its rotations are no longer unitary and whole columns of U or V lose
// their length, and the state its weight. Correct factors have unit columns
// (to a few 1e-6 in float and 1e-14 in double at these sizes).
template <class T>
bool HasUnitColumns(const ComplexMatrix<T>& factor) {
  const double tolerance = 1024 * static_cast<double>(std::numeric_limits<T>::epsilon());
  for (Eigen::Index c = 0; c < factor.cols(); ++c) {
    const double length = static_cast<double>(factor.col(c).squaredNorm());
    if (!(std::abs(length - 1.0) <= tolerance)) return false;
  }
  return true;
}

// Up to this many elements (4 x 4, 8 x 4) Eigen's own JacobiSVD is faster than
// a LAPACK call with its workspace query and allocations; from 8 x 8 on gesdd is three
// times faster, and six times at 16 x 16.
constexpr Eigen::Index kEigenJacobiElements = 32;

}  // namespace

template <class T>
void JacobiMethodThinSvd(const ComplexMatrix<T>& matrix, ThinSvd<T>& result) {
  if (matrix.size() == 0) throw std::invalid_argument("Cannot decompose an empty matrix");
  // Eigen refuses an entry that is not finite by leaving its factors uninitialised,
  // LAPACK fills them with NaN: neither may become part of the state.
  if (!matrix.allFinite()) throw InvalidStateError(kNonFiniteProbabilities);
  if (TwoColumnThinSvd(matrix, result) && HasUnitColumns(result.u) && HasUnitColumns(result.v)) return;
  if (matrix.size() <= kEigenJacobiElements) {
    ThinSvd<T> svd = KeptEigenJacobiThinSvd(matrix);
    if (HasUnitColumns(svd.u) && HasUnitColumns(svd.v)) {
      result = std::move(svd);
      return;
    }
  }
  const LapackThreadTeam team = DecompositionTeam(static_cast<size_t>(matrix.size()));
  // Each LAPACK driver overwrites its input; the matrix is kept for the next one.
  for (const auto driver : {DivideAndConquerSvd<T>, QrIterationSvd<T>}) {
    ComplexMatrix<T> work = matrix;
    LapackFactors<T> factors(matrix.rows(), matrix.cols());
    const lapack_int info = driver(work, factors);
    ThrowIfOutOfMemory(info);
    if (info == 0 && factors.values.allFinite()) {
      result = factors.Take();
      return;
    }
  }
  result = EigenJacobiThinSvd(matrix);
}

template <class T>
ThinSvd<T> JacobiMethodThinSvd(ComplexMatrix<T> matrix) {
  ThinSvd<T> svd;
  JacobiMethodThinSvd<T>(matrix, svd);
  return svd;
}

template <class T>
bool DivideAndConquerThinSvd(ComplexMatrix<T> matrix, ThinSvd<T>& result) {
  if (matrix.size() == 0) throw std::invalid_argument("Cannot decompose an empty matrix");
  const LapackThreadTeam team = DecompositionTeam(static_cast<size_t>(matrix.size()));
  LapackFactors<T> factors(matrix.rows(), matrix.cols());
  const lapack_int info = DivideAndConquerSvd(matrix, factors);
  ThrowIfOutOfMemory(info);
  if (info != 0) return false;
  result = factors.Take();
  return true;
}

template ThinSvd<float> JacobiMethodThinSvd<float>(ComplexMatrix<float>);
template ThinSvd<double> JacobiMethodThinSvd<double>(ComplexMatrix<double>);
template void JacobiMethodThinSvd<float>(const ComplexMatrix<float>&, ThinSvd<float>&);
template void JacobiMethodThinSvd<double>(const ComplexMatrix<double>&, ThinSvd<double>&);
template bool DivideAndConquerThinSvd<float>(ComplexMatrix<float>, ThinSvd<float>&);
template bool DivideAndConquerThinSvd<double>(ComplexMatrix<double>, ThinSvd<double>&);

}  // namespace zentrix
