#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "cuda/cu_block_pool.hpp"
#include "cuda/cu_complex.hpp"
#include "cuda/cu_complex_matrix.hpp"
#include "cuda/device_leaf.hpp"

namespace zentrix {

// The device resources of one engine: cuSOLVER and cuBLAS handles with their
// streams, eight worker streams (all blocking streams), the solver's status
// word, a growable scratch buffer, a small pool of device matrices that live
// between operations and a pool of device blocks. Used only by the thread that
// runs its engine.
template <class T>
class CuContext {
 public:
  using complex_type = typename CuComplexTraits<T>::complex_type;
  static constexpr size_t kWorkerStreams = 8;
  static constexpr size_t kReusableSlots = 4;
  static constexpr size_t kFactorSlots = 2;

  // Throws std::runtime_error naming the step that failed; nothing of a failed
  // construction stays allocated.
  CuContext();
  ~CuContext();
  CuContext(const CuContext&) = delete;
  CuContext& operator=(const CuContext&) = delete;

  SolverHandle& GetSolverHandle() { return solver_handle_; }
  BlasHandle& GetBlasHandle() { return blas_handle_; }
  DeviceStream& GetStream(size_t i);
  size_t GetStreamCount() const { return kWorkerStreams; }
  // Waits for worker streams 0 .. n-1 in order.
  void SynchronizeStreams(size_t n);
  int* GetDevInfo() const { return dev_info_; }
  // At least n elements: a request below the capacity reuses the buffer and
  // zero-fills its first n elements; any other reallocates to exactly n (not
  // cleared). A failed allocation returns null and forgets the old buffer.
  complex_type* GetScratchBuffer(size_t n);
  // Pool-owned matrices, made on first request and kept until the context goes.
  CuComplexMatrix<T>* GetScratchMatrix(size_t rows, size_t cols);                 // not cleared
  CuComplexMatrix<T>* GetReusableMatrix(size_t index, size_t rows, size_t cols);  // zero-filled
  CuComplexMatrix<T>* GetMatrix4x4();
  // The factors of the two-site update's decomposition (0: U, 1: V), kept with
  // their capacity; contents as the last decomposition left them.
  CuComplexMatrix<T>* GetFactorMatrix(size_t index);
  CuBlockPool& Pool() { return pool_; }
  size_t GetReservedBytes() const;

  // Products queued on the cuBLAS stream may still read device storage: a
  // matrix waits for them before it releases any. The wait is skipped when
  // nothing was queued since the last one.
  void MarkProductQueued() { product_pending_ = true; }
  void WaitForProducts() noexcept;

  // The alpha and beta of the products, passed to cuBLAS as host scalars.
  complex_type one{T(1), T(0)};
  complex_type zero{T(0), T(0)};

 private:
  void ReleaseAll() noexcept;
  std::unique_ptr<CuComplexMatrix<T>> MakePooled(size_t rows, size_t cols);

  SolverHandle solver_handle_ = nullptr;
  DeviceStream solver_stream_ = nullptr;
  BlasHandle blas_handle_ = nullptr;
  DeviceStream blas_stream_ = nullptr;
  std::vector<DeviceStream> worker_streams_;
  int* dev_info_ = nullptr;
  complex_type* scratch_buffer_ = nullptr;
  size_t scratch_capacity_ = 0;
  std::unique_ptr<CuComplexMatrix<T>> scratch_matrix_;
  std::vector<std::unique_ptr<CuComplexMatrix<T>>> reusable_matrices_;
  std::unique_ptr<CuComplexMatrix<T>> matrix4x4_;
  std::vector<std::unique_ptr<CuComplexMatrix<T>>> factor_matrices_;
  CuBlockPool pool_;
  bool product_pending_ = false;
};

extern template class CuContext<float>;
extern template class CuContext<double>;

}  // namespace zentrix
