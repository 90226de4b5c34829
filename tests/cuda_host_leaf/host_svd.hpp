#pragma once
// The singular value decompositions behind the host stand-in's gesvdj (a
// one-sided Jacobi of its own) and gesvd (the linked LAPACK's gesvd).
#include <complex>

#include <Eigen/Core>

namespace zentrix::host_leaf {

template <class T>
using HostMatrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;

template <class T>
struct HostSvd {
  Eigen::Matrix<T, Eigen::Dynamic, 1> values;
  HostMatrix<T> u;
  HostMatrix<T> v;
};

// Full (square) or thin U and V.
template <class T>
HostSvd<T> Decompose(const HostMatrix<T>& a, bool full);

// One-sided (Hestenes) Jacobi, as the library's gesvdj: sweeps over column
// pairs until every pair is orthogonal within the tolerance, relative to the
// pair's norms, or the sweep limit is reached (converged is then false).
template <class T>
HostSvd<T> JacobiDecompose(const HostMatrix<T>& a, bool full, double tolerance, int maxSweeps, bool* converged);

extern template HostSvd<float> JacobiDecompose<float>(const HostMatrix<float>&, bool, double, int, bool*);
extern template HostSvd<double> JacobiDecompose<double>(const HostMatrix<double>&, bool, double, int, bool*);
extern template HostSvd<float> Decompose<float>(const HostMatrix<float>&, bool);
extern template HostSvd<double> Decompose<double>(const HostMatrix<double>&, bool);

}  // namespace zentrix::host_leaf
