#pragma once
// A CPU stand-in for the GPU decomposition service: Jacobi on the CPU,
// truncated to the cap and renormalised, as the device returns its factors.
#include <Eigen/SVD>

#include <cmath>
#include <numeric>

#include "engine/cpu/decomposition_service.hpp"

namespace zentrix::testing {

template <class T>
class CpuStandIn : public DecompositionService<T> {
 public:
  static constexpr size_t kReservedBytes = 1234;

  explicit CpuStandIn(int* calls) : calls_(calls) {}

  TruncatedSvd<T> Decompose(const ComplexMatrix<T>& theta, size_t cap) override {
    ++*calls_;
    Eigen::JacobiSVD<ComplexMatrix<T>> svd(theta, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const auto& singular = svd.singularValues();
    Eigen::Index k = 0;
    while (k < singular.size() && k < static_cast<Eigen::Index>(cap) && singular(k) > 1e-6 * singular(0)) ++k;
    BondValues<T> values(singular.data(), singular.data() + k);
    const T norm = std::sqrt(std::inner_product(values.begin(), values.end(), values.begin(), T(0)));
    for (T& s : values) s /= norm;
    return {svd.matrixU().leftCols(k), svd.matrixV().leftCols(k), values};
  }

  size_t ReservedBytes() const override { return kReservedBytes; }

 private:
  int* calls_;
};

}  // namespace zentrix::testing
