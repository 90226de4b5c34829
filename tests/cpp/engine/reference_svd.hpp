#pragma once
// Eigen's own decompositions, the independent reference the tests check the engine's
// against. They are compiled once, in reference_svd*.cpp: instantiated in every test
// file, Eigen's decomposition templates made a unit of the sanitizer build need
// several gigabytes of compiler memory.
#include <Eigen/Core>

#include "engine/lapack_svd.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// The singular values of Eigen's divide-and-conquer decomposition (BDCSVD), decreasing.
Eigen::VectorXd EigenDivideAndConquerSingularValues(const ComplexMatrix<double>& a);

// The singular values of Eigen's Jacobi method (JacobiSVD), decreasing.
Eigen::VectorXd EigenJacobiSingularValues(const ComplexMatrix<double>& a);

// A new Eigen JacobiSVD with thin factors, as it returns them.
ThinSvd<float> EigenJacobiThinSvd(const ComplexMatrix<float>& a);
ThinSvd<double> EigenJacobiThinSvd(const ComplexMatrix<double>& a);

}  // namespace zentrix
