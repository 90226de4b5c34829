// Matrix products through cuBLAS.
#include <climits>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "cuda/cu_batched_operations.hpp"
#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

// This path is printed by FailBlas together with the line number.
constexpr const char* kSourceFile = "src/cuda/cu_matrix_products.cpp";
// This text is thrown both when a size exceeds INT_MAX and when a cuBLAS call fails.
constexpr const char* kBlasFailure = "Unable to get cublas  handle";
constexpr const char* kBatchedFailure = "Batched Multiplication failed";
constexpr const char* kDimensionMismatch = "Matrix dimensions mismatch.";
constexpr const char* kZeroDimension = "One of the matrices has a zero dimension. Can not multiply.";
constexpr const char* kIncompatible = "Incompatible dimensions for multiplication. Can not multiply.";

// Prints the line and file to std::cerr, then throws. It never returns, so callers need no code
// after it.
[[noreturn]] void FailBlas(int line, const char* text) {
  std::cerr << "cuBLAS Error" << " at line " << line << " in file " << kSourceFile << std::endl;
  throw std::runtime_error(text);
}

// cuBLAS takes its sizes as int: a larger one would be cut silently.
bool FitInt(std::initializer_list<size_t> sizes) {
  // Compares each size against INT_MAX; an empty list passes.
  for (size_t size : sizes) {
    if (size > static_cast<size_t>(INT_MAX)) return false;
  }
  return true;
}

// Narrows to int, which is meaningful only after FitInt has accepted the same sizes.
int I(size_t size) { return static_cast<int>(size); }

// Device storage that is freed unless released to its new owner.
template <class C>
class FreshStorage {
 public:
  FreshStorage(size_t rows, size_t cols) {
    void* storage = nullptr;
    // The block holds rows × cols values of C, sized through CheckedBytes. A failed allocation
    // throws before data_ is set, so nothing is left to free.
    if (!TryAllocateDevice(&storage, CheckedBytes(rows, cols, sizeof(C)))) {
      throw std::runtime_error(kInsufficientCudaMemory);
    }
    data_ = static_cast<C*>(storage);
  }
  FreshStorage(const FreshStorage&) = delete;
  FreshStorage& operator=(const FreshStorage&) = delete;
  // Runs when a later check throws, freeing storage that was never handed over.
  ~FreshStorage() {
    if (data_ != nullptr) leaf::Free(data_);
  }
  C* Get() const { return data_; }
  // Hands the block to its new owner and leaves data_ null, so the destructor skips it.
  C* Release() { return std::exchange(data_, nullptr); }

 private:
  C* data_ = nullptr;
};

// A cuBLAS handle made for one call; destroyed on every way out.
class CallHandle {
 public:
  CallHandle() = default;
  CallHandle(const CallHandle&) = delete;
  CallHandle& operator=(const CallHandle&) = delete;
  ~CallHandle() {
    if (handle_ != nullptr) leaf::BlasDestroy(handle_);
  }
  bool Create() {
    if (leaf::BlasCreate(&handle_).Ok()) return true;
    // A failed create leaves the handle null, which the destructor skips.
    handle_ = nullptr;
    return false;
  }
  // A handle whose destruction failed is tried once more on the way out.
  bool Destroy() {
    if (!leaf::BlasDestroy(handle_).Ok()) return false;
    handle_ = nullptr;
    return true;
  }
  BlasHandle Get() const { return handle_; }

 private:
  BlasHandle handle_ = nullptr;
};

}  // namespace

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator*(const CuComplexMatrix& b) const {
  CuComplexMatrix result(b.context_);
  if (cols_ != b.rows_) throw std::out_of_range(kDimensionMismatch);
  // The storage is allocated before the INT_MAX check, so a throw from FailBlas frees it through
  // FreshStorage.
  FreshStorage<complex_type> storage(rows_, b.cols_);
  if (!FitInt({rows_, b.cols_, cols_, b.rows_})) FailBlas(__LINE__, kBlasFailure);
  // Computes a column-major product with m = rows_, n = b.cols_, k = cols_ and leading dimensions
  // rows_, b.rows_ and rows_. Alpha one and beta zero overwrite the new block. A 2×3 times 3×4
  // product gives m 2, n 4, k 3 and a 2×4 result.
  if (!leaf::BlasGemm3m<T>(context_->GetBlasHandle(), I(rows_), I(b.cols_), I(cols_), &context_->one, data_,
                           I(rows_), b.data_, I(b.rows_), &context_->zero, storage.Get(), I(rows_))
           .Ok()) {
    FailBlas(__LINE__, kBlasFailure);
  }
  // The product is only queued on the context's handle; nothing waits for it here.
  context_->MarkProductQueued();
  result.rows_ = rows_;
  result.cols_ = b.cols_;
  // Ownership of the block passes to result only after the call has succeeded.
  result.data_ = storage.Release();
  return result;
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator*=(const CuComplexMatrix& b) {
  // A pool-owned target is refused because its storage is replaced below.
  RefusePoolOwned();
  if (cols_ != b.rows_) throw std::out_of_range(kDimensionMismatch);
  FreshStorage<complex_type> storage(rows_, b.cols_);
  if (!FitInt({rows_, b.cols_, cols_, b.rows_})) FailBlas(__LINE__, kBlasFailure);
  if (!leaf::BlasGemm3m<T>(context_->GetBlasHandle(), I(rows_), I(b.cols_), I(cols_), &context_->one, data_,
                           I(rows_), b.data_, I(b.rows_), &context_->zero, storage.Get(), I(rows_))
           .Ok()) {
    FailBlas(__LINE__, kBlasFailure);
  }
  context_->MarkProductQueued();
  // The release waits for the product, which still reads the old storage.
  FreeStorage();
  // The product has rows_ rows, so only the column count changes.
  cols_ = b.cols_;
  data_ = storage.Release();
  return *this;
}

template <class T>
void CuComplexMatrix<T>::Multiply(const CuComplexMatrix& a, const CuComplexMatrix& b) {
  RefusePoolOwned();
  // Unlike operator*, empty operands are refused here, and shape errors throw runtime_error rather
  // than out_of_range.
  if (a.rows_ == 0 || a.cols_ == 0 || b.rows_ == 0 || b.cols_ == 0) throw std::runtime_error(kZeroDimension);
  if (a.cols_ != b.rows_) throw std::runtime_error(kIncompatible);
  FreshStorage<complex_type> storage(a.rows_, b.cols_);
  // From here the target holds the product's shape and storage, whatever cuBLAS does.
  FreeStorage();
  rows_ = a.rows_;
  cols_ = b.cols_;
  data_ = storage.Release();
  // The scalars live on the host stack, and the product uses a handle made just for this call
  // rather than the context's handle.
  const complex_type one{T(1), T(0)};
  const complex_type zero{T(0), T(0)};
  CallHandle handle;
  if (!handle.Create()) FailBlas(__LINE__, kBlasFailure);
  if (!FitInt({a.rows_, b.cols_, a.cols_, b.rows_})) FailBlas(__LINE__, kBlasFailure);
  if (!leaf::BlasGemm3m<T>(handle.Get(), I(a.rows_), I(b.cols_), I(a.cols_), &one, a.data_, I(a.rows_), b.data_,
                           I(b.rows_), &zero, data_, I(a.rows_))
           .Ok()) {
    FailBlas(__LINE__, kBlasFailure);
  }
  // A failed destroy is reported as a cuBLAS failure.
  if (!handle.Destroy()) FailBlas(__LINE__, kBlasFailure);
}

template <class T>
void CuComplexMatrix<T>::MultiplySync(const CuComplexMatrix& a, const CuComplexMatrix& b) {
  Multiply(a, b);
  // Blocks until all device work has finished, not only this product.
  CheckDevice(leaf::DeviceSynchronize());
}

template <class T>
void CuComplexMatrix<T>::MultiplyBatched(const CuPointerVector& a, size_t m, size_t k, const CuPointerVector& b,
                                         size_t ldb, size_t n, const CuPointerVector& c) const {
  // The batch count is taken from a. The vectors a, b and c hold device addresses, and both a and
  // c use m as their leading dimension.
  const size_t batch = a.GetSize();
  if (!FitInt({m, n, k, ldb, batch})) FailBlas(__LINE__, kBatchedFailure);
  if (!leaf::BlasGemmBatched<T>(context_->GetBlasHandle(), I(m), I(n), I(k), &context_->one, a.GetData(), I(m),
                                b.GetData(), I(ldb), &context_->zero, c.GetData(), I(m), I(batch))
           .Ok()) {
    FailBlas(__LINE__, kBatchedFailure);
  }
  // Waits on the whole device before returning.
  CheckDevice(leaf::DeviceSynchronize());
}

template <class T>
void QueueBatchedProduct(CuContext<T>& context, size_t m, size_t n, size_t k, const void* a, size_t lda,
                         const void* b, size_t ldb, void* c, size_t ldc, size_t batch) {
  // An empty batch returns before any size check or cuBLAS call.
  if (batch == 0) return;
  if (!FitInt({m, n, k, lda, ldb, ldc, batch})) FailBlas(__LINE__, kBatchedFailure);
  // The product is queued on the context's handle with no wait, so c must not be read before a
  // synchronization.
  if (!leaf::BlasGemmBatched<T>(context.GetBlasHandle(), I(m), I(n), I(k), &context.one, a, I(lda), b, I(ldb),
                                &context.zero, c, I(ldc), I(batch))
           .Ok()) {
    FailBlas(__LINE__, kBatchedFailure);
  }
}

// Only the float and double versions are compiled.
template void QueueBatchedProduct<float>(CuContext<float>&, size_t, size_t, size_t, const void*, size_t, const void*,
                                         size_t, void*, size_t, size_t);
template void QueueBatchedProduct<double>(CuContext<double>&, size_t, size_t, size_t, const void*, size_t,
                                          const void*, size_t, void*, size_t, size_t);
template CuComplexMatrix<float> CuComplexMatrix<float>::operator*(const CuComplexMatrix&) const;
template CuComplexMatrix<double> CuComplexMatrix<double>::operator*(const CuComplexMatrix&) const;
template CuComplexMatrix<float>& CuComplexMatrix<float>::operator*=(const CuComplexMatrix&);
template CuComplexMatrix<double>& CuComplexMatrix<double>::operator*=(const CuComplexMatrix&);
template void CuComplexMatrix<float>::Multiply(const CuComplexMatrix&, const CuComplexMatrix&);
template void CuComplexMatrix<double>::Multiply(const CuComplexMatrix&, const CuComplexMatrix&);
template void CuComplexMatrix<float>::MultiplySync(const CuComplexMatrix&, const CuComplexMatrix&);
template void CuComplexMatrix<double>::MultiplySync(const CuComplexMatrix&, const CuComplexMatrix&);
template void CuComplexMatrix<float>::MultiplyBatched(const CuPointerVector&, size_t, size_t, const CuPointerVector&,
                                                      size_t, size_t, const CuPointerVector&) const;
template void CuComplexMatrix<double>::MultiplyBatched(const CuPointerVector&, size_t, size_t,
                                                       const CuPointerVector&, size_t, size_t,
                                                       const CuPointerVector&) const;

}  // namespace zentrix
