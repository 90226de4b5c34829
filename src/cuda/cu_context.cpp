#include "cuda/cu_context.hpp"

#include <stdexcept>

#include "cuda/device_errors.hpp"

namespace zentrix {

template <class T>
CuContext<T>::CuContext() {
  try {
    void* info = nullptr;
    if (!leaf::Malloc(&info, sizeof(int)).Ok()) {
      throw std::runtime_error("Could not allocate memory for device information.");
    }
    devInfo = static_cast<int*>(info);
    if (!leaf::SolverCreate(&solverHandle).Ok()) {
      solverHandle = nullptr;
      throw std::runtime_error("cuSolver initialization failed");
    }
    if (!leaf::StreamCreate(&solverStream).Ok()) {
      solverStream = nullptr;
      throw std::runtime_error("Unable to create cuda Stream");
    }
    if (!leaf::SolverSetStream(solverHandle, solverStream).Ok()) {
      throw std::runtime_error("Unable to bind stream to cusolver");
    }
    if (!leaf::BlasCreate(&blasHandle).Ok()) {
      blasHandle = nullptr;
      throw std::runtime_error("cuBLAS initialization failed");
    }
    if (!leaf::StreamCreate(&blasStream).Ok()) {
      blasStream = nullptr;
      throw std::runtime_error("Unable to create cublas Stream");
    }
    if (!leaf::BlasSetStream(blasHandle, blasStream).Ok()) {
      throw std::runtime_error("Unable to bind stream to cublas");
    }
    workerStreams.reserve(kWorkerStreams);
    for (size_t i = 0; i < kWorkerStreams; ++i) {
      DeviceStream stream = nullptr;
      if (!leaf::StreamCreate(&stream).Ok()) throw std::runtime_error("CUDA stream creation failed");
      workerStreams.push_back(stream);
    }
    reusableMatrices.resize(kReusableSlots);
    factorMatrices.resize(kFactorSlots);
  } catch (...) {
    ReleaseAll();
    throw;
  }
}

template <class T>
void CuContext<T>::WaitForProducts() noexcept {
  if (!productPending) return;
  productPending = false;
  // A failed product shows at the next check of the device; the storage must go either way.
  if (blasStream != nullptr) leaf::StreamSynchronize(blasStream);
}

template <class T>
CuContext<T>::~CuContext() {
  ReleaseAll();
}

// Destruction never throws: the results of these releases are not examined.
template <class T>
void CuContext<T>::ReleaseAll() noexcept {
  WaitForProducts();
  if (devInfo != nullptr) leaf::Free(devInfo);
  if (scratchBuffer != nullptr) leaf::Free(scratchBuffer);
  devInfo = nullptr;
  scratchBuffer = nullptr;
  scratchCapacity = 0;
  for (DeviceStream stream : workerStreams) leaf::StreamDestroy(stream);
  workerStreams.clear();
  if (blasHandle != nullptr) leaf::BlasDestroy(blasHandle);
  if (solverHandle != nullptr) leaf::SolverDestroy(solverHandle);
  if (solverStream != nullptr) leaf::StreamDestroy(solverStream);
  if (blasStream != nullptr) leaf::StreamDestroy(blasStream);
  blasHandle = nullptr;
  solverHandle = nullptr;
  solverStream = nullptr;
  blasStream = nullptr;
  auto release = [](std::unique_ptr<CuComplexMatrix<T>>& matrix) {
    if (!matrix) return;
    if (matrix->GetData() != nullptr) leaf::Free(matrix->GetData());
    matrix->Detach();
    matrix.reset();
  };
  release(scratchMatrix);
  release(matrix4x4);
  for (auto& matrix : reusableMatrices) release(matrix);
  for (auto& matrix : factorMatrices) release(matrix);
  pool.ReleaseAll();
}

template <class T>
DeviceStream& CuContext<T>::GetStream(size_t i) {
  if (i >= kWorkerStreams) throw std::out_of_range("Stream index out of range");
  return workerStreams[i];
}

template <class T>
void CuContext<T>::SynchronizeStreams(size_t n) {
  if (n > kWorkerStreams) throw std::out_of_range("Stream index out of range");
  for (size_t i = 0; i < n; ++i) CheckDevice(leaf::StreamSynchronize(workerStreams[i]));
}

template <class T>
typename CuContext<T>::complex_type* CuContext<T>::GetScratchBuffer(size_t n) {
  // A buffer of the same size is reused too: splits of one shape come again and again.
  if (n <= scratchCapacity && scratchBuffer != nullptr) {
    CheckDevice(leaf::Memset(scratchBuffer, 0, n * sizeof(complex_type)));
    return scratchBuffer;
  }
  if (scratchCapacity != 0 && scratchBuffer != nullptr) {
    const DeviceStatus freed = leaf::Free(scratchBuffer);
    scratchBuffer = nullptr;
    scratchCapacity = 0;
    CheckDevice(freed);
  }
  void* storage = nullptr;
  if (!TryAllocateDevice(&storage, CheckedBytes(n, sizeof(complex_type)))) {
    scratchBuffer = nullptr;
    scratchCapacity = 0;
    return nullptr;
  }
  scratchBuffer = static_cast<complex_type*>(storage);
  scratchCapacity = n;
  return scratchBuffer;
}

template <class T>
std::unique_ptr<CuComplexMatrix<T>> CuContext<T>::MakePooled(size_t rows, size_t cols) {
  auto matrix = std::make_unique<CuComplexMatrix<T>>(rows, cols, this);
  matrix->SetPoolShape(rows, cols);
  return matrix;
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetScratchMatrix(size_t rows, size_t cols) {
  if (scratchMatrix) {
    scratchMatrix->ResizeWithinCapacity(rows, cols, false);
  } else {
    scratchMatrix = MakePooled(rows, cols);
  }
  return scratchMatrix.get();
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetReusableMatrix(size_t index, size_t rows, size_t cols) {
  if (index >= kReusableSlots) throw std::runtime_error("Invalid index to reusable matrix");
  auto& slot = reusableMatrices[index];
  if (slot) {
    slot->ResizeWithinCapacity(rows, cols, true);
  } else {
    slot = MakePooled(rows, cols);
  }
  return slot.get();
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetMatrix4x4() {
  if (!matrix4x4) matrix4x4 = MakePooled(4, 4);
  return matrix4x4.get();
}

template <class T>
CuComplexMatrix<T>* CuContext<T>::GetFactorMatrix(size_t index) {
  if (index >= kFactorSlots) throw std::out_of_range("Invalid index to factor matrix");
  if (!factorMatrices[index]) factorMatrices[index] = MakePooled(1, 1);
  return factorMatrices[index].get();
}

template <class T>
size_t CuContext<T>::GetReservedBytes() const {
  size_t bytes = scratchCapacity * sizeof(complex_type) + sizeof(int);
  if (scratchMatrix) bytes += scratchMatrix->GetPoolBytes();
  for (const auto& matrix : reusableMatrices) {
    if (matrix) bytes += matrix->GetPoolBytes();
  }
  for (const auto& matrix : factorMatrices) {
    if (matrix) bytes += matrix->GetPoolBytes();
  }
  return bytes + pool.IdleBytes();
}

template class CuContext<float>;
template class CuContext<double>;

}  // namespace zentrix
