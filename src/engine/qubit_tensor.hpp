#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/bond_values.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// Elements of all components together.
template <class T>
size_t ComponentElements(const std::vector<ComplexMatrix<T>>& components) {
  size_t total = 0;
  for (const auto& component : components) total += static_cast<size_t>(component.size());
  return total;
}

// The tensor at one position of the matrix product state: one component matrix
// per value of its qubit (component 0 for |0>, 1 for |1>), each with as many
// rows as the bond on its left has values and as many columns as the bond on
// its right. A merged pair of neighbours has four components, 2*sL + sR. Sites
// hold only their own matrices; the bond weights live in BondValues.
template <class T>
class QubitTensor {
 public:
  using Matrix = ComplexMatrix<T>;

  // A tensor without components (a merged pair before it is filled).
  QubitTensor(size_t maxBondDimension, uint64_t threadCountA, uint64_t threadCountB);
  // A tensor with the given components, copied.
  QubitTensor(const Matrix& m0, const Matrix& m1, size_t maxBondDimension, uint64_t threadCountA,
              uint64_t threadCountB);
  // The |0> site of one qubit: components [1] and [0].
  static QubitTensor ZeroState(size_t maxBondDimension, uint64_t threadCountA, uint64_t threadCountB);
  // This tensor made a copy of source, in its own matrices' storage where the shapes allow.
  void AssignFrom(const QubitTensor& source);
  // A tensor with this one's cap and thread counts and no components.
  QubitTensor EmptyLike() const { return QubitTensor(maxBondDimension, threadCountA, threadCountB); }

  // diag(bond) * C and C * diag(bond) for every component C; nothing for a trivial bond.
  void MultiplyRowsByBond(const BondValues<T>& bond);
  void MultiplyColumnsByBond(const BondValues<T>& bond);
  // The inverses: rows or columns divided by the bond values.
  void DivideRowsByBond(const BondValues<T>& bond);
  void DivideColumnsByBond(const BondValues<T>& bond);

  // Component k scaled by D(k, k) for every k below cols(D).
  void ApplyDiagonal(const Matrix& diagonal);
  // 'X', 'Y' or 'Z' (either case) on a one-qubit tensor; other letters change nothing.
  void ApplyPauli(char letter);
  // New component idx[i] = sum over j of G(i, j) * old component idx[j]; always 0.
  int ApplyGateMatrix(const Matrix& gate, const std::vector<size_t>& idx) {
    return ApplyGateMatrix(Eigen::Ref<const Matrix>(gate), std::span<const size_t>(idx));
  }
  int ApplyGateMatrix(const Eigen::Ref<const Matrix>& gate, std::span<const size_t> idx);

  // ApplyGateMatrix's path for square gates of at most kInPlaceGateOutputs rows.
  void ApplySmallGateInPlace(const Eigen::Ref<const Matrix>& gate, std::span<const size_t> idx);

  // result = this site, bond and right merged: component a*m + b = this[a] * diag(bond) * right[b],
  // m being right's component count. Only result's components change.
  void MergeWith(const BondValues<T>& bond, const QubitTensor& right, QubitTensor& result) const;
  // The same with a left site the caller no longer needs, which is scaled in place.
  static void MergePair(QubitTensor&& left, const BondValues<T>& bond, const QubitTensor& right,
                        QubitTensor& result);

  // result = sum over k of this[k] * other[k].
  void ContractSlices(const QubitTensor& other, Matrix& result) const;

  // Bytes of component elements.
  size_t ElementBytes() const { return ComponentElements(components) * sizeof(std::complex<T>); }

  std::vector<Matrix> components;
  // Gates of up to this many outputs on small components change them in place.
  static constexpr size_t kInPlaceGateOutputs = 8;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  uint64_t threadCountA;
  uint64_t threadCountB;
  // The most singular values a split of this tensor keeps.
  size_t maxBondDimension;
  // NOLINTEND(readability-identifier-naming)
};

extern template class QubitTensor<float>;
extern template class QubitTensor<double>;

}  // namespace zentrix
