/*
 * Instantiates the two bond helpers for float and double. DiscardedShare leaves all its work to
 * DroppedShare from the CUDA truncation header.
 */
#include "engine/bond_values.hpp"

#include <cmath>

#include "cuda/cu_svd_truncation.hpp"

namespace zentrix {

template <class T>
double DiscardedShare(const BondValues<T>& values, size_t kept) {
  return DroppedShare(values, kept);
}

template <class T>
void RenormaliseBond(BondValues<T>& values) {
  T sum = 0;
  for (T s : values) sum += s * s;
  // Values {3, 4} have squares summing to 25, so each is divided by 5, giving {0.6, 0.8}.
  if (std::abs(1.0 - static_cast<double>(sum)) > 1e-9) {
    const T norm = std::sqrt(sum);
    for (T& s : values) s /= norm;
  }
}

template double DiscardedShare<float>(const BondValues<float>&, size_t);
template double DiscardedShare<double>(const BondValues<double>&, size_t);
template void RenormaliseBond<float>(BondValues<float>&);
template void RenormaliseBond<double>(BondValues<double>&);

}  // namespace zentrix
