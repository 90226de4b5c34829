// Contractions of runs of sites into one tensor, and the statevector read from
// the whole chain.
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "cuda/device_errors.hpp"

#include "cuda/cuda_device.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "engine/probability_weights.hpp"
#include "engine/qubit_maps.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"

namespace zentrix {

namespace {

template <class T>
Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic> SliceToHost(const CuComplexMatrix<T>& slice) {
  Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic> host(Eigen::Index(slice.GetRows()),
                                                                       Eigen::Index(slice.GetCols()));
  if (host.size() != 0) {
    CheckDevice(leaf::Memcpy(host.data(), slice.GetData(), size_t(host.size()) * sizeof(std::complex<T>),
                             CopyKind::DeviceToHost));
  }
  return host;
}

// The bond's values as complex weights of the engine's precision.
template <class T>
Eigen::Matrix<std::complex<T>, Eigen::Dynamic, 1> BondWeightsToHost(const CuRealVector<T>& bond) {
  std::vector<T> values(bond.GetSize());
  if (!values.empty()) {
    CheckDevice(leaf::Memcpy(values.data(), bond.GetData(), values.size() * sizeof(T), CopyKind::DeviceToHost));
  }
  Eigen::Matrix<std::complex<T>, Eigen::Dynamic, 1> weights(Eigen::Index(values.size()));
  for (size_t i = 0; i < values.size(); ++i) weights(Eigen::Index(i)) = values[i];
  return weights;
}

}  // namespace

template <class T>
typename CuCoreEngine<T>::Site CuCoreEngine<T>::ContractSiteRange(size_t first, size_t last) {
  if (first > last || last >= Sites.size()) throw RunTimeError("Invalid qubit list.");
  const ScopedCudaDevice current(device_);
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
  const ScopedCudaDevice current(device_);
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
  // The chain is read in the order it holds: exchanges to the standard order would cut it
  // again under the cap and change the state the run holds.
  ApplyPendingLayout();
  if (NumQubits == 0) return {std::complex<double>(1.0, 0.0)};
  const ScopedCudaDevice current(device_);
  // Each slice and bond is read once and the chain is contracted on the host:
  // copies in proportion to the sites, not to the amplitudes.
  // In the engine's precision: a float engine's amplitudes are float values.
  using HostMatrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;
  const auto read = [](const Matrix& slice) { return SliceToHost(slice); };
  const auto readBond = [](const Bond& bond) { return BondWeightsToHost(bond); };
  // Row r of chain: the first sites' slice choice r (site 0 the most significant bit).
  HostMatrix chain = HostMatrix::Ones(1, 1);
  for (size_t p = 0; p < NumQubits; ++p) {
    if (Sites[p]->Slices.size() != 2) throw RunTimeError("The engine holds no state.");
    if (p > 0) chain = chain * readBond(*Bonds[p - 1]).asDiagonal();
    const HostMatrix zero = read(*Sites[p]->Slices[0]);
    const HostMatrix one = read(*Sites[p]->Slices[1]);
    if (chain.cols() != zero.rows() || zero.rows() != one.rows()) {
      throw std::runtime_error("Incompatible dimensions for multiplication. Can not multiply.");
    }
    HostMatrix next(chain.rows() * 2, zero.cols());
    for (Eigen::Index r = 0; r < chain.rows(); ++r) {
      next.row(2 * r) = chain.row(r) * zero;
      next.row(2 * r + 1) = chain.row(r) * one;
    }
    chain.swap(next);
  }
  // Amplitude i has qubit q in bit q, whichever position holds it; read out of the
  // normalised state, as on the CPU engine: a truncated chain's norm drifts from 1.
  double squaredNorm = 0;
  for (Eigen::Index r = 0; r < chain.rows(); ++r) squaredNorm += std::norm(std::complex<double>(chain(r, 0)));
  std::vector<std::complex<double>> amplitudes(size_t{1} << NumQubits);
  for (size_t r = 0; r < amplitudes.size(); ++r) {
    const size_t i = QubitOrderIndex(ReverseBits(r, NumQubits), QubitIndexVector);
    amplitudes[i] = Normalised(chain(Eigen::Index(r), 0), squaredNorm);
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
