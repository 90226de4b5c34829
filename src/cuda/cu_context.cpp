/*
 * Creates and tears down the device resources of one engine: a status word, cuSOLVER and cuBLAS
 * handles each bound to its own stream, eight worker streams, a scratch buffer and pooled
 * matrices. The constructor acquires them in a fixed order and calls ReleaseAll on any failure.
 * ReleaseAll can handle a partly built context because it skips null members and nulls each one it
 * releases. Pooled matrices are made on first request by MakePooled and later reshaped within
 * their capacity. They never free their own storage, so ReleaseAll frees it.
 */
#include "cuda/cu_context.hpp"

#include <stdexcept>

#include "cuda/device_errors.hpp"

namespace zentrix {

// A handle or stream whose creation fails is reset to null, so ReleaseAll never destroys a value a
// failed call left behind; worker streams are pushed only once created.
template <class T>
CuContext<T>::CuContext() {
  try {
    void* info = nullptr;
    if (!leaf::Malloc(&info, sizeof(int)).Ok()) {
      throw std::runtime_error("Could not allocate memory for device information.");
    }
    dev_info_ = static_cast<int*>(info);
    if (!leaf::SolverCreate(&solver_handle_).Ok()) {
      solver_handle_ = nullptr;
      throw std::runtime_error("cuSolver initialization failed");
    }
    if (!leaf::StreamCreate(&solver_stream_).Ok()) {
      solver_stream_ = nullptr;
      throw std::runtime_error("Unable to create cuda Stream");
    }
    if (!leaf::SolverSetStream(solver_handle_, solver_stream_).Ok()) {
      throw std::runtime_error("Unable to bind stream to cusolver");
    }
    if (!leaf::BlasCreate(&blas_handle_).Ok()) {
      blas_handle_ = nullptr;
      throw std::runtime_error("cuBLAS initialization failed");
    }
    if (!leaf::StreamCreate(&blas_stream_).Ok()) {
      blas_stream_ = nullptr;
      throw std::runtime_error("Unable to create cublas Stream");
    }
    if (!leaf::BlasSetStream(blas_handle_, blas_stream_).Ok()) {
      throw std::runtime_error("Unable to bind stream to cublas");
    }
    worker_streams_.reserve(kWorkerStreams);
    for (size_t i = 0; i < kWorkerStreams; ++i) {
      DeviceStream stream = nullptr;
      if (!leaf::StreamCreate(&stream).Ok()) throw std::runtime_error("CUDA stream creation failed");
      worker_streams_.push_back(stream);
    }
    // The slots start empty and are filled on first request.
    reusable_matrices_.resize(kReusableSlots);
    factor_matrices_.resize(kFactorSlots);
  } catch (...) {
    ReleaseAll();
    throw;
  }
}

// The flag is cleared before the wait, so a failed synchronisation is not repeated; its status is
// not examined.
template <class T>
void CuContext<T>::WaitForProducts() noexcept {
  if (!product_pending_) return;
  product_pending_ = false;
  // A failed product shows at the next check of the device; the storage must go either way.
  if (blas_stream_ != nullptr) leaf::StreamSynchronize(blas_stream_);
}

template <class T>
CuContext<T>::~CuContext() {
  ReleaseAll();
}

// Destruction never throws: the results of these releases are not examined.
template <class T>
void CuContext<T>::ReleaseAll() noexcept {
  // Queued products must finish before any storage they read is freed and before their stream is
  // destroyed below.
  WaitForProducts();
  if (dev_info_ != nullptr) leaf::Free(dev_info_);
  if (scratch_buffer_ != nullptr) leaf::Free(scratch_buffer_);
  dev_info_ = nullptr;
  scratch_buffer_ = nullptr;
  scratch_capacity_ = 0;
  for (DeviceStream stream : worker_streams_) leaf::StreamDestroy(stream);
  worker_streams_.clear();
  if (blas_handle_ != nullptr) leaf::BlasDestroy(blas_handle_);
  if (solver_handle_ != nullptr) leaf::SolverDestroy(solver_handle_);
  if (solver_stream_ != nullptr) leaf::StreamDestroy(solver_stream_);
  if (blas_stream_ != nullptr) leaf::StreamDestroy(blas_stream_);
  blas_handle_ = nullptr;
  solver_handle_ = nullptr;
  solver_stream_ = nullptr;
  blas_stream_ = nullptr;
  // Pooled matrices never free their storage themselves, so it is freed here directly; Detach then
  // empties the matrix so its destructor finds nothing.
  auto release = [](std::unique_ptr<CuComplexMatrix<T>>& matrix) {
    if (!matrix) return;
    if (matrix->GetData() != nullptr) leaf::Free(matrix->GetData());
    matrix->Detach();
    matrix.reset();
  };
  release(scratch_matrix_);
  release(matrix4x4_);
  for (auto& matrix : reusable_matrices_) release(matrix);
  for (auto& matrix : factor_matrices_) release(matrix);
  pool_.ReleaseAll();
}

template <class T>
DeviceStream& CuContext<T>::GetStream(size_t i) {
  if (i >= kWorkerStreams) throw std::out_of_range("Stream index out of range");
  return worker_streams_[i];
}

// Synchronises in index order and throws at the first stream that reports failure, leaving later
// streams unchecked.
template <class T>
void CuContext<T>::SynchronizeStreams(size_t n) {
  if (n > kWorkerStreams) throw std::out_of_range("Stream index out of range");
  for (size_t i = 0; i < n; ++i) CheckDevice(leaf::StreamSynchronize(worker_streams_[i]));
}

template <class T>
typename CuContext<T>::complex_type* CuContext<T>::GetScratchBuffer(size_t n) {
  // A buffer of the same size is reused too: splits of one shape come again and again.
  if (n <= scratch_capacity_ && scratch_buffer_ != nullptr) {
    CheckDevice(leaf::Memset(scratch_buffer_, 0, n * sizeof(complex_type)));
    return scratch_buffer_;
  }
  // The pointer and capacity are forgotten before the Free result is checked, so a throw leaves no
  // dangling buffer. Example: with capacity 100, a request for 60 reuses the buffer, while one for
  // 150 frees it and allocates exactly 150.
  if (scratch_capacity_ != 0 && scratch_buffer_ != nullptr) {
    const DeviceStatus freed = leaf::Free(scratch_buffer_);
    scratch_buffer_ = nullptr;
    scratch_capacity_ = 0;
    CheckDevice(freed);
  }
  void* storage = nullptr;
  // On failure null is returned with capacity 0, so the next request allocates anew.
  if (!TryAllocateDevice(&storage, CheckedBytes(n, sizeof(complex_type)))) {
    scratch_buffer_ = nullptr;
    scratch_capacity_ = 0;
    return nullptr;
  }
  scratch_buffer_ = static_cast<complex_type*>(storage);
  scratch_capacity_ = n;
  return scratch_buffer_;
}

// Built as a zero-filled owning matrix and then given a pool shape equal to its size, which makes
// it pool-owned. Its storage stays until ReleaseAll frees it, and later reshapes fit within that
// capacity.
template <class T>
std::unique_ptr<CuComplexMatrix<T>> CuContext<T>::MakePooled(size_t rows, size_t cols) {
  auto matrix = std::make_unique<CuComplexMatrix<T>>(rows, cols, this);
  matrix->SetPoolShape(rows, cols);
  return matrix;
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetScratchMatrix(size_t rows, size_t cols) {
  if (scratch_matrix_) {
    scratch_matrix_->ResizeWithinCapacity(rows, cols, false);
  } else {
    scratch_matrix_ = MakePooled(rows, cols);
  }
  return scratch_matrix_.get();
}

// An existing slot is reshaped within its capacity and zero-filled, and a new one is zero-filled
// by its constructor, so every returned matrix starts at zero. The pointer stays valid until the
// context is destroyed.
template <class T>
CuComplexMatrix<T>* CuContext<T>::GetReusableMatrix(size_t index, size_t rows, size_t cols) {
  if (index >= kReusableSlots) throw std::runtime_error("Invalid index to reusable matrix");
  auto& slot = reusable_matrices_[index];
  if (slot) {
    slot->ResizeWithinCapacity(rows, cols, true);
  } else {
    slot = MakePooled(rows, cols);
  }
  return slot.get();
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetMatrix4x4() {
  if (!matrix4x4_) matrix4x4_ = MakePooled(4, 4);
  return matrix4x4_.get();
}

// Starts as 1 x 1; its capacity changes only through reshapes made on the returned matrix.
template <class T>
CuComplexMatrix<T>* CuContext<T>::GetFactorMatrix(size_t index) {
  if (index >= kFactorSlots) throw std::out_of_range("Invalid index to factor matrix");
  if (!factor_matrices_[index]) factor_matrices_[index] = MakePooled(1, 1);
  return factor_matrices_[index].get();
}

// Counts capacities, not current shapes: the scratch buffer, the status word, the pool shape of
// each matrix in the scratch, reusable and factor slots, and the pool's idle bytes.
template <class T>
size_t CuContext<T>::GetReservedBytes() const {
  size_t bytes = scratch_capacity_ * sizeof(complex_type) + sizeof(int);
  if (scratch_matrix_) bytes += scratch_matrix_->GetPoolBytes();
  for (const auto& matrix : reusable_matrices_) {
    if (matrix) bytes += matrix->GetPoolBytes();
  }
  for (const auto& matrix : factor_matrices_) {
    if (matrix) bytes += matrix->GetPoolBytes();
  }
  return bytes + pool_.IdleBytes();
}

// Only float and double contexts are instantiated.
template class CuContext<float>;
template class CuContext<double>;

}  // namespace zentrix
