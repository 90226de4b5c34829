/*
 * Device-side site tensors of the GPU chain: construction and deep copies, scaling by bond values,
 * one-qubit gates done as slice swaps or scalings, merging two sites into a pair, applying a gate
 * matrix across slices and contracting two tensors slice by slice. Each batched kernel gets its
 * operands as arrays of device pointers, built on the host and copied to the device in one go.
 * Around the tensor sit a decomposition that retries on two more paths, the last on the CPU, and a
 * copy of every site that spreads large slices over the context's worker streams. A waiter drains
 * those streams on every exit.
 */
#include "engine/cuda/cu_qubit_tensor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>
#include <utility>

#include "cuda/cu_batched_operations.hpp"
#include "cuda/cu_svd_truncation.hpp"
#include "cuda/device_errors.hpp"
#include "engine/finite_state.hpp"
#include "engine/lapack_svd.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// 1/sqrt(2) rounded to T: 0.7071067811865476 in double, 0.70710677 in float.
template <class T>
constexpr T kInverseSqrt2 = static_cast<T>(0.707106781186547524400844362104849039L);

// Builds the device complex type from its two parts; used for the fixed phases of the one-qubit
// gates.
template <class T>
typename CuComplexTraits<T>::complex_type Complex(T re, T im) {
  return {re, im};
}

// Waits for the first n worker streams on every way out, so that queued
// copies never outlive the matrices they read or write.
template <class T>
class StreamWait {
 public:
  StreamWait(CuContext<T>* context, size_t n) : context_(context), n_(n) {}
  StreamWait(const StreamWait&) = delete;
  StreamWait& operator=(const StreamWait&) = delete;
  // Does anything only when Finish was never reached, since Finish zeroes n_; it waits on each of
  // the n streams and drops the results, so an exception already in flight is not replaced.
  ~StreamWait() {
    if (n_ == 0) return;
    for (size_t i = 0; i < n_; ++i) leaf::StreamSynchronize(context_->GetStream(i));
  }
  // The waits whose failure is reported: the first count streams (those that received work).
  void Finish(size_t count) {
    const size_t all = n_;
    // Cleared before the checked wait, so that once Finish has begun the destructor does nothing
    // more.
    n_ = 0;
    try {
      context_->SynchronizeStreams(count);
    } catch (...) {
      // All n streams are drained before the error goes on, not only the first count, because the
      // destructor will no longer do it.
      for (size_t i = 0; i < all; ++i) leaf::StreamSynchronize(context_->GetStream(i));
      throw;
    }
  }
  // Checks every stream the waiter was built with.
  void Finish() { Finish(n_); }

 private:
  CuContext<T>* context_;
  size_t n_;
};

template <class T>
bool SameShape(const CuComplexMatrix<T>& a, const CuComplexMatrix<T>& b) {
  return a.GetRows() == b.GetRows() && a.GetCols() == b.GetCols();
}

}  // namespace

template <class T>
std::unique_ptr<CuComplexMatrix<T>> CopyMatrixInto(const CuComplexMatrix<T>& source, CuContext<T>* context) {
  // The copy lives in context, whatever context the source belongs to.
  auto copy = std::make_unique<CuComplexMatrix<T>>(source.GetRows(), source.GetCols(), context);
  const size_t elements = source.GetRows() * source.GetCols();
  // A source with no elements or no device storage yields a copy of the same shape, and no copy is
  // issued.
  if (elements != 0 && source.GetData() != nullptr) {
    // A synchronous device-to-device copy of rows x cols elements, whose status goes to
    // CheckDevice.
    CheckDevice(leaf::Memcpy(copy->GetData(), source.GetData(),
                             elements * sizeof(typename CuComplexTraits<T>::complex_type), CopyKind::DeviceToDevice));
  }
  return copy;
}

template <class T>
CuQubitTensor<T>::CuQubitTensor(CuContext<T>* context) : Context(context) {}

template <class T>
CuQubitTensor<T>::CuQubitTensor(size_t maxBond, CuContext<T>* context) : MaxBondDimension(maxBond), Context(context) {
  Slices.push_back(std::make_unique<Matrix>(1, 1, context));
  Slices.push_back(std::make_unique<Matrix>(1, 1, context));
  Slices[0]->SetElement(0, 0, Complex<T>(1, 0));
}

template <class T>
CuQubitTensor<T>::CuQubitTensor(const Matrix& slice0, const Matrix& slice1, size_t maxBond, CuContext<T>* context)
    : MaxBondDimension(maxBond), Context(context) {
  Slices.push_back(std::make_unique<Matrix>(slice0));
  Slices.push_back(std::make_unique<Matrix>(slice1));
}

template <class T>
CuQubitTensor<T>::CuQubitTensor(const CuQubitTensor& source, CuContext<T>* context)
    : MaxBondDimension(source.MaxBondDimension), Context(context) {
  Slices.reserve(source.Slices.size());
  // CopyMatrixInto places every copy in context rather than in the source slice's context.
  for (const auto& slice : source.Slices) Slices.push_back(CopyMatrixInto(*slice, context));
}

template <class T>
CuQubitTensor<T>& CuQubitTensor<T>::operator=(const CuQubitTensor& other) {
  if (&other == this) return *this;
  // Copied aside first, so a failed copy leaves this tensor as it was.
  std::vector<std::unique_ptr<Matrix>> copies;
  copies.reserve(other.Slices.size());
  // The Matrix copy constructor keeps each copy in its source's context, which is why Context is
  // taken from other as well.
  for (const auto& slice : other.Slices) copies.push_back(std::make_unique<Matrix>(*slice));
  // The old slices are released only here, after every copy succeeded.
  Slices = std::move(copies);
  MaxBondDimension = other.MaxBondDimension;
  Context = other.Context;
  return *this;
}

template <class T>
void CuQubitTensor<T>::TakeSlicesFrom(CuQubitTensor& other) {
  if (&other == this) return;
  Slices = std::move(other.Slices);
  // Cleared explicitly because a moved-from vector is only valid, not guaranteed empty; Context is
  // not taken, as the moved slices keep their own.
  other.Slices.clear();
  MaxBondDimension = other.MaxBondDimension;
}

template <class T>
typename CuQubitTensor<T>::Matrix* CuQubitTensor<T>::GetSlice(size_t i) {
  if (i < Slices.size()) return Slices[i].get();
  // Created once and reused, so every out-of-range call returns the same matrix and the pointer
  // stays valid for the tensor's life.
  if (!empty_slice_) empty_slice_ = std::make_unique<Matrix>(Context);
  return empty_slice_.get();
}

template <class T>
int CuQubitTensor<T>::ApplyDiagonal(const Matrix& diagonal) {
  // One GetElement per slice; slices beyond the smaller of D's column count and the slice count
  // are left alone. Always returns 0.
  for (size_t i = 0; i < diagonal.GetCols() && i < Slices.size(); ++i) *Slices[i] *= diagonal.GetElement(i, i);
  return 0;
}

template <class T>
template <class Scale>
void CuQubitTensor<T>::ScaleByBond(const Bond& bond, Scale scale) {
  if (Slices.empty()) return;
  // Only exactly 1 is skipped: a single value of 0.9999 still scales every slice.
  if (bond.GetSize() == 1 && bond.GetValue(0) == T(1)) return;
  for (auto& slice : Slices) scale(*slice, bond);
}

template <class T>
void CuQubitTensor<T>::MultiplyRowsByBond(const Bond& bond) {
  ScaleByBond(bond, [](Matrix& slice, const Bond& b) {
    // The check is only from below: a bond of 4 values passes for slices of 3 rows.
    if (b.GetSize() < slice.GetRows()) throw std::runtime_error("Bond does not match the tensor.");
    slice.MultiplyRowsByVector(b.GetData());
  });
}

template <class T>
void CuQubitTensor<T>::MultiplyColumnsByBond(const Bond& bond) {
  ScaleByBond(bond, [](Matrix& slice, const Bond& b) {
    if (b.GetSize() < slice.GetCols()) throw std::runtime_error("Bond does not match the tensor.");
    slice.MultiplyColumnsByVector(b.GetData());
  });
}

template <class T>
void CuQubitTensor<T>::DivideRowsByBond(const Bond& bond) {
  ScaleByBond(bond, [](Matrix& slice, const Bond& b) {
    if (b.GetSize() < slice.GetRows()) throw std::runtime_error("Bond does not match the tensor.");
    slice.DivideRowsByVector(b.GetData());
  });
}

template <class T>
void CuQubitTensor<T>::DivideColumnsByBond(const Bond& bond) {
  ScaleByBond(bond, [](Matrix& slice, const Bond& b) {
    if (b.GetSize() < slice.GetCols()) throw std::runtime_error("Bond does not match the tensor.");
    slice.DivideColumnsByVector(b.GetData());
  });
}

template <class T>
void CuQubitTensor<T>::ContractSlices(const CuQubitTensor& right, Matrix& out) const {
  // An empty side on either hand is reported as a size mismatch, before the shapes are compared.
  if (Slices.empty() || right.Slices.empty()) throw std::runtime_error("left_size != right_size");
  const Matrix& left0 = *Slices[0];
  const Matrix& right0 = *right.Slices[0];
  if (left0.GetCols() != right0.GetRows()) throw std::runtime_error("left_columns != right_rows");
  if (Slices.size() != right.Slices.size()) throw std::runtime_error("left_size != right_size");
  std::vector<complex_type*> leftHost;
  std::vector<complex_type*> rightHost;
  for (size_t k = 0; k < Slices.size(); ++k) {
    // Every slice must match slice 0 of its own side, since the kernel uses one shape per side for
    // the whole batch.
    if (!SameShape(*Slices[k], left0) || !SameShape(*right.Slices[k], right0)) {
      throw std::runtime_error("Uneven matrices.");
    }
    leftHost.push_back(Slices[k]->GetData());
    rightHost.push_back(right.Slices[k]->GetData());
  }
  // Each pointer array reaches the device in one copy.
  CuPointerVector leftAddresses;
  CuPointerVector rightAddresses;
  leftAddresses.AssignAddresses(leftHost);
  rightAddresses.AssignAddresses(rightHost);
  out.Resize(left0.GetRows(), right0.GetCols());
  // Zeroed first, as the sum is accumulated into out.
  out.SetZero();
  using Element = complex_type;
  // Example: two 3 x 5 left slices with two 5 x 2 right slices give a 3 x 2 out equal to L0 R0 +
  // L1 R1.
  BatchedDotProductAccumulateSum<T>(reinterpret_cast<const Element* const*>(leftAddresses.GetData()), Slices.size(),
                                    left0.GetRows(), left0.GetCols(),
                                    reinterpret_cast<const Element* const*>(rightAddresses.GetData()), right0.GetRows(),
                                    right0.GetCols(), out.GetData());
}

template <class T>
void CuQubitTensor<T>::ApplyX() {
  if (Slices.size() < 2) return;
  // Only the pointers move, so no device work is issued; with fewer than 2 slices the tensor is
  // unchanged.
  std::swap(Slices[0], Slices[1]);
}

template <class T>
void CuQubitTensor<T>::ApplyY() {
  // Y maps |0> to i|1> and |1> to -i|0>: scaling slice 0 by i and slice 1 by -i, then swapping,
  // gives new slice 0 = -i x old slice 1 and new slice 1 = i x old slice 0.
  if (Slices.size() < 2) return;
  *Slices[0] *= Complex<T>(0, 1);
  *Slices[1] *= Complex<T>(0, -1);
  std::swap(Slices[0], Slices[1]);
}

template <class T>
void CuQubitTensor<T>::ApplyZ() {
  if (Slices.size() >= 2) *Slices[1] *= T(-1);
}

template <class T>
void CuQubitTensor<T>::ApplyS() {
  if (Slices.size() >= 2) *Slices[1] *= Complex<T>(0, 1);
}

template <class T>
void CuQubitTensor<T>::ApplySdg() {
  if (Slices.size() >= 2) *Slices[1] *= Complex<T>(0, -1);
}

template <class T>
void CuQubitTensor<T>::ApplyT() {
  // Slice 1 times (1 + i)/sqrt(2), the phase e^(i pi/4).
  if (Slices.size() >= 2) *Slices[1] *= Complex<T>(kInverseSqrt2<T>, kInverseSqrt2<T>);
}

template <class T>
void CuQubitTensor<T>::ApplyTdg() {
  if (Slices.size() >= 2) *Slices[1] *= Complex<T>(kInverseSqrt2<T>, -kInverseSqrt2<T>);
}

template <class T>
void CuQubitTensor<T>::ApplyPhase(T angle) {
  // The phase e^(i angle) is formed on the host in T's precision.
  if (Slices.size() >= 2) *Slices[1] *= Complex<T>(std::cos(angle), std::sin(angle));
}

template <class T>
void CuQubitTensor<T>::ApplyPauli(char letter) {
  // Any letter other than X, Y or Z in either case, 'I' included, leaves the tensor unchanged.
  switch (letter) {
    case 'X':
    case 'x':
      ApplyX();
      return;
    case 'Y':
    case 'y':
      ApplyY();
      return;
    case 'Z':
    case 'z':
      ApplyZ();
      return;
    default:
      return;
  }
}

template <class T>
int CuQubitTensor<T>::MergeWith(CuQubitTensor& left, const Bond& bond, const CuQubitTensor& right, bool useReusable) {
  // left is changed in place, and its columns stay multiplied by the bond after return; with no
  // slices the scaling does nothing.
  left.MultiplyColumnsByBond(bond);
  const size_t nL = left.Slices.size();
  const size_t nR = right.Slices.size();
  if (nL == 0) return 1;
  // One batched product whenever each side's slices share a shape (the
  // contractions of the queries merge many left slices with two right ones).
  bool uniform = nR > 0;
  for (const auto& slice : left.Slices) uniform = uniform && SameShape(*slice, *left.Slices[0]);
  for (const auto& slice : right.Slices) uniform = uniform && SameShape(*slice, *right.Slices[0]);

  if (!uniform) {
    // Separate products in the same order i * nR + j as the batched path; they are never reusable
    // views, so 1 is returned even when useReusable was asked for.
    for (const auto& a : left.Slices) {
      for (const auto& b : right.Slices) {
        auto product = std::make_unique<Matrix>(Context);
        product->Multiply(*a, *b);
        Slices.push_back(std::move(product));
      }
    }
    return 1;
  }

  const Matrix& a0 = *left.Slices[0];
  const Matrix& b0 = *right.Slices[0];
  if (a0.GetRows() == 0 || a0.GetCols() == 0 || b0.GetRows() == 0 || b0.GetCols() == 0) {
    throw std::runtime_error("One of the matrices has a zero dimension. Can not multiply.");
  }
  if (a0.GetCols() != b0.GetRows()) {
    throw std::runtime_error("Incompatible dimensions for multiplication. Can not multiply.");
  }
  std::vector<complex_type*> leftHost;
  std::vector<complex_type*> rightHost;
  std::vector<complex_type*> productHost;
  for (size_t i = 0; i < nL; ++i) {
    for (size_t j = 0; j < nR; ++j) {
      std::unique_ptr<Matrix> product;
      if (useReusable) {
        product = std::make_unique<Matrix>(Context);
        // Borrows the descriptor of reusable matrix i * nR + j, sized rows(a0) x cols(b0); for two
        // slices on each side the products use indices 0 to 3.
        product->CopyDescriptor(*Context->GetReusableMatrix(i * nR + j, a0.GetRows(), b0.GetCols()));
      } else {
        product = std::make_unique<Matrix>(a0.GetRows(), b0.GetCols(), Context);
      }
      leftHost.push_back(left.Slices[i]->GetData());
      rightHost.push_back(right.Slices[j]->GetData());
      productHost.push_back(product->GetData());
      Slices.push_back(std::move(product));
    }
  }
  // Each pointer array reaches the device in one copy.
  CuPointerVector leftAddresses;
  CuPointerVector rightAddresses;
  CuPointerVector productAddresses;
  leftAddresses.AssignAddresses(leftHost);
  rightAddresses.AssignAddresses(rightHost);
  productAddresses.AssignAddresses(productHost);
  // Called through Slices[0], but every product, Slices[0] included, is written where
  // productAddresses points.
  Slices[0]->MultiplyBatched(leftAddresses, a0.GetRows(), a0.GetCols(), rightAddresses, b0.GetRows(), b0.GetCols(),
                             productAddresses);
  return useReusable ? 0 : 1;
}

template <class T>
int CuQubitTensor<T>::ApplyGateMatrix(const Matrix& gate) {
  const size_t rows = gate.GetRows();
  const size_t cols = gate.GetCols();
  // An empty gate leaves the slices as they are.
  if (rows == 0 || cols == 0) return 0;
  // Every slice read must exist and share the first one's shape: the kernel reads them whole.
  for (size_t i = 0; i < std::max(rows, cols); ++i) {
    if (i >= Slices.size() || !SameShape(*Slices[i], *Slices[0])) throw std::runtime_error("Uneven matrices.");
  }
  const Matrix& shape = *Slices[0];
  std::vector<std::unique_ptr<Matrix>> targets;
  targets.reserve(rows);
  // Fresh targets, because writing the results over the slices would change sources that later
  // rows still read.
  for (size_t i = 0; i < rows; ++i)
    targets.push_back(std::make_unique<Matrix>(shape.GetRows(), shape.GetCols(), Context));
  std::vector<complex_type*> sourceHost;
  std::vector<std::uint64_t> columnHost;
  for (size_t j = 0; j < cols; ++j) {
    sourceHost.push_back(Slices[j]->GetData());
    columnHost.push_back(j);
  }
  CuPointerVector sources;
  CuPointerVector columns;
  sources.AssignAddresses(sourceHost);
  columns.Assign(columnHost);
  for (size_t i = 0; i < rows; ++i) {
    // For target i the kernel gets the gate, its row count and i, and adds G(i, j) x slice j for
    // each index j listed in columns.
    BatchedScaledAddToTarget<T>(targets[i]->GetData(), shape.GetRows(), shape.GetCols(), sources, cols, gate.GetData(),
                                rows, i, columns);
  }
  // Only now are the old slices replaced: a failure above leaves them as they were.
  for (size_t i = 0; i < rows; ++i) Slices[i]->TakeStorage(*targets[i]);
  return 0;
}

namespace {

// The CPU's decomposition of a block, truncated by the library's rules.
template <class T>
TruncationOutcome DecomposeOnHost(const CuComplexMatrix<T>& block, CuComplexMatrix<T>& u, CuComplexMatrix<T>& v,
                                  CuRealVector<T>& s, size_t maxKept) {
  const size_t m = block.GetRows();
  const size_t n = block.GetCols();
  ComplexMatrix<T> host(static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n));
  // A synchronous copy of all m x n elements into the host matrix.
  CheckDevice(leaf::Memcpy(host.data(), block.GetData(), m * n * sizeof(std::complex<T>), CopyKind::DeviceToHost));
  // The device's decompositions of a block of zeros find no values: here the block is seen for what it is.
  RequireNonZeroState(host);
  const ThinSvd<T> svd = JacobiMethodThinSvd<T>(std::move(host));
  const size_t k0 = static_cast<size_t>(svd.values.size());
  std::vector<T> values(svd.values.data(), svd.values.data() + k0);
  // When no value passes 1e-8 the count is taken again with threshold 0; no value either way
  // throws.
  size_t found = CountFound(values, 1e-8);
  if (found == 0) found = CountFound(values, 0.0);
  if (found == 0) throw std::runtime_error("Couldnt reliably find singular values. Try with a higher threshold");
  // Sized for all k0 columns, since the truncation below works on the full factors.
  u.FitShape(m, k0);
  v.FitShape(n, k0);
  CheckDevice(leaf::Memcpy(u.GetData(), svd.u.data(), m * k0 * sizeof(std::complex<T>), CopyKind::HostToDevice));
  CheckDevice(leaf::Memcpy(v.GetData(), svd.v.data(), n * k0 * sizeof(std::complex<T>), CopyKind::HostToDevice));
  const auto stored = TruncateAndStore(values, found, maxKept, true, k0, false, u, v, s);
  // When nothing is stored, the device's last error goes to CheckDevice, and an empty outcome is
  // returned if that does not throw.
  if (!stored) CheckDevice(leaf::GetLastError());
  return stored.value_or(TruncationOutcome{});
}

}  // namespace

template <class T>
DecompositionReport DecomposeWithFallbacks(const std::function<CuComplexMatrix<T>*()>& formBlock,
                                           CuComplexMatrix<T>& u, CuComplexMatrix<T>& v, CuRealVector<T>& bond,
                                           size_t maxKept) {
  TruncationOutcome outcome;
  size_t attempt = 0;
  for (;; ++attempt) {
    // Formed anew for every attempt, skipped ones included, since each decomposition destroys the
    // block.
    CuComplexMatrix<T>* block = formBlock();
    const size_t m = block->GetRows();
    const size_t n = block->GetCols();
    try {
      if (attempt == 0) {
        block->SVD(&u, &v, &bond, maxKept, true, &outcome);
      } else if (attempt == 1) {
        // A square block took the QR-based path first; a tall one can take it now.
        if (m != n && m < n) continue;
        int64_t code = 0;
        // A tall block takes the square-based path; a square one takes the variant for its
        // precision, chosen at compile time.
        if (m != n) {
          code = block->CudaBasedSVDSquare(&u, &v, &bond, maxKept, true, &outcome);
        } else if constexpr (std::is_same_v<T, float>) {
          code = block->CudaBasedSVD2_2_f(&u, &v, &bond, maxKept, true, &outcome);
        } else {
          code = block->CudaBasedSVD2_2_d(&u, &v, &bond, maxKept, true, &outcome);
        }
        // A nonzero code becomes a runtime_error so it is caught like any other failure.
        if (code != 0) throw std::runtime_error("Error Code: " + std::to_string(code));
      } else {
        outcome = DecomposeOnHost(*block, u, v, bond, maxKept);
      }
      // attempt equals the number of paths that failed or were skipped before this one.
      return {attempt, outcome};
    } catch (const std::runtime_error&) {
      // A failure of the CPU path, the last one, is passed on.
      if (attempt == 2) throw;
    }
  }
}

template <class T>
std::vector<std::unique_ptr<CuQubitTensor<T>>> CopySitesOverStreams(
    const std::vector<std::unique_ptr<CuQubitTensor<T>>>& sites, CuContext<T>* context) {
  constexpr size_t kLargeSliceElements = 2048;
  const size_t streams = context->GetStreamCount();
  size_t largeCopies = 0;
  std::vector<std::unique_ptr<CuQubitTensor<T>>> copies;
  // Declared after the copies, so that on a failure the streams are waited for before they go.
  StreamWait<T> wait(context, streams);
  for (const auto& site : sites) {
    auto copy = std::make_unique<CuQubitTensor<T>>(context);
    copy->MaxBondDimension = site->MaxBondDimension;
    for (const auto& slice : site->Slices) {
      auto matrix = std::make_unique<CuComplexMatrix<T>>(context);
      if (slice->GetRows() * slice->GetCols() > kLargeSliceElements) {
        // Large slices go to the streams in turn: with 4 streams, large slices 0 to 5 use streams
        // 0, 1, 2, 3, 0, 1.
        matrix->CopyFromAsync(*slice, context->GetStream(largeCopies % streams));
        ++largeCopies;
      } else {
        matrix->CopyFrom(*slice);
      }
      copy->Slices.push_back(std::move(matrix));
    }
    copies.push_back(std::move(copy));
  }
  // Only the streams that received work are checked: 2 large copies over 4 streams check streams 0
  // and 1.
  wait.Finish(std::min(largeCopies, streams));
  return copies;
}

// Instantiated for float and double, the two precisions for which the header declares the class
// extern.
template std::vector<std::unique_ptr<CuQubitTensor<float>>> CopySitesOverStreams(
    const std::vector<std::unique_ptr<CuQubitTensor<float>>>&, CuContext<float>*);
template std::vector<std::unique_ptr<CuQubitTensor<double>>> CopySitesOverStreams(
    const std::vector<std::unique_ptr<CuQubitTensor<double>>>&, CuContext<double>*);
template DecompositionReport DecomposeWithFallbacks(const std::function<CuComplexMatrix<float>*()>&,
                                                    CuComplexMatrix<float>&, CuComplexMatrix<float>&,
                                                    CuRealVector<float>&, size_t);
template DecompositionReport DecomposeWithFallbacks(const std::function<CuComplexMatrix<double>*()>&,
                                                    CuComplexMatrix<double>&, CuComplexMatrix<double>&,
                                                    CuRealVector<double>&, size_t);
template std::unique_ptr<CuComplexMatrix<float>> CopyMatrixInto(const CuComplexMatrix<float>&, CuContext<float>*);
template std::unique_ptr<CuComplexMatrix<double>> CopyMatrixInto(const CuComplexMatrix<double>&, CuContext<double>*);
template class CuQubitTensor<float>;
template class CuQubitTensor<double>;

}  // namespace zentrix
