// Where each qubit sits in the chain. Only neighbours can be joined, so gates
// on distant qubits and layouts move qubits. Measurements and readouts take the
// chain as it is; only the statevector of listed qubits and an explicit restore
// bring it back to the standard order (position p holds qubit p) by neighbour
// exchanges, which under the cap cut the chain again.
#include <algorithm>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/qubit_maps.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
void CpuCoreEngine<T>::RemapQubits(const std::vector<size_t>& order) {
  RemapQubitMaps(order, state_.QubitIndexVector, state_.QubitSequenceVector);
  // The recorded pairs name qubits by their old numbers.
  if (!order.empty()) partners_.Reset(state_.QubitIndexVector.size());
}

template <class T>
void CpuCoreEngine<T>::SettleQubitOrder() {
  RemapQubits(QubitRemapVector);
  QubitRemapVector.clear();
  // A layout renumbers the values of both maps; the index, which the chain follows, holds.
  RebuildQubitSequence();
}

template <class T>
void CpuCoreEngine<T>::RestoreQubitOrder() {
  SettleQubitOrder();
  // As many two-site updates as the index vector has inversions.
  SortByNeighbourExchanges(state_.QubitIndexVector, [this](size_t j) { SwapNeighbours(j, j + 1); });
  RebuildQubitSequence();
}

template <class T>
size_t CpuCoreEngine<T>::GetQubitPosition(size_t qubit) {
  if (qubit >= state_.QubitSequenceVector.size()) throw RunTimeError("Invalid qubit position passed to the engine.");
  return state_.QubitSequenceVector[qubit];
}

template <class T>
void CpuCoreEngine<T>::ReorderQubits(const std::vector<size_t>& order) {
  const size_t n = state_.QubitIndexVector.size();
  const bool valid = order.size() <= n && std::all_of(order.begin(), order.end(), [n](size_t q) { return q < n; });
  if (!valid) throw RunTimeError("Invalid qubit layout.");
  // Each exchange is recorded in both maps at once, so a failure part way
  // leaves them describing the tensors.
  for (size_t k = 0; k < order.size(); ++k) {
    const auto& index = state_.QubitIndexVector;
    if (index[k] == order[k]) continue;
    const size_t u = static_cast<size_t>(std::find(index.begin(), index.end(), order[k]) - index.begin());
    if (u > k) {
      for (size_t j = u; j-- > k;) SwapNeighbours(j, j + 1);
    } else {
      // Only when order repeats a qubit: the one found earlier moves up to k.
      for (size_t j = u; j < k; ++j) SwapNeighbours(j, j + 1);
    }
  }
  RebuildQubitSequence();
}

template <class T>
void CpuCoreEngine<T>::ExpectMeetings(const std::vector<std::pair<size_t, size_t>>& pairs) {
  // Counted from the start, the pairs still to meet hold the chain near the order laid for
  // them: a move that keeps the met pairs near while it scatters the others no longer wins.
  for (const auto& [a, b] : pairs) partners_.Record(a, b);
}

template <class T>
std::vector<size_t> CpuCoreEngine<T>::GetQubitIndexVector() {
  return state_.QubitIndexVector;
}

#define ZENTRIX_INSTANTIATE_QUBIT_ORDER(T)                                       \
  template void CpuCoreEngine<T>::RemapQubits(const std::vector<size_t>&);       \
  template void CpuCoreEngine<T>::RestoreQubitOrder();                           \
  template void CpuCoreEngine<T>::SettleQubitOrder();                            \
  template size_t CpuCoreEngine<T>::GetQubitPosition(size_t);                    \
  template void CpuCoreEngine<T>::ReorderQubits(const std::vector<size_t>&);     \
  template void CpuCoreEngine<T>::ExpectMeetings(const std::vector<std::pair<size_t, size_t>>&); \
  template std::vector<size_t> CpuCoreEngine<T>::GetQubitIndexVector();

ZENTRIX_INSTANTIATE_QUBIT_ORDER(float)
ZENTRIX_INSTANTIATE_QUBIT_ORDER(double)

}  // namespace zentrix
