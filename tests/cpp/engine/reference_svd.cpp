// The double precision references; the single precision one is compiled apart
// (reference_svd_float.cpp) so that neither unit outgrows the sanitizer build's budget.
#include "engine/reference_svd.hpp"

#include <Eigen/SVD>

namespace zentrix {

Eigen::VectorXd EigenDivideAndConquerSingularValues(const ComplexMatrix<double>& a) {
  return Eigen::BDCSVD<ComplexMatrix<double>>(a).singularValues();
}

Eigen::VectorXd EigenJacobiSingularValues(const ComplexMatrix<double>& a) {
  return Eigen::JacobiSVD<ComplexMatrix<double>>(a).singularValues();
}

ThinSvd<double> EigenJacobiThinSvd(const ComplexMatrix<double>& a) {
  const Eigen::JacobiSVD<ComplexMatrix<double>> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  return ThinSvd<double>{svd.matrixU(), svd.matrixV(), svd.singularValues()};
}

}  // namespace zentrix
