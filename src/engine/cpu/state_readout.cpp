// Reading the state out of the chain: contraction of a block of positions and
// the full statevector.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cpu/parallel_loop.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr size_t kStatevectorQubitLimit = 16;

size_t ReverseBits(size_t value, size_t width) {
  size_t reversed = 0;
  for (size_t b = 0; b < width; ++b) reversed |= ((value >> b) & 1u) << (width - 1 - b);
  return reversed;
}

}  // namespace

template <class T>
QubitTensor<T> CpuCoreEngine<T>::ContractRange(const std::vector<size_t>& positions) const {
  if (positions.empty()) throw std::logic_error("ContractRange needs at least one position");
  // The block runs from the smallest to the largest listed position; the
  // engine is never changed, whatever the order of the list.
  const auto [first, last] = std::minmax_element(positions.begin(), positions.end());
  const size_t c = *first;
  const size_t d = *last;
  RequirePosition(d);
  QubitTensor<T> result = state.tensors[c];
  if (c > 0) result.MultiplyRowsByBond(state.bonds[c - 1]);
  for (size_t e = c + 1; e <= d; ++e) {
    QubitTensor<T> merged = result.EmptyLike();
    QubitTensor<T>::MergePair(std::move(result), state.bonds[e - 1], state.tensors[e], merged);
    result = std::move(merged);
  }
  if (d + 1 < numQubits) result.MultiplyColumnsByBond(state.bonds[d]);
  return result;
}

template <class T>
std::vector<std::complex<double>> CpuCoreEngine<T>::GetStatevector() {
  if (numQubits > kStatevectorQubitLimit) {
    throw RunTimeError("State Vector is supported only for " + std::to_string(kStatevectorQubitLimit) +
                       " qubits or less.");
  }
  if (state.tensors.size() != numQubits) throw RunTimeError("The engine holds no state.");
  RestoreQubitOrder();
  if (numQubits == 0) return {std::complex<double>(1.0, 0.0)};

  std::vector<size_t> all(numQubits);
  for (size_t p = 0; p < numQubits; ++p) all[p] = p;
  const QubitTensor<T> block = ContractRange(all);

  std::vector<std::complex<double>> amplitudes;
  try {
    amplitudes.resize(size_t{1} << numQubits);
  } catch (const std::exception&) {
    throw RunTimeError("Insufficient memory for the statevector operation");
  }
  // The block's first position is its most significant bit; qubit q is bit q of the index.
  ParallelFor(amplitudes.size(), amplitudes.size(), [&](size_t i) {
    const std::complex<T> value = block.components[ReverseBits(i, numQubits)](0, 0);
    amplitudes[i] = std::complex<double>(value.real(), value.imag());
  });
  return amplitudes;
}

template <class T>
T CpuCoreEngine<T>::GetSiteProbabilityWeight(size_t position) const {
  RequirePosition(position);
  const Matrix& a0 = state.tensors[position].components[0];
  const bool hasLeft = position > 0;
  const bool hasRight = position + 1 < numQubits;
  // Squared norm of L(p-1) A[0] L(p), element by element without a copy.
  T weight = 0;
  for (Eigen::Index c = 0; c < a0.cols(); ++c) {
    for (Eigen::Index r = 0; r < a0.rows(); ++r) {
      std::complex<T> value = a0(r, c);
      if (hasLeft) value *= state.bonds[position - 1][static_cast<size_t>(r)];
      if (hasRight) value *= state.bonds[position][static_cast<size_t>(c)];
      weight += value.real() * value.real() + value.imag() * value.imag();
    }
  }
  return weight;
}

#define ZENTRIX_INSTANTIATE_STATE_READOUT(T)                                                 \
  template QubitTensor<T> CpuCoreEngine<T>::ContractRange(const std::vector<size_t>&) const; \
  template std::vector<std::complex<double>> CpuCoreEngine<T>::GetStatevector();             \
  template T CpuCoreEngine<T>::GetSiteProbabilityWeight(size_t) const;

ZENTRIX_INSTANTIATE_STATE_READOUT(float)
ZENTRIX_INSTANTIATE_STATE_READOUT(double)

}  // namespace zentrix
