/*
 * Builds the single precision thin Jacobi decomposition reference, returning Eigen's thin U, V and
 * singular values as it computes them.
 */
#include <Eigen/SVD>

#include "engine/reference_svd.hpp"

namespace zentrix {

ThinSvd<float> EigenJacobiThinSvd(const ComplexMatrix<float>& a) {
  const Eigen::JacobiSVD<ComplexMatrix<float>> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  return ThinSvd<float>{svd.matrixU(), svd.matrixV(), svd.singularValues()};
}

}  // namespace zentrix
