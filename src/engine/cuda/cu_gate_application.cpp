// Gates on the GPU chain: one-qubit gates change one site; two-qubit gates
// bring their sites together, merge them into a pair, change it and split it
// again. Every gate is checked before the state is touched.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "cuda/cuda_device.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "engine/cuda/cu_pair_update.hpp"
#include "engine/discarded_weight.hpp"
#include "engine/engine_constants.hpp"
#include "engine/gate_checks.hpp"
#include "engine/qubit_maps.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

// Applies a 2 x 2 matrix to one site when Data is this engine's complex type; any other precision
// returns 0 and changes nothing.
template <class T>
template <class Data>
int CuCoreEngine<T>::ApplyOneQubitMatrix(const Data* data, size_t rows, size_t cols, size_t position) {
  if constexpr (!std::is_same_v<Data, std::complex<T>>) {
    // A matrix of the other precision: this engine leaves it to its twin.
    return 0;
  } else {
    // With gates disabled, this returns before any check, so bad sizes or positions pass silently
    // here.
    if (!GatesEnabled) return 0;
    // Both checks come before the device scope and the site call, so a rejected gate leaves the
    // site unchanged.
    RequireOneQubitGate(data, rows, cols);
    RequirePosition(position);
    const ScopedCudaDevice current(device_);
    // The caller's four entries are wrapped as a device matrix in the engine's context, and the
    // site's result becomes the return value.
    const Matrix gate(data, 2, 2, Context.get());
    return Sites[position]->ApplyGateMatrix(gate);
  }
}

// Checks the gate and both positions, then applies the gate through the pair update; returns 0
// when it applies and also for a matrix of the other precision.
template <class T>
template <class Data>
int CuCoreEngine<T>::ApplyTwoQubitMatrix(const Data* data, size_t rows, size_t cols, Gates kind, size_t position,
                                         size_t position2) {
  if constexpr (!std::is_same_v<Data, std::complex<T>>) {
    return 0;
  } else {
    // For kinds whose effect is not read from the matrix, nullptr is passed on, so only
    // PhaseFromEntry and Matrix kernels in PairEffect touch the data.
    const bool readsMatrix = KernelReadsMatrix(RequireTwoQubitGate(data, rows, cols, kind));
    RequirePosition(position);
    RequirePosition(position2);
    // Equal positions would make MoveSite carry that site to its right neighbour's place and act
    // on two different qubits, so they are rejected before the device is selected.
    if (position == position2) throw RunTimeError("Invalid qubit position passed to the engine.");
    const ScopedCudaDevice current(device_);
    ApplyTwoSiteGate(position, position2, kind, readsMatrix ? data : nullptr);
    return 0;
  }
}

// Applies a two-qubit effect to any two distinct sites. The effect is built first from the
// callers' order, so the orientation follows the original positions. The farther site is then
// walked next to the nearer one. Example: a=5, b=2 gives firstQubitLeft false and left=2, and
// MoveSite(5, 3) exchanges at 4 and then at 3. Those exchanges call this method again on
// neighbours, where nothing more has to move.
template <class T>
void CuCoreEngine<T>::ApplyTwoSiteGate(size_t a, size_t b, Gates kind, const std::complex<T>* gate) {
  const bool firstQubitLeft = a < b;
  const std::array<std::complex<T>, 16> effect = PairEffect<T>(kind, gate, firstQubitLeft);
  const size_t left = firstQubitLeft ? a : b;
  MoveSite(firstQubitLeft ? b : a, left + 1);
  // Nothing of the chain changes until the update has succeeded: the new
  // sites and bond are built aside and swapped in at the end.
  const size_t right = left + 1;
  // At the ends of the chain there is no outer bond, and the input gets nullptr on that side.
  const CuPairInput<T> pair{*Sites[left], *Bonds[left], *Sites[right], left > 0 ? Bonds[left - 1].get() : nullptr,
                            right + 1 != NumQubits ? Bonds[right].get() : nullptr};
  Site newLeft(Context.get());
  Site newRight(Context.get());
  // The bond replaced at the last swap is kept in spare_bond_, so each update reuses the previous
  // object; Resize(0) clears it before UpdatePair fills it.
  std::unique_ptr<Bond> newBond = spare_bond_ ? std::move(spare_bond_) : std::make_unique<Bond>();
  newBond->Resize(0);
  const DecompositionReport report = UpdatePair(pair, effect, MaxBondDimension, newLeft, *newBond, newRight);
  Sites[left]->Slices.swap(newLeft.Slices);
  Sites[right]->Slices.swap(newRight.Slices);
  // After this swap newBond holds the old middle bond, which becomes the spare for the next call.
  Bonds[left].swap(newBond);
  spare_bond_ = std::move(newBond);
  // A split cut by the cap leaves the chain out of canonical form; RestoreCanonicalForm checks
  // this flag.
  if (report.CutByCap(MaxBondDimension)) canonical_form_lost_ = true;
  discarded_weight_ = WithDiscardedShare(discarded_weight_, report.truncation.discarded_weight);
  // A non-zero failed_first means the split came from a fallback method; the value decides the
  // wording of the one message.
  if (report.failed_first != 0) ReportSplitFallback(report.failed_first);
}

// Every fallback is counted, but only the first of a run is printed, and only when the settings
// are not quiet and are synchronous.
template <class T>
void CuCoreEngine<T>::ReportSplitFallback(size_t failedFirst) {
  ++split_fallbacks_;
  if (split_fallbacks_ != 1 || settings_.quiet || !settings_.synchronous) return;
  PrintToUser(std::string("A GPU decomposition failed; the split was made by ") +
              (failedFirst == 1 ? "the other cuSOLVER method" : "the CPU") +
              ". Later fall-backs of this run are counted, not printed.\n");
}

// Multiplies the left site's rows by the bond before it and the right site's columns by the bond
// after it, skipping either side at a chain end. RemoveOuterBonds divides by the same bonds and
// undoes it.
template <class T>
void CuCoreEngine<T>::AbsorbOuterBonds(size_t left, size_t right) {
  if (left > 0) Sites[left]->MultiplyRowsByBond(*Bonds[left - 1]);
  if (right + 1 != NumQubits) Sites[right]->MultiplyColumnsByBond(*Bonds[right]);
}

template <class T>
void CuCoreEngine<T>::RemoveOuterBonds(size_t left, size_t right) {
  if (left > 0) Sites[left]->DivideRowsByBond(*Bonds[left - 1]);
  if (right + 1 != NumQubits) Sites[right]->DivideColumnsByBond(*Bonds[right]);
}

// The sites are exchanged before the labels, so a failing update leaves QubitIndexVector and the
// sequence as they were. The rebuild keeps GetQubitPosition in step with the swapped labels.
template <class T>
void CuCoreEngine<T>::ExchangeSites(size_t j) {
  // Kind 40 exchanges the pair's middle slices and never reads the matrix.
  ApplyTwoSiteGate(j, j + 1, GateSwap, nullptr);
  std::swap(QubitIndexVector[j], QubitIndexVector[j + 1]);
  RebuildQubitSequence();
}

// Moves one site step by step toward its target through neighbour exchanges. Example: from=5, to=3
// exchanges at 4 and then at 3. from == to does nothing.
template <class T>
void CuCoreEngine<T>::MoveSite(size_t from, size_t to) {
  while (from != to) {
    const size_t next = from < to ? from + 1 : from - 1;
    ExchangeSites(std::min(from, next));
    from = next;
  }
}

// Each exchange the sort reports is applied both to the returned copy and to the chain, so the
// copy tracks where the listed sites end up.
template <class T>
std::vector<size_t> CuCoreEngine<T>::OrderListedSites(const std::vector<size_t>& list) {
  std::vector<size_t> sorted = list;
  SortByNeighbourExchanges(list, [&](size_t j) {
    std::swap(sorted[j], sorted[j + 1]);
    ExchangeSites(j);
  });
  return sorted;
}

template <class T>
void CuCoreEngine<T>::RestoreQubitOrder() {
  // Pending layout changes are applied before sorting, so the sort works on the current labels.
  ApplyPendingLayout();
  const ScopedCudaDevice current(device_);
  SortByNeighbourExchanges(QubitIndexVector, [this](size_t j) { ExchangeSites(j); });
}

template <class T>
size_t CuCoreEngine<T>::GetQubitPosition(size_t qubit) {
  // Qubits past the sequence are rejected instead of read out of range.
  if (qubit >= QubitSequenceVector.size()) throw RunTimeError("Invalid qubit position passed to the engine.");
  return QubitSequenceVector[qubit];
}

template <class T>
void CuCoreEngine<T>::ApplyIdentity(size_t) {}

template <class T>
void CuCoreEngine<T>::ApplyX(size_t position) {
  RequirePosition(position);
  Sites[position]->ApplyX();
}

// Each phase gate checks the position, selects the engine's device for the call and lets the site
// apply the gate in place.
template <class T>
void CuCoreEngine<T>::ApplyT(size_t position) {
  RequirePosition(position);
  const ScopedCudaDevice current(device_);
  Sites[position]->ApplyT();
}

template <class T>
void CuCoreEngine<T>::ApplyS(size_t position) {
  RequirePosition(position);
  const ScopedCudaDevice current(device_);
  Sites[position]->ApplyS();
}

template <class T>
void CuCoreEngine<T>::ApplyTdg(size_t position) {
  RequirePosition(position);
  const ScopedCudaDevice current(device_);
  Sites[position]->ApplyTdg();
}

template <class T>
void CuCoreEngine<T>::ApplySdg(size_t position) {
  RequirePosition(position);
  const ScopedCudaDevice current(device_);
  Sites[position]->ApplySdg();
}

template <class T>
void CuCoreEngine<T>::ApplyH(size_t position) {
  // Hadamard uses the generic matrix path, so GatesEnabled and the shape check apply to it as
  // well.
  ApplyOneQubitMatrix(EngineConstants<T>::Hadamard().data(), 2, 2, position);
}

template <class T>
void CuCoreEngine<T>::ApplySwap(size_t position, size_t position2) {
  // The kind goes with the constant matrix; PairEffect builds Swap, CZ and CX kernels from the
  // kind alone and does not read the matrix.
  ApplyTwoQubitMatrix(EngineConstants<T>::Swap().data(), 4, 4, GateSwap, position, position2);
}

template <class T>
void CuCoreEngine<T>::ApplyCZ(size_t position, size_t position2) {
  ApplyTwoQubitMatrix(EngineConstants<T>::CZ().data(), 4, 4, GateCz, position, position2);
}

template <class T>
void CuCoreEngine<T>::ApplyCX(size_t position, size_t position2) {
  ApplyTwoQubitMatrix(EngineConstants<T>::CX().data(), 4, 4, GateCx, position, position2);
}

template <class T>
int CuCoreEngine<T>::ApplyNoQubitGate(Gates) {
  // Gates without qubits leave the chain unchanged.
  return 0;
}

// Of each precision pair of entry points, only the one matching T acts. For example,
// CuCoreEngine<float> given ApplyOneQubitMatrixDouble returns 0 and leaves the state as it was.
template <class T>
int CuCoreEngine<T>::ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols,
                                               size_t position) {
  return ApplyOneQubitMatrix(data, rows, cols, position);
}

template <class T>
int CuCoreEngine<T>::ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols,
                                              size_t position) {
  return ApplyOneQubitMatrix(data, rows, cols, position);
}

template <class T>
int CuCoreEngine<T>::ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind,
                                               size_t position, size_t position2) {
  return ApplyTwoQubitMatrix(data, rows, cols, kind, position, position2);
}

template <class T>
int CuCoreEngine<T>::ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind,
                                              size_t position, size_t position2) {
  return ApplyTwoQubitMatrix(data, rows, cols, kind, position, position2);
}

// Explicit instantiations for the listed members; the member templates ApplyOneQubitMatrix and
// ApplyTwoQubitMatrix are instantiated through the precision wrappers.
#define ZENTRIX_INSTANTIATE_CU_GATE_APPLICATION(T)                                                                    \
  template void CuCoreEngine<T>::ApplyTwoSiteGate(size_t, size_t, Gates, const std::complex<T>*);                     \
  template void CuCoreEngine<T>::AbsorbOuterBonds(size_t, size_t);                                                    \
  template void CuCoreEngine<T>::RemoveOuterBonds(size_t, size_t);                                                    \
  template void CuCoreEngine<T>::ReportSplitFallback(size_t);                                                          \
  template void CuCoreEngine<T>::ExchangeSites(size_t);                                                               \
  template void CuCoreEngine<T>::MoveSite(size_t, size_t);                                                            \
  template std::vector<size_t> CuCoreEngine<T>::OrderListedSites(const std::vector<size_t>&);                         \
  template void CuCoreEngine<T>::RestoreQubitOrder();                                                                 \
  template size_t CuCoreEngine<T>::GetQubitPosition(size_t);                                                          \
  template void CuCoreEngine<T>::ApplyIdentity(size_t);                                                               \
  template void CuCoreEngine<T>::ApplyX(size_t);                                                                      \
  template void CuCoreEngine<T>::ApplyT(size_t);                                                                      \
  template void CuCoreEngine<T>::ApplyS(size_t);                                                                      \
  template void CuCoreEngine<T>::ApplyTdg(size_t);                                                                    \
  template void CuCoreEngine<T>::ApplySdg(size_t);                                                                    \
  template void CuCoreEngine<T>::ApplyH(size_t);                                                                      \
  template void CuCoreEngine<T>::ApplySwap(size_t, size_t);                                                           \
  template void CuCoreEngine<T>::ApplyCZ(size_t, size_t);                                                             \
  template void CuCoreEngine<T>::ApplyCX(size_t, size_t);                                                             \
  template int CuCoreEngine<T>::ApplyNoQubitGate(Gates);                                                              \
  template int CuCoreEngine<T>::ApplyOneQubitMatrixDouble(const std::complex<double>*, size_t, size_t, size_t);       \
  template int CuCoreEngine<T>::ApplyOneQubitMatrixFloat(const std::complex<float>*, size_t, size_t, size_t);         \
  template int CuCoreEngine<T>::ApplyTwoQubitMatrixDouble(const std::complex<double>*, size_t, size_t, Gates, size_t, \
                                                          size_t);                                                    \
  template int CuCoreEngine<T>::ApplyTwoQubitMatrixFloat(const std::complex<float>*, size_t, size_t, Gates, size_t,   \
                                                         size_t);

// Both engine precisions are built from this one definition.
ZENTRIX_INSTANTIATE_CU_GATE_APPLICATION(float)
ZENTRIX_INSTANTIATE_CU_GATE_APPLICATION(double)

}  // namespace zentrix
