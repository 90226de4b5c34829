#include "host_svd.hpp"

#include <lapacke.h>

#include <Eigen/QR>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zentrix::host_leaf {

namespace {

// LAPACK's gesvd, the routine the library's gesvd follows; jobs 'A' or 'S'.
template <class T>
lapack_int Gesvd(char job, lapack_int m, lapack_int n, HostMatrix<T>& a, T* s, HostMatrix<T>& u, HostMatrix<T>& vt,
                 T* superb) {
  // a and u share this leading dimension, so u must have m rows; LAPACK wants at least 1 even when
  // m is 0.
  const lapack_int ld = std::max<lapack_int>(1, m);
  // vt has n rows for job 'A' and k rows for job 'S'.
  const lapack_int ldvt = std::max<lapack_int>(1, lapack_int(vt.rows()));
  if constexpr (std::is_same_v<T, double>) {
    using C = lapack_complex_double;
    // std::complex storage has the layout of LAPACK's complex type, so the buffers are passed in
    // place.
    return LAPACKE_zgesvd(LAPACK_COL_MAJOR, job, job, m, n, reinterpret_cast<C*>(a.data()), ld, s,
                          reinterpret_cast<C*>(u.data()), ld, reinterpret_cast<C*>(vt.data()), ldvt, superb);
  } else {
    using C = lapack_complex_float;
    return LAPACKE_cgesvd(LAPACK_COL_MAJOR, job, job, m, n, reinterpret_cast<C*>(a.data()), ld, s,
                          reinterpret_cast<C*>(u.data()), ld, reinterpret_cast<C*>(vt.data()), ldvt, superb);
  }
}

}  // namespace

// On the linked LAPACK rather than Eigen's divide-and-conquer SVD, which took
// minutes of every build to compile.
template <class T>
HostSvd<T> Decompose(const HostMatrix<T>& a, bool full) {
  const lapack_int m = lapack_int(a.rows());
  const lapack_int n = lapack_int(a.cols());
  const lapack_int k = std::min(m, n);
  HostSvd<T> result{Eigen::Matrix<T, Eigen::Dynamic, 1>(k), HostMatrix<T>(m, full ? m : k), HostMatrix<T>()};
  HostMatrix<T> vt(full ? n : k, n);
  // gesvd is not called on an empty matrix; U and V are identities of the requested shapes, e.g. a
  // 0×3 matrix with full gives a 0×0 u and a 3×3 v.
  if (k == 0) {
    result.u.setIdentity();
    result.v = HostMatrix<T>::Identity(n, full ? n : k);
    return result;
  }
  // gesvd overwrites its input, hence the copy.
  HostMatrix<T> work = a;
  std::vector<T> superb(size_t(std::max<lapack_int>(1, k - 1)));
  // Any nonzero info, negative for a bad argument or positive when superdiagonals fail to
  // converge, throws.
  if (Gesvd(full ? 'A' : 'S', m, n, work, result.values.data(), result.u, vt, superb.data()) != 0) {
    throw std::runtime_error("gesvd did not converge");
  }
  // LAPACK returns V^H; its adjoint is V.
  result.v = vt.adjoint();
  return result;
}

namespace {

// The first `have` columns of q are orthonormal; the rest are made so.
template <class T>
HostMatrix<T> Complete(const HostMatrix<T>& q, Eigen::Index have, Eigen::Index columns) {
  const Eigen::Index rows = q.rows();
  // The identity columns make the seed span every direction, so the QR's Q extends the given
  // columns to a full basis.
  HostMatrix<T> seed(rows, have + rows);
  seed << q.leftCols(have), HostMatrix<T>::Identity(rows, rows);
  const Eigen::HouseholderQR<HostMatrix<T>> qr(seed);
  HostMatrix<T> basis = qr.householderQ() * HostMatrix<T>::Identity(rows, columns);
  // Householder QR may flip the phase of the given columns: keep them as they were.
  basis.leftCols(have) = q.leftCols(have);
  return basis;
}

// m >= n: columns of w = a v made orthogonal.
template <class T>
HostSvd<T> TallJacobi(const HostMatrix<T>& a, bool full, double tolerance, int maxSweeps, bool* converged) {
  using C = std::complex<T>;
  const Eigen::Index m = a.rows();
  const Eigen::Index n = a.cols();
  HostMatrix<T> w = a;
  HostMatrix<T> v = HostMatrix<T>::Identity(n, n);
  *converged = false;
  // Stops after a sweep with no rotation or at maxSweeps; with maxSweeps 0, converged stays false
  // and w stays a.
  for (int sweep = 0; sweep < maxSweeps && !*converged; ++sweep) {
    bool rotated = false;
    for (Eigen::Index p = 0; p + 1 < n; ++p) {
      for (Eigen::Index q = p + 1; q < n; ++q) {
        const double alpha = double(w.col(p).squaredNorm());
        const double beta = double(w.col(q).squaredNorm());
        const std::complex<double> gamma(w.col(p).dot(w.col(q)));  // conjugates column p
        const double magnitude = std::abs(gamma);
        // E.g. tolerance 1e-7 with squared norms 4 and 9: the pair is skipped when |gamma| is at
        // most 6e-7.
        if (magnitude == 0 || magnitude <= tolerance * std::sqrt(alpha * beta)) continue;
        rotated = true;
        // The phase of gamma is taken out of column q, leaving a real rotation; t is the smaller
        // root of t² + 2 zeta t − 1 = 0.
        const C phase = C(gamma / magnitude);
        const double zeta = (beta - alpha) / (2 * magnitude);
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::abs(zeta) + std::sqrt(1 + zeta * zeta));
        const T c = T(1 / std::sqrt(1 + t * t));
        const T s = T(c * t);
        // Rotating v the same way keeps a v = w.
        for (HostMatrix<T>* target : {&w, &v}) {
          auto colP = target->col(p);
          auto colQ = target->col(q);
          for (Eigen::Index r = 0; r < target->rows(); ++r) {
            const C xp = colP(r);
            const C xq = colQ(r) * std::conj(phase);
            colP(r) = c * xp - s * xq;
            colQ(r) = s * xp + c * xq;
          }
        }
      }
    }
    if (!rotated) *converged = true;
  }
  std::vector<Eigen::Index> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), Eigen::Index(0));
  Eigen::Matrix<T, Eigen::Dynamic, 1> norms(n);
  for (Eigen::Index j = 0; j < n; ++j) norms(j) = w.col(j).norm();
  // stable_sort keeps equal norms in their column order.
  std::stable_sort(order.begin(), order.end(), [&](Eigen::Index x, Eigen::Index y) { return norms(x) > norms(y); });
  HostSvd<T> result;
  result.values.resize(n);
  HostMatrix<T> u(m, n);
  HostMatrix<T> sortedV(n, n);
  Eigen::Index nonzero = 0;
  for (Eigen::Index j = 0; j < n; ++j) {
    const Eigen::Index from = order[size_t(j)];
    result.values(j) = norms(from);
    sortedV.col(j) = v.col(from);
    // Norms are sorted downward, so the filled columns are exactly the first nonzero ones; the
    // unset rest are replaced by Complete.
    if (norms(from) > T(0)) {
      u.col(j) = w.col(from) / norms(from);
      ++nonzero;
    }
  }
  result.u = Complete<T>(u, nonzero, full ? m : n);
  result.v = sortedV;
  return result;
}

}  // namespace

template <class T>
HostSvd<T> JacobiDecompose(const HostMatrix<T>& a, bool full, double tolerance, int maxSweeps, bool* converged) {
  if (a.rows() >= a.cols()) return TallJacobi<T>(a, full, tolerance, maxSweeps, converged);
  // A wide matrix: a^H = u s v^H, so a = v s u^H.
  HostSvd<T> wide = TallJacobi<T>(HostMatrix<T>(a.adjoint()), false, tolerance, maxSweeps, converged);
  HostSvd<T> result;
  result.values = wide.values;
  result.u = wide.v;
  result.v = full ? Complete<T>(wide.u, wide.u.cols(), a.cols()) : wide.u;
  return result;
}

// These match the header's extern declarations, so other files link to these instances.
template HostSvd<float> JacobiDecompose<float>(const HostMatrix<float>&, bool, double, int, bool*);
template HostSvd<double> JacobiDecompose<double>(const HostMatrix<double>&, bool, double, int, bool*);
template HostSvd<float> Decompose<float>(const HostMatrix<float>&, bool);
template HostSvd<double> Decompose<double>(const HostMatrix<double>&, bool);

}  // namespace zentrix::host_leaf
