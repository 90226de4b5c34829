#include "host_svd.hpp"

#include <Eigen/SVD>

namespace zentrix::host_leaf {

template <class T>
HostSvd<T> Decompose(const HostMatrix<T>& a, bool full) {
  const Eigen::BDCSVD<HostMatrix<T>> svd(a, full ? (Eigen::ComputeFullU | Eigen::ComputeFullV)
                                                 : (Eigen::ComputeThinU | Eigen::ComputeThinV));
  return HostSvd<T>{svd.singularValues(), svd.matrixU(), svd.matrixV()};
}

template HostSvd<float> Decompose<float>(const HostMatrix<float>&, bool);
template HostSvd<double> Decompose<double>(const HostMatrix<double>&, bool);

}  // namespace zentrix::host_leaf
