// A gate on three qubits in one step: the qubits are brought next to each other,
// their sites merged into one tensor of eight components, changed by the gate's
// 8 x 8 matrix, and split again by two truncated decompositions, left to right,
// each keeping what a two-site split keeps. A Toffoli made of its fifteen basis
// gates costs six or more two-site splits; as one matrix it costs two.
#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/block_copy.hpp"
#include "engine/discarded_weight.hpp"
#include "engine/finite_state.hpp"
#include "engine/spare_matrices.hpp"
#include "foundation/exceptions.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

template <class T>
template <class Data>
bool CpuCoreEngine<T>::ApplyBlockMatrix(const Data* data, std::span<const size_t> positions) {
  if constexpr (!std::is_same_v<Data, std::complex<T>>) {
    // A matrix of the other precision: the caller applies the gates instead.
    return false;
  } else {
    const size_t count = positions.size();
    if (data == nullptr || count < 2 || count > 3) return false;
    for (size_t position : positions) RequirePosition(position);
    for (size_t a = 0; a < count; ++a) {
      for (size_t b = a + 1; b < count; ++b) {
        if (positions[a] == positions[b]) throw RunTimeError("Invalid qubit position passed to the engine.");
      }
    }
    if (count == 2) {
      ApplyPairKernel(PairKernel::Matrix, Eigen::Map<const Matrix>(data, 4, 4), positions[0], positions[1]);
      return true;
    }
    const Eigen::Map<const Matrix> gate(data, 8, 8);
    // The moves change positions; the qubits stay what they are.
    std::array<size_t, 3> qubits{};
    for (size_t j = 0; j < 3; ++j) qubits[j] = state_.QubitIndexVector[positions[j]];
    const size_t left = BringThreeTogether(positions);
    // Gate basis state i (bit j: the listed qubit j) is component 4 sL + 2 sM + sR.
    std::array<size_t, 8> component{};
    for (size_t i = 0; i < 8; ++i) {
      for (size_t j = 0; j < 3; ++j) {
        const size_t offset = state_.QubitSequenceVector[qubits[j]] - left;
        component[i] |= ((i >> j) & 1U) << (2 - offset);
      }
    }
    UpdateTriple(left, [&](QubitTensor<T>& merged) { merged.ApplyGateMatrix(gate, component); });
    partners_.Record(qubits[0], qubits[1]);
    partners_.Record(qubits[0], qubits[2]);
    partners_.Record(qubits[1], qubits[2]);
    return true;
  }
}

template <class T>
bool CpuCoreEngine<T>::ApplyBlockMatrixDouble(const std::complex<double>* data, std::span<const size_t> positions) {
  return ApplyBlockMatrix(data, positions);
}

template <class T>
bool CpuCoreEngine<T>::ApplyBlockMatrixFloat(const std::complex<float>* data, std::span<const size_t> positions) {
  return ApplyBlockMatrix(data, positions);
}

template <class T>
size_t CpuCoreEngine<T>::BringThreeTogether(std::span<const size_t> positions) {
  // Gathering around the middle one moves the fewest qubits.
  std::array<size_t, 3> sorted{positions[0], positions[1], positions[2]};
  std::sort(sorted.begin(), sorted.end());
  const size_t middle = sorted[1];
  for (size_t j = sorted[0]; j + 1 < middle; ++j) SwapNeighbours(j, j + 1);
  for (size_t j = sorted[2]; j > middle + 1; --j) SwapNeighbours(j - 1, j);
  return middle - 1;
}

template <class T>
void CpuCoreEngine<T>::UpdateTriple(size_t left, const std::function<void(QubitTensor<T>&)>& change) {
  const size_t middle = left + 1;
  const size_t right = left + 2;
  RequirePosition(right);

  // The engine's sites are only read until both splits have succeeded; the working
  // tensors are the engine's scratch, as in UpdatePair.
  QubitTensor<T>& pair = MergeIntoPairScratch(left);
  QubitTensor<T>& triple = ScratchLike(triple_scratch_, pair);
  QubitTensor<T>::MergePair(std::move(pair), state_.bonds[middle], state_.tensors[right], triple);
  if (right + 1 < numQubits) triple.MultiplyColumnsByBond(state_.bonds[right]);
  if (change) change(triple);

  // The left cut: rows (sL, left bond) against columns (sM sR, right bond).
  const Eigen::Index rows = triple.components[0].rows();
  const Eigen::Index cols = triple.components[0].cols();
  Matrix& theta = triple_theta_scratch_;
  SpareMatrices<T>::Resize(theta, 2 * rows, 4 * cols);
  for (size_t c = 0; c < 8; ++c) {
    const auto at = static_cast<Eigen::Index>(c);
    CopyIntoBlock(triple.components[c], theta, (at / 4) * rows, (at % 4) * cols);
  }
  RequireNonZeroState(theta);
  TruncatedFactors<T>& cut = triple_cut_scratch_;
  const SplitOutcome leftOutcome = DecomposeTruncated(std::move(theta), maxBondDimension, Routing(), cut);
  const auto k = static_cast<Eigen::Index>(cut.values.size());

  // The new sites are made in the tensors earlier updates took out of the state.
  QubitTensor<T>& newLeft = ScratchLike(new_left_scratch_, state_.tensors[left]);
  newLeft.components.resize(2);
  for (size_t half = 0; half < 2; ++half) {
    CopyFromBlock(cut.u, static_cast<Eigen::Index>(half) * rows, 0, rows, k, newLeft.components[half]);
  }
  // The rest, diag(values) V^H, is the pair (sM, sR) the right cut splits: its left
  // surroundings are orthonormal, so its values are the state's across that cut.
  QubitTensor<T>& rest = pair;
  rest.components.resize(4);
  for (size_t c = 0; c < 4; ++c) {
    const auto at = static_cast<Eigen::Index>(c);
    SpareMatrices<T>::Resize(rest.components[c], k, cols);
    rest.components[c] = BondVector(cut.values).asDiagonal() * cut.v.block(at * cols, 0, cols, k).adjoint();
  }
  QubitTensor<T>& newMiddle = ScratchLike(new_middle_scratch_, state_.tensors[middle]);
  QubitTensor<T>& newRight = ScratchLike(new_right_scratch_, state_.tensors[right]);
  BondValues<T>& rightBond = new_bond_scratch_;
  const SplitOutcome rightOutcome = SplitPairBySvd(rest, newMiddle, rightBond, newRight, Routing());
  newMiddle.DivideRowsByBond(cut.values);

  InstallTriple(left, {&newLeft, &newMiddle, &newRight}, cut.values, rightBond);
  if (leftOutcome.cut_by_cap || rightOutcome.cut_by_cap) state_.canonical_form_lost = true;
  state_.discarded_weight = WithDiscardedShare(state_.discarded_weight, leftOutcome.discarded_weight);
  state_.discarded_weight = WithDiscardedShare(state_.discarded_weight, rightOutcome.discarded_weight);
  ReleaseLargeScratch();
}

template <class T>
void CpuCoreEngine<T>::InstallTriple(size_t left, const std::array<QubitTensor<T>*, 3>& made,
                                     BondValues<T>& leftBond, BondValues<T>& rightBond) {
  const size_t middle = left + 1;
  size_t removedBytes = MpsState<T>::BondBytes(state_.bonds[left]) + MpsState<T>::BondBytes(state_.bonds[middle]);
  size_t addedBytes = MpsState<T>::BondBytes(leftBond) + MpsState<T>::BondBytes(rightBond);
  for (size_t j = 0; j < 3; ++j) {
    removedBytes += state_.tensors[left + j].ElementBytes();
    addedBytes += made[j]->ElementBytes();
    std::swap(state_.tensors[left + j], *made[j]);
  }
  state_.bonds[left].swap(leftBond);
  state_.bonds[middle].swap(rightBond);
  state_.AdjustMemoryBytes(removedBytes, addedBytes);
  DetachOuterBonds(left, left + 2);
}

#define ZENTRIX_INSTANTIATE_THREE_SITE_UPDATE(T)                                                                   \
  template bool CpuCoreEngine<T>::ApplyBlockMatrixDouble(const std::complex<double>*, std::span<const size_t>);  \
  template bool CpuCoreEngine<T>::ApplyBlockMatrixFloat(const std::complex<float>*, std::span<const size_t>);    \
  template size_t CpuCoreEngine<T>::BringThreeTogether(std::span<const size_t>);                                 \
  template void CpuCoreEngine<T>::UpdateTriple(size_t, const std::function<void(QubitTensor<T>&)>&);            \
  template void CpuCoreEngine<T>::InstallTriple(size_t, const std::array<QubitTensor<T>*, 3>&, BondValues<T>&,  \
                                                BondValues<T>&);

ZENTRIX_INSTANTIATE_THREE_SITE_UPDATE(float)
ZENTRIX_INSTANTIATE_THREE_SITE_UPDATE(double)
#undef ZENTRIX_INSTANTIATE_THREE_SITE_UPDATE

}  // namespace zentrix
