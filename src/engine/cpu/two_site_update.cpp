// The two-site update: theta = L(j-1) A(j) L(j) A(j+1) L(j+1) is formed, changed,
// split as U S V^H and stored as A(j) = L(j-1)^-1 U, L(j) = S, A(j+1) = V^H L(j+1)^-1.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/discarded_weight.hpp"
#include "engine/qubit_maps.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
typename CpuCoreEngine<T>::AdjacentPair CpuCoreEngine<T>::BringTogether(size_t position, size_t position2) {
  // Either qubit can cross the positions between them at the same number of exchanges.
  // The one whose move leaves the qubits that have met closer together moves (qubit_partners.hpp):
  // on graph states and other circuits of distant gates that keeps the cuts' bonds, and so
  // the time and the truncation, several times smaller than a fixed direction did. Where
  // both moves leave the same distances, the one that leaves fewer qubits out of order
  // moves, so that a later return to the standard order has less to undo. Nothing is
  // moved back afterwards.
  const size_t lo = std::min(position, position2);
  const size_t hi = std::max(position, position2);
  if (hi == lo + 1) return {lo, position < position2};
  const auto& index = state_.QubitIndexVector;
  const auto& sequence = state_.QubitSequenceVector;
  const long up = partners_.DistanceChange(index, sequence, lo, hi - 1);
  const long down = partners_.DistanceChange(index, sequence, hi, lo + 1);
  if (up != down ? up < down : MovingUpLeavesFewerInversions(index, lo, hi)) {
    for (size_t j = lo; j + 2 <= hi; ++j) SwapNeighbours(j, j + 1);
    return {hi - 1, position < position2};
  }
  for (size_t j = hi; j >= lo + 2; --j) SwapNeighbours(j, j - 1);
  return {lo, position < position2};
}

template <class T>
void CpuCoreEngine<T>::UpdatePair(size_t left, const std::function<void(QubitTensor<T>&)>& change) {
  const size_t right = left + 1;
  RequirePosition(right);
  const bool hasOuterRight = right + 1 < numQubits;

  // The engine's sites are only read until the split has succeeded.
  QubitTensor<T>& pair = MergeIntoPairScratch(left);
  if (hasOuterRight) pair.MultiplyColumnsByBond(state_.bonds[right]);
  if (change) change(pair);

  // The new sites are made in the tensors the previous update took out of the state.
  QubitTensor<T>& newLeft = ScratchLike(new_left_scratch_, state_.tensors[left]);
  QubitTensor<T>& newRight = ScratchLike(new_right_scratch_, state_.tensors[right]);
  BondValues<T>& newBond = new_bond_scratch_;
  const SplitOutcome outcome = SplitPairBySvd(pair, newLeft, newBond, newRight, Routing());

  const size_t addedBytes = newLeft.ElementBytes() + newRight.ElementBytes() + MpsState<T>::BondBytes(newBond);
  std::swap(state_.tensors[left], newLeft);
  std::swap(state_.tensors[right], newRight);
  state_.bonds[left].swap(newBond);
  state_.AdjustMemoryBytes(newLeft.ElementBytes() + newRight.ElementBytes() + MpsState<T>::BondBytes(newBond),
                          addedBytes);
  DetachOuterBonds(left, right);
  if (outcome.cut_by_cap) state_.canonical_form_lost = true;
  state_.discarded_weight = WithDiscardedShare(state_.discarded_weight, outcome.discarded_weight);
  ReleaseLargeScratch();
}

template <class T>
QubitTensor<T>& CpuCoreEngine<T>::MergeIntoPairScratch(size_t left) {
  QubitTensor<T>& leftSite = left_site_scratch_;
  leftSite.AssignFrom(state_.tensors[left]);
  if (left > 0) leftSite.MultiplyRowsByBond(state_.bonds[left - 1]);
  QubitTensor<T>& pair = pair_scratch_;
  pair.maxBondDimension = maxBondDimension;
  pair.threadCountA = settings_.threadCountA;
  pair.threadCountB = settings_.threadCountB;
  QubitTensor<T>::MergePair(std::move(leftSite), state_.bonds[left], state_.tensors[left + 1], pair);
  return pair;
}

template <class T>
QubitTensor<T>& CpuCoreEngine<T>::ScratchLike(QubitTensor<T>& scratch, const QubitTensor<T>& site) {
  scratch.maxBondDimension = site.maxBondDimension;
  scratch.threadCountA = site.threadCountA;
  scratch.threadCountB = site.threadCountB;
  return scratch;
}

template <class T>
void CpuCoreEngine<T>::ReleaseLargeScratch() {
  // Large pairs' memory is the state's to hold and to count; only small ones are kept.
  constexpr size_t kKeptScratchBytes = size_t{1} << 16;
  for (QubitTensor<T>* scratch : {&left_site_scratch_, &pair_scratch_, &new_left_scratch_, &new_right_scratch_,
                                  &triple_scratch_, &new_middle_scratch_}) {
    if (scratch->ElementBytes() > kKeptScratchBytes) std::vector<ComplexMatrix<T>>().swap(scratch->components);
  }
  for (Matrix* scratch : {&triple_theta_scratch_, &triple_cut_scratch_.u, &triple_cut_scratch_.v}) {
    if (static_cast<size_t>(scratch->size()) * sizeof(std::complex<T>) > kKeptScratchBytes) Matrix().swap(*scratch);
  }
}

template <class T>
void CpuCoreEngine<T>::DetachOuterBonds(size_t left, size_t right) {
  if (left > 0) state_.tensors[left].DivideRowsByBond(state_.bonds[left - 1]);
  if (right + 1 < numQubits) state_.tensors[right].DivideColumnsByBond(state_.bonds[right]);
}

template <class T>
void CpuCoreEngine<T>::SwapNeighbours(size_t a, size_t b) {
  if (a == b) return;
  const size_t lo = std::min(a, b);
  if (std::max(a, b) != lo + 1) throw std::logic_error("SwapNeighbours needs neighbouring positions");
  BringTogetherAndSwap(lo, lo + 1);
  std::swap(state_.QubitIndexVector[lo], state_.QubitIndexVector[lo + 1]);
  RebuildQubitSequence();
}

template <class T>
void CpuCoreEngine<T>::BringTogetherAndSwap(size_t a, size_t b) {
  const AdjacentPair pair = BringTogether(a, b);
  // Exchanging the middle components is the SWAP of the two qubits.
  UpdatePair(pair.left, [](QubitTensor<T>& merged) { merged.components[1].swap(merged.components[2]); });
}

template <class T>
void CpuCoreEngine<T>::RecanonicalizePair(size_t a, size_t b) {
  const AdjacentPair pair = BringTogether(a, b);
  UpdatePair(pair.left, nullptr);
}

template <class T>
void CpuCoreEngine<T>::CanonicalizeRange(size_t start, size_t last) {
  // A bond of one value means the state factorises there: the sweep stops.
  for (size_t i = start; i < last && state_.bonds[i].size() != 1; ++i) RecanonicalizePair(i, i + 1);
  if (sequentialMeasure) return;
  for (size_t k = start; k > 0 && state_.bonds[k - 1].size() != 1; --k) RecanonicalizePair(k - 1, k);
}

template <class T>
void CpuCoreEngine<T>::RestoreCanonicalForm() {
  if (!state_.canonical_form_lost) return;
  // Re-splitting every pair left to right makes each left block orthonormal; the sweep
  // back then finds every bond in orthonormal surroundings, so its values are the
  // Schmidt values again. No split can reach the cap: a pair's rank is at most its bond.
  for (size_t p = 0; p + 1 < numQubits; ++p) UpdatePair(p, nullptr);
  for (size_t p = numQubits; p-- > 1;) UpdatePair(p - 1, nullptr);
  state_.canonical_form_lost = false;
}

#define ZENTRIX_INSTANTIATE_TWO_SITE_UPDATE(T)                                                              \
  template typename CpuCoreEngine<T>::AdjacentPair CpuCoreEngine<T>::BringTogether(size_t, size_t);         \
  template void CpuCoreEngine<T>::UpdatePair(size_t, const std::function<void(QubitTensor<T>&)>&);          \
  template void CpuCoreEngine<T>::DetachOuterBonds(size_t, size_t);                                         \
  template QubitTensor<T>& CpuCoreEngine<T>::MergeIntoPairScratch(size_t);                                  \
  template void CpuCoreEngine<T>::ReleaseLargeScratch();                                                    \
  template QubitTensor<T>& CpuCoreEngine<T>::ScratchLike(QubitTensor<T>&, const QubitTensor<T>&);          \
  template void CpuCoreEngine<T>::SwapNeighbours(size_t, size_t);                                           \
  template void CpuCoreEngine<T>::BringTogetherAndSwap(size_t, size_t);                                     \
  template void CpuCoreEngine<T>::RecanonicalizePair(size_t, size_t);                                       \
  template void CpuCoreEngine<T>::CanonicalizeRange(size_t, size_t);                                        \
  template void CpuCoreEngine<T>::RestoreCanonicalForm();

ZENTRIX_INSTANTIATE_TWO_SITE_UPDATE(float)
ZENTRIX_INSTANTIATE_TWO_SITE_UPDATE(double)

}  // namespace zentrix
