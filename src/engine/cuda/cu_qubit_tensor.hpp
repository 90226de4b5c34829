#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda/cu_svd_truncation.hpp"
#include "foundation/gates.hpp"
#include "foundation/performance_mode.hpp"

namespace zentrix {

// One site of the GPU matrix product state: one device matrix ("slice") per
// value of the physical index, 2 for a site, 4 for a merged pair (slice 2a + b,
// a the value of the left site). All slices of a tensor share one shape: rows
// the bond on the left, columns the bond on the right. Sites carry no bond
// weights; bonds are passed in by the engine that owns them. Every operation
// has finished on the device when it returns.
template <class T>
class CuQubitTensor {
 public:
  using Matrix = CuComplexMatrix<T>;
  using Bond = CuRealVector<T>;
  using complex_type = typename CuComplexTraits<T>::complex_type;

  // The run's thread counts, written by each engine from its settings snapshot
  // and read only by the snapshot and state-file writers. Engines on several
  // threads write them at once, always with the same values.
  inline static std::atomic<uint64_t> ThreadCountA{1};
  inline static std::atomic<uint64_t> ThreadCountB{1};

  explicit CuQubitTensor(CuContext<T>* context);
  // The |0> site: slice 0 holds 1, slice 1 holds 0, both 1 x 1.
  CuQubitTensor(size_t maxBond, CuContext<T>* context);
  // Deep copies of two matrices, each in the context of the matrix it copies.
  CuQubitTensor(const Matrix& slice0, const Matrix& slice1, size_t maxBond, CuContext<T>* context);
  // Deep copies of the source's slices made in context (another engine's, for scratch copies).
  CuQubitTensor(const CuQubitTensor& source, CuContext<T>* context);
  CuQubitTensor(const CuQubitTensor& source) : CuQubitTensor(source, source.Context) {}
  CuQubitTensor(CuQubitTensor&&) noexcept = default;
  CuQubitTensor& operator=(const CuQubitTensor& other);
  CuQubitTensor& operator=(CuQubitTensor&&) = delete;
  virtual ~CuQubitTensor() = default;

  // Releases its own slices and takes the other's; the other is left without slices.
  void TakeSlicesFrom(CuQubitTensor& other);

  size_t SliceCount() const { return Slices.size(); }
  // Slice i, or an empty 0 x 0 matrix (kept by the tensor) when i is not below the count.
  Matrix* GetSlice(size_t i);

  // Slice i multiplied by D(i, i) for each column i of D.
  int ApplyDiagonal(const Matrix& diagonal);
  // Rows or columns of every slice scaled by the bond's values; a trivial bond
  // (one value, exactly 1) changes nothing.
  void MultiplyRowsByBond(const Bond& bond);
  void MultiplyColumnsByBond(const Bond& bond);
  void DivideRowsByBond(const Bond& bond);
  void DivideColumnsByBond(const Bond& bond);
  // out = sum over k of slice k of this x slice k of right.
  void ContractSlices(const CuQubitTensor& right, Matrix& out) const;

  // One-qubit gates on a site. X and Y exchange the slice objects themselves:
  // a pair's slices may be views of the context's matrices.
  void ApplyX();
  void ApplyY();
  void ApplyZ();
  void ApplyS();
  void ApplySdg();
  void ApplyT();
  void ApplyTdg();
  void ApplyPhase(T angle);
  void ApplyPauli(char letter);

  // Called on an empty pair: its slices become left slice i x right slice j
  // (index i * count(right) + j) after left's columns took the bond in place.
  // With useReusable the products are views of the context's reusable
  // matrices (at most four). Returns 0 when they are, else 1 (also when left
  // has no slices).
  int MergeWith(CuQubitTensor& left, const Bond& bond, const CuQubitTensor& right, bool useReusable);
  // New slice i = sum over j of G(i, j) x old slice j.
  int ApplyGateMatrix(const Matrix& gate);

  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  std::vector<std::unique_ptr<Matrix>> Slices;
  size_t MaxBondDimension = kDefaultBondCap;
  CuContext<T>* Context = nullptr;
  // NOLINTEND(readability-identifier-naming)

 private:
  template <class Scale>
  void ScaleByBond(const Bond& bond, Scale scale);
  std::unique_ptr<Matrix> empty_slice_;
};

// A deep copy of a matrix made in another context.
template <class T>
std::unique_ptr<CuComplexMatrix<T>> CopyMatrixInto(const CuComplexMatrix<T>& source, CuContext<T>* context);

// How a split went: how many decompositions failed first (0 to 2) and what the
// truncation of the one that succeeded kept and dropped.
struct DecompositionReport {
  size_t failed_first = 0;
  TruncationOutcome truncation;
  // Whether the cap, not the threshold, cut the bond: values that pass the threshold went.
  bool CutByCap(size_t maxKept) const { return truncation.found > maxKept; }
};

// Decomposes the block that formBlock forms, anew for each attempt (a
// decomposition destroys it): the library's choice, the other cuSOLVER path
// where it applies, then the CPU's; U keeps the kept columns. The CPU's failure
// throws.
template <class T>
DecompositionReport DecomposeWithFallbacks(const std::function<CuComplexMatrix<T>*()>& formBlock, CuComplexMatrix<T>& u,
                              CuComplexMatrix<T>& v, CuRealVector<T>& bond, size_t maxKept);

// Deep copies of sites in context. Slices above 2048 elements are copied on the
// worker streams in turn, smaller ones one at a time; every copy is checked, and
// after a failure nothing of the copies stays.
template <class T>
std::vector<std::unique_ptr<CuQubitTensor<T>>> CopySitesOverStreams(
    const std::vector<std::unique_ptr<CuQubitTensor<T>>>& sites, CuContext<T>* context);

extern template class CuQubitTensor<float>;
extern template class CuQubitTensor<double>;

}  // namespace zentrix
