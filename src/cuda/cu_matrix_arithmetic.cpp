// The arithmetic of the device matrix: scalar scaling and division, sums and
// differences, conjugate, adjoint, element-wise product, sum and trace.
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/device_errors.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/launch_geometry.hpp"

namespace zentrix {

namespace {

// These are the messages of the runtime_error thrown by the shape checks below.
// ElementwiseMultiply prints its message to std::cerr instead of throwing.
constexpr const char* kDimensionsMismatch = "Matrix dimensions mismatch.";
constexpr const char* kTraceRefused = "Matrix trace failed due to incompatible parameters";
constexpr const char* kElementwiseMismatch = "Input Matries are not in the right dimensions.";

// Builds a one-dimensional grid of GridBlocks(n, kLinearBlock) blocks. The scalar operations use
// it because they treat the storage as a flat array of n values.
KernelDim LinearGrid(std::uint64_t n) { return KernelDim{GridBlocks(n, kLinearBlock)}; }
constexpr KernelDim kLinearThreads{kLinearBlock};

}  // namespace

// A new matrix of this shape, filled by launch(result storage, element count).
template <class T>
template <class LaunchInto>
CuComplexMatrix<T> CuComplexMatrix<T>::NewFromLaunch(LaunchInto launch) const {
  // The result shares this matrix's context. For an empty shape it gets no storage and launch is
  // never called, but rows_ and cols_ are still copied, so a 0×5 input yields a 0×5 result.
  CuComplexMatrix result(context_);
  const std::uint64_t n = rows_ * cols_;
  if (n != 0) {
    result.AllocateStorage(rows_, cols_);
    // The result storage holds exactly rows_ * cols_ values, the n passed to launch. FinishLaunch
    // receives the launch status.
    FinishLaunch(launch(result.data_, n));
  }
  result.rows_ = rows_;
  result.cols_ = cols_;
  return result;
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator*(T s) const {
  // The element count is checked before any storage is allocated, so a refused size leaves nothing
  // behind.
  RefuseBeyondSigned32(rows_ * cols_);
  // Capturing by reference works because NewFromLaunch calls the lambda before it returns.
  return NewFromLaunch([&](complex_type* out, std::uint64_t n) {
    return leaf::LaunchMultiplyArrayByReal(LinearGrid(n), kLinearThreads, data_, out, s, n);
  });
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator*(complex_type s) const {
  return NewFromLaunch([&](complex_type* out, std::uint64_t n) {
    return leaf::LaunchMultiplyArrayByComplex(LinearGrid(n), kLinearThreads, data_, out, s, n);
  });
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator/(T s) const {
  return NewFromLaunch([&](complex_type* out, std::uint64_t n) {
    return leaf::LaunchDivideArrayByReal(LinearGrid(n), kLinearThreads, data_, out, s, n);
  });
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator/(complex_type s) const {
  return NewFromLaunch([&](complex_type* out, std::uint64_t n) {
    return leaf::LaunchDivideArrayByComplex(LinearGrid(n), kLinearThreads, data_, out, s, n);
  });
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator*=(T s) {
  // Works in place: the kernel reads and writes data_ itself, and an empty matrix skips the
  // launch.
  const std::uint64_t n = rows_ * cols_;
  RefuseBeyondSigned32(n);
  if (n != 0) FinishLaunch(leaf::LaunchMultiplyArrayByReal(LinearGrid(n), kLinearThreads, data_, s, n));
  return *this;
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator*=(complex_type s) {
  const std::uint64_t n = rows_ * cols_;
  if (n != 0) FinishLaunch(leaf::LaunchMultiplyArrayByComplex(LinearGrid(n), kLinearThreads, data_, s, n));
  return *this;
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator/=(T s) {
  const std::uint64_t n = rows_ * cols_;
  if (n != 0) FinishLaunch(leaf::LaunchDivideArrayByReal(LinearGrid(n), kLinearThreads, data_, s, n));
  return *this;
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator/=(complex_type s) {
  const std::uint64_t n = rows_ * cols_;
  if (n != 0) FinishLaunch(leaf::LaunchDivideArrayByComplex(LinearGrid(n), kLinearThreads, data_, s, n));
  return *this;
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator+(const CuComplexMatrix& b) const {
  if (cols_ != b.cols_ || rows_ != b.rows_) throw std::runtime_error(kDimensionsMismatch);
  // The count argument is unused because the tiled kernel covers the matrix by rows_ and cols_.
  return NewFromLaunch([&](complex_type* out, std::uint64_t) {
    return leaf::LaunchMatrixAddition(TiledGrid(rows_, cols_), kTileThreads, data_, b.data_, out, rows_, cols_);
  });
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::operator-(const CuComplexMatrix& b) const {
  // Uses the same shape rule and the same empty handling as operator+.
  if (cols_ != b.cols_ || rows_ != b.rows_) throw std::runtime_error(kDimensionsMismatch);
  return NewFromLaunch([&](complex_type* out, std::uint64_t) {
    return leaf::LaunchMatrixSubtraction(TiledGrid(rows_, cols_), kTileThreads, data_, b.data_, out, rows_, cols_);
  });
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator+=(const CuComplexMatrix& b) {
  // The shapes must match exactly. The sum is written into data_, so no storage is allocated.
  if (cols_ != b.cols_ || rows_ != b.rows_) throw std::runtime_error(kDimensionsMismatch);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchMatrixAddition(TiledGrid(rows_, cols_), kTileThreads, data_, b.data_, rows_, cols_));
  }
  return *this;
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator-=(const CuComplexMatrix& b) {
  if (cols_ != b.cols_ || rows_ != b.rows_) throw std::runtime_error(kDimensionsMismatch);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchMatrixSubtraction(TiledGrid(rows_, cols_), kTileThreads, data_, b.data_, rows_, cols_));
  }
  return *this;
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::Conjugate() const {
  CuComplexMatrix result(context_);
  // Resize gives the result this matrix's shape before the conjugate is written into it.
  result.Resize(rows_, cols_);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchConjugate(TiledGrid(rows_, cols_), kTileThreads, data_, result.data_, rows_, cols_));
  }
  return result;
}

template <class T>
CuComplexMatrix<T> CuComplexMatrix<T>::Adjoint() const {
  // The result is built cols_ × rows_, while the grid still tiles the source's rows_ × cols_. A
  // 2×3 source gives a 3×2 adjoint.
  CuComplexMatrix result(cols_, rows_, context_);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchAdjoint(TiledGrid(rows_, cols_), kTileThreads, data_, result.data_, rows_, cols_));
  }
  return result;
}

template <class T>
void CuComplexMatrix<T>::AdjointInPlace() {
  // A pool-owned matrix is refused before any storage is allocated or any state changes.
  RefusePoolOwned();
  DeviceArray<complex_type> fresh(rows_ * cols_);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchAdjoint(TiledGrid(rows_, cols_), kTileThreads, data_, fresh.Get(), rows_, cols_));
  }
  // The new block is installed and the shape swapped only after FinishLaunch returns, so 2×3
  // becomes 3×2 at this point.
  complex_type* old = std::exchange(data_, fresh.Release());
  // The new storage never comes from the pool, so the flag is cleared. Its old value decides how
  // the old block is released.
  const bool oldFromPool = std::exchange(pool_block_, false);
  std::swap(rows_, cols_);
  if (old != nullptr) {
    // Queued products may still read the old block, so they are waited for before it returns to
    // the pool or is freed.
    WaitForProducts();
    if (oldFromPool) {
      context_->Pool().Give(old);
    } else {
      CheckDevice(leaf::Free(old));
    }
  }
}

template <class T>
void CuComplexMatrix<T>::ElementwiseMultiply(const CuComplexMatrix& b, CuComplexMatrix& r) const {
  if (cols_ != b.cols_ || rows_ != b.rows_) {
    // A shape mismatch is only printed: nothing is thrown and r is left unchanged.
    std::cerr << kElementwiseMismatch << "\n" << std::endl;
    return;
  }
  // A result of the right shape keeps its storage, so r may be this or b.
  if (r.rows_ != rows_ || r.cols_ != cols_) r.Resize(rows_, cols_);
  if (rows_ * cols_ != 0) {
    FinishLaunch(
        leaf::LaunchElementwiseMultiply(TiledGrid(rows_, cols_), kTileThreads, data_, b.data_, r.data_, rows_, cols_));
  }
}

template <class T>
typename CuComplexMatrix<T>::complex_type CuComplexMatrix<T>::Sum() const {
  // An empty matrix sums to 0 + 0i without any device work.
  complex_type sum{T(0), T(0)};
  const std::uint64_t n = rows_ * cols_;
  if (n == 0) return sum;
  DeviceArray<complex_type> accumulator(1);
  // The one-value device accumulator is seeded with zero before the launch and copied back to the
  // host afterwards.
  CheckDevice(leaf::Memcpy(accumulator.Get(), &sum, sizeof(complex_type), CopyKind::HostToDevice));
  // The block of 256 is the kernel's count of partial sums, a power of two for its halving tree.
  FinishLaunch(leaf::LaunchSumMatrix(KernelDim{GridBlocks(n, kReductionBlock)}, KernelDim{kReductionBlock}, data_,
                                     accumulator.Get(), rows_, cols_));
  CheckDevice(leaf::Memcpy(&sum, accumulator.Get(), sizeof(complex_type), CopyKind::DeviceToHost));
  return sum;
}

template <class T>
typename CuComplexMatrix<T>::complex_type CuComplexMatrix<T>::Trace() const {
  // Only a non-empty square matrix has a trace here; a 3×2 or 0×0 matrix throws.
  if (rows_ == 0 || rows_ != cols_) throw std::runtime_error(kTraceRefused);
  const std::uint64_t n = rows_;
  DeviceArray<complex_type> diagonal(n);
  // The n diagonal entries are gathered on the device, copied to the host in one block and summed
  // there in order. A 3×3 matrix moves 3 values.
  FinishLaunch(leaf::LaunchExtractDiagonal(KernelDim{GridBlocks(n, kReductionBlock)}, KernelDim{kReductionBlock}, data_,
                                           diagonal.Get(), rows_, cols_));
  std::vector<complex_type> host(n);
  CheckDevice(leaf::Memcpy(host.data(), diagonal.Get(), n * sizeof(complex_type), CopyKind::DeviceToHost));
  complex_type sum{T(0), T(0)};
  // The real and imaginary parts are accumulated separately in type T.
  for (const complex_type& value : host) {
    sum.x += value.x;
    sum.y += value.y;
  }
  return sum;
}

// Explicitly instantiates every member defined in this file, so only float and double matrices get
// these operations.
#define ZENTRIX_ARITHMETIC_MEMBERS(T)                                                                       \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator*(T) const;                                       \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator*(CuComplex<T>) const;                            \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator/(T) const;                                       \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator/(CuComplex<T>) const;                            \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator*=(T);                                           \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator*=(CuComplex<T>);                                \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator/=(T);                                           \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator/=(CuComplex<T>);                                \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator+(const CuComplexMatrix<T>&) const;               \
  template CuComplexMatrix<T> CuComplexMatrix<T>::operator-(const CuComplexMatrix<T>&) const;               \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator+=(const CuComplexMatrix<T>&);                   \
  template CuComplexMatrix<T>& CuComplexMatrix<T>::operator-=(const CuComplexMatrix<T>&);                   \
  template CuComplexMatrix<T> CuComplexMatrix<T>::Conjugate() const;                                        \
  template CuComplexMatrix<T> CuComplexMatrix<T>::Adjoint() const;                                          \
  template void CuComplexMatrix<T>::AdjointInPlace();                                                       \
  template void CuComplexMatrix<T>::ElementwiseMultiply(const CuComplexMatrix<T>&, CuComplexMatrix<T>&) const; \
  template CuComplex<T> CuComplexMatrix<T>::Sum() const;                                                    \
  template CuComplex<T> CuComplexMatrix<T>::Trace() const;
// These are the float and double instantiations. The macro is undefined right afterwards so its
// name goes no further.
ZENTRIX_ARITHMETIC_MEMBERS(float)
ZENTRIX_ARITHMETIC_MEMBERS(double)
#undef ZENTRIX_ARITHMETIC_MEMBERS

}  // namespace zentrix
