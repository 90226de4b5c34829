// Contractions of runs of sites into one tensor, and the statevector read from
// the whole chain.
#include <string>

#include "cuda/cuda_device.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"

namespace zentrix {

template <class T>
typename CuCoreEngine<T>::Site CuCoreEngine<T>::ContractSiteRange(size_t first, size_t last) {
  if (first > last || last >= Sites.size()) throw RunTimeError("Invalid qubit list.");
  const ScopedCudaDevice current(device);
  Site result(*Sites[first], Context.get());
  result.MaxBondDimension = MaxBondDimension;
  if (first > 0) result.MultiplyRowsByBond(*Bonds[first - 1]);
  for (size_t p = first + 1; p <= last; ++p) {
    Site merged(Context.get());
    merged.MaxBondDimension = MaxBondDimension;
    merged.MergeWith(result, *Bonds[p - 1], *Sites[p], false);
    result.TakeSlicesFrom(merged);
  }
  if (last + 1 < NumQubits) result.MultiplyColumnsByBond(*Bonds[last]);
  return result;
}

template <class T>
typename CuCoreEngine<T>::Site CuCoreEngine<T>::ContractListedSites(const std::vector<size_t>& positions) {
  std::vector<bool> seen(Sites.size(), false);
  for (size_t p : positions) {
    if (p >= Sites.size() || seen[p]) throw RunTimeError("Invalid qubit list.");
    seen[p] = true;
  }
  if (positions.empty()) throw RunTimeError("Invalid qubit list.");
  const ScopedCudaDevice current(device);
  const std::vector<size_t> sorted = OrderListedSites(positions);
  return ContractSiteRange(sorted.front(), sorted.back());
}

template <class T>
std::vector<std::complex<double>> CuCoreEngine<T>::GetStatevector() {
  if (NumQubits > kStatevectorQubitLimit) {
    throw RunTimeError("State Vector is supported only for " + std::to_string(kStatevectorQubitLimit) +
                       " qubits or less.");
  }
  if (Sites.size() != NumQubits) throw RunTimeError("The engine holds no state.");
  RestoreQubitOrder();
  if (NumQubits == 0) return {std::complex<double>(1.0, 0.0)};
  const ScopedCudaDevice current(device);
  std::vector<size_t> positions(NumQubits);
  for (size_t q = 0; q < NumQubits; ++q) positions[q] = QubitSequenceVector[q];
  Site chain = ContractListedSites(positions);
  // Slice s has site 0 as its most significant bit; amplitude i has qubit 0 as its least.
  std::vector<std::complex<double>> amplitudes(size_t{1} << NumQubits);
  for (size_t i = 0; i < amplitudes.size(); ++i) {
    const auto element = chain.GetSlice(ReverseBits(i, NumQubits))->GetElement(0, 0);
    amplitudes[i] = {static_cast<double>(element.x), static_cast<double>(element.y)};
  }
  return amplitudes;
}

#define ZENTRIX_INSTANTIATE_CU_STATE_READOUT(T)                                               \
  template CuQubitTensor<T> CuCoreEngine<T>::ContractSiteRange(size_t, size_t);               \
  template CuQubitTensor<T> CuCoreEngine<T>::ContractListedSites(const std::vector<size_t>&); \
  template std::vector<std::complex<double>> CuCoreEngine<T>::GetStatevector();

ZENTRIX_INSTANTIATE_CU_STATE_READOUT(float)
ZENTRIX_INSTANTIATE_CU_STATE_READOUT(double)

}  // namespace zentrix
