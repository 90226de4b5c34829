#pragma once
#include <Eigen/Core>

#include <complex>

namespace zentrix {

// Dense, dynamically sized, column-major complex matrices. Storage is 64-byte
// aligned through EIGEN_MAX_ALIGN_BYTES, set for every translation unit.
template <class Real>
using ComplexMatrix = Eigen::Matrix<std::complex<Real>, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;

using ComplexMatrixDouble = ComplexMatrix<double>;
using ComplexMatrixFloat = ComplexMatrix<float>;

}  // namespace zentrix
