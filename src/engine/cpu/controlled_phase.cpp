// A phase controlled on several qubits, U = I + (e^(i angle) - 1) P with P the projector
// onto "every listed qubit is 1". As an operator on the chain it has bond dimension 2 over
// the span from the first to the last listed position: the bond carries whether every
// listed qubit so far is 1. The span's sites take that doubled bond, are made left-
// orthonormal by QR, and are split again from right to left by the engine's own two-site
// split, which brings back the bond values with the cap and the retention threshold.
// The bonds outside the span keep their values: U acts on the span alone.
#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/discarded_weight.hpp"
#include "foundation/exceptions.hpp"
#include "gates/matrix_entries.hpp"

namespace zentrix {

namespace {

// The site's component for qubit value `bit`, with the flag on its bonds: rows (the flag
// coming in) unless first, columns (the flag going out) unless last. A listed qubit of
// value 0 clears the flag; at the last site the flagged part takes the factor gamma.
template <class T>
ComplexMatrix<T> WithFlag(const ComplexMatrix<T>& m, bool first, bool last, bool keepsFlag, std::complex<T> gamma) {
  const Eigen::Index r = m.rows();
  const Eigen::Index c = m.cols();
  ComplexMatrix<T> doubled = ComplexMatrix<T>::Zero(first ? r : 2 * r, last ? c : 2 * c);
  doubled.topLeftCorner(r, c) = m;
  if (!keepsFlag) return doubled;
  if (first) {
    doubled.topRightCorner(r, c) = m;
  } else if (last) {
    doubled.bottomLeftCorner(r, c) = gamma * m;
  } else {
    doubled.bottomRightCorner(r, c) = m;
  }
  return doubled;
}

// Makes the site left-orthonormal (Q of its stacked components) and returns R.
template <class T>
ComplexMatrix<T> OrthonormaliseLeft(QubitTensor<T>& site) {
  using Matrix = ComplexMatrix<T>;
  const Eigen::Index r = site.components[0].rows();
  const Eigen::Index c = site.components[0].cols();
  Matrix stacked(2 * r, c);
  stacked.topRows(r) = site.components[0];
  stacked.bottomRows(r) = site.components[1];
  const Eigen::HouseholderQR<Matrix> qr(stacked);
  const Eigen::Index k = std::min<Eigen::Index>(2 * r, c);
  const Matrix q = qr.householderQ() * Matrix::Identity(2 * r, k);
  site.components[0] = q.topRows(r);
  site.components[1] = q.bottomRows(r);
  Matrix upper = qr.matrixQR().topRows(k);
  for (Eigen::Index col = 0; col < c; ++col) {
    for (Eigen::Index row = col + 1; row < k; ++row) upper(row, col) = 0;
  }
  return upper;
}

}  // namespace

template <class T>
bool CpuCoreEngine<T>::ApplyControlledPhase(const std::vector<size_t>& positions, double angle) {
  if (positions.size() < 2) return false;
  for (size_t position : positions) RequirePosition(position);
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  const size_t lo = *lowest;
  const size_t hi = *highest;
  std::vector<char> listed(hi - lo + 1, 0);
  for (size_t position : positions) {
    if (listed[position - lo]) throw RunTimeError("Invalid qubit position passed to the engine.");
    listed[position - lo] = 1;
  }
  const std::complex<T> gamma = std::exp(std::complex<T>(0, matrix_entries::AngleIn<T>(angle))) - T(1);
  if (gamma == std::complex<T>(0)) return true;

  // The engine is only read until the last split succeeds.
  std::vector<QubitTensor<T>> sites = FlaggedSpan(lo, hi, listed, gamma);
  std::vector<BondValues<T>> newBonds(sites.size() - 1);
  const SplitOutcome outcome = SplitSpan(lo, sites, newBonds);
  StoreSpan(lo, hi, sites, newBonds);
  if (outcome.cut_by_cap) state_.canonical_form_lost = true;
  state_.discarded_weight = WithDiscardedShare(state_.discarded_weight, outcome.discarded_weight);
  // Every listed qubit has met every other (for the moves of later distant gates).
  for (size_t a = 0; a < positions.size(); ++a) {
    for (size_t b = a + 1; b < positions.size(); ++b) {
      partners_.Record(state_.QubitIndexVector[positions[a]], state_.QubitIndexVector[positions[b]]);
    }
  }
  return true;
}

template <class T>
std::vector<QubitTensor<T>> CpuCoreEngine<T>::FlaggedSpan(size_t lo, size_t hi, const std::vector<char>& listed,
                                                          std::complex<T> gamma) const {
  // The span's sites with every bond value multiplied in, the outer ones included, and
  // the flag on the inner bonds.
  const size_t width = hi - lo + 1;
  std::vector<QubitTensor<T>> sites;
  sites.reserve(width);
  for (size_t j = 0; j < width; ++j) {
    const size_t p = lo + j;
    QubitTensor<T> site = state_.tensors[p];
    if (j == 0 && p > 0) site.MultiplyRowsByBond(state_.bonds[p - 1]);
    if (p < hi || p + 1 < numQubits) site.MultiplyColumnsByBond(state_.bonds[p]);
    for (size_t bit = 0; bit < 2; ++bit) {
      const bool keepsFlag = !listed[j] || bit == 1;
      site.components[bit] = WithFlag(site.components[bit], j == 0, j + 1 == width, keepsFlag, gamma);
    }
    sites.push_back(std::move(site));
  }
  for (size_t j = 0; j + 1 < width; ++j) {
    const ComplexMatrix<T> r = OrthonormaliseLeft(sites[j]);
    for (auto& component : sites[j + 1].components) component = r * component;
  }
  return sites;
}

template <class T>
SplitOutcome CpuCoreEngine<T>::SplitSpan(size_t lo, std::vector<QubitTensor<T>>& sites,
                                         std::vector<BondValues<T>>& newBonds) {
  // Right to left, each pair in orthonormal surroundings: its singular values are the bond's.
  static const BondValues<T> kNoWeight{T(1)};
  const size_t width = sites.size();
  SplitOutcome total{DecompositionMethod::Jacobi, false, 0.0};
  QubitTensor<T> carried = std::move(sites[width - 1]);
  for (size_t j = width - 1; j-- > 0;) {
    QubitTensor<T> pair(maxBondDimension, settings_.threadCountA, settings_.threadCountB);
    QubitTensor<T>::MergePair(std::move(sites[j]), kNoWeight, carried, pair);
    QubitTensor<T> left = state_.tensors[lo + j].EmptyLike();
    QubitTensor<T> right = state_.tensors[lo + j + 1].EmptyLike();
    const SplitOutcome outcome = SplitPairBySvd(pair, left, newBonds[j], right, Routing());
    total.method = outcome.method;
    total.cut_by_cap = total.cut_by_cap || outcome.cut_by_cap;
    total.discarded_weight = WithDiscardedShare(total.discarded_weight, outcome.discarded_weight);
    sites[j + 1] = std::move(right);
    if (j > 0) left.MultiplyColumnsByBond(newBonds[j]);
    carried = std::move(left);
  }
  sites[0] = std::move(carried);
  return total;
}

template <class T>
void CpuCoreEngine<T>::StoreSpan(size_t lo, size_t hi, std::vector<QubitTensor<T>>& sites,
                                 std::vector<BondValues<T>>& newBonds) {
  // Back to the engine's form: the bond values divided out of the sites again.
  const size_t width = sites.size();
  if (lo > 0) sites[0].DivideRowsByBond(state_.bonds[lo - 1]);
  for (size_t j = 1; j < width; ++j) {
    const size_t p = lo + j;
    if (p < hi) {
      sites[j].DivideColumnsByBond(newBonds[j]);
    } else if (p + 1 < numQubits) {
      sites[j].DivideColumnsByBond(state_.bonds[p]);
    }
  }
  size_t removedBytes = 0;
  size_t addedBytes = 0;
  for (size_t j = 0; j < width; ++j) {
    removedBytes += state_.tensors[lo + j].ElementBytes();
    addedBytes += sites[j].ElementBytes();
    std::swap(state_.tensors[lo + j], sites[j]);
  }
  for (size_t j = 0; j + 1 < width; ++j) {
    removedBytes += MpsState<T>::BondBytes(state_.bonds[lo + j]);
    addedBytes += MpsState<T>::BondBytes(newBonds[j]);
    state_.bonds[lo + j].swap(newBonds[j]);
  }
  state_.AdjustMemoryBytes(removedBytes, addedBytes);
}

#define ZENTRIX_INSTANTIATE_CONTROLLED_PHASE(T)                                                                  \
  template bool CpuCoreEngine<T>::ApplyControlledPhase(const std::vector<size_t>&, double);                     \
  template std::vector<QubitTensor<T>> CpuCoreEngine<T>::FlaggedSpan(size_t, size_t, const std::vector<char>&, \
                                                                     std::complex<T>) const;                    \
  template SplitOutcome CpuCoreEngine<T>::SplitSpan(size_t, std::vector<QubitTensor<T>>&,                       \
                                                    std::vector<BondValues<T>>&);                               \
  template void CpuCoreEngine<T>::StoreSpan(size_t, size_t, std::vector<QubitTensor<T>>&,                       \
                                            std::vector<BondValues<T>>&);
ZENTRIX_INSTANTIATE_CONTROLLED_PHASE(float)
ZENTRIX_INSTANTIATE_CONTROLLED_PHASE(double)
#undef ZENTRIX_INSTANTIATE_CONTROLLED_PHASE

}  // namespace zentrix
