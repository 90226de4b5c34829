// Reading the GPU state out to the host: the staged device-to-host copy and the
// accessors the hand-over to a CPU engine walks.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cuda/cuda_device.hpp"
#include "cuda/device_leaf.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Largest size of the page-locked staging buffer. A copy bigger than this goes in chunks of this
// size; for example, a copy 2.5 times this size takes three chunks, the last one half as big.
constexpr size_t kStagingBytes = 104857600;

// Page-locked host memory released on every path out of the copy.
struct StagingBuffer {
  // Stays null until the allocation succeeds, so the destructor frees only memory that was
  // actually obtained.
  void* data = nullptr;
  ~StagingBuffer() {
    if (data != nullptr) leaf::FreeHost(data);
  }
};

}  // namespace

template <class T>
void CuCoreEngine<T>::CopyDeviceToHost(const void* source, void* destination, size_t bytes) const {
  // A zero-byte copy returns before any host memory is pinned.
  if (bytes == 0) return;
  StagingBuffer staging;
  // The buffer is only as large as the copy needs, so a small slice does not pin the full staging
  // size.
  if (!leaf::MallocHost(&staging.data, std::min(bytes, kStagingBytes)).Ok() || staging.data == nullptr) {
    // Cleared so that the destructor never frees a pointer from a failed allocation.
    staging.data = nullptr;
    throw RunTimeError("Unable to allocate host memory");
  }
  const ScopedCudaDevice current(device_);
  // Each chunk goes from the device into staging, then into the destination. If a chunk fails, the
  // destination keeps only the chunks before it, and the buffer is still freed on the way out.
  for (size_t offset = 0; offset < bytes;) {
    const size_t chunk = std::min(bytes - offset, kStagingBytes);
    if (!leaf::Memcpy(staging.data, static_cast<const unsigned char*>(source) + offset, chunk, CopyKind::DeviceToHost)
             .Ok()) {
      throw RunTimeError("Unable to copy from CUDA device memory.");
    }
    std::memcpy(static_cast<unsigned char*>(destination) + offset, staging.data, chunk);
    offset += chunk;
  }
}

// Only the float engine has this accessor. Here n counts complex elements, not bytes, and must
// equal the slice's rows times columns.
template <class T>
void CuCoreEngine<T>::get_tensor_data_f(size_t i, size_t j, std::complex<float>* destination, size_t n)
  requires std::is_same_v<T, float>
{
  const Matrix& slice = *Sites[i]->Slices[j];
  const size_t rows = slice.GetRows();
  const size_t cols = slice.GetCols();
  // The message carries the site, the slice, the requested length and the slice's shape, so a
  // mismatched hand-over can be located.
  if (rows * cols != n) {
    throw std::runtime_error("2. Invalid data length for transfer. get_tensor_data_f: " + std::to_string(i) + " " +
                             std::to_string(j) + " " + std::to_string(n) + " " + std::to_string(rows) + "X" +
                             std::to_string(cols));
  }
  CopyDeviceToHost(slice.GetData(), destination, n * sizeof(std::complex<float>));
}

template <class T>
void CuCoreEngine<T>::get_tensor_data_d(size_t i, size_t j, std::complex<double>* destination, size_t n)
  requires std::is_same_v<T, double>
{
  const Matrix& slice = *Sites[i]->Slices[j];
  if (slice.GetRows() * slice.GetCols() != n) throw std::runtime_error("1. Invalid data length for transfer.");
  CopyDeviceToHost(slice.GetData(), destination, n * sizeof(std::complex<double>));
}

// Here n counts bond values and must equal the bond's stored size.
template <class T>
void CuCoreEngine<T>::get_bond_data_f(size_t i, float* destination, size_t n)
  requires std::is_same_v<T, float>
{
  if (Bonds[i]->GetSize() != n) throw std::runtime_error("4. Invalid data length for transfer.");
  CopyDeviceToHost(Bonds[i]->GetData(), destination, n * sizeof(float));
}

template <class T>
void CuCoreEngine<T>::get_bond_data_d(size_t i, double* destination, size_t n)
  requires std::is_same_v<T, double>
{
  if (Bonds[i]->GetSize() != n) throw std::runtime_error("3. Invalid data length for transfer.");
  CopyDeviceToHost(Bonds[i]->GetData(), destination, n * sizeof(double));
}

// Copies the first n entries; n must not exceed the vector's length.
template <class T>
void CuCoreEngine<T>::CopyQubitIndexTo(size_t* destination, size_t n) const {
  std::copy_n(QubitIndexVector.begin(), n, destination);
}

template <class T>
void CuCoreEngine<T>::CopyQubitSequenceTo(size_t* destination, size_t n) const {
  std::copy_n(QubitSequenceVector.begin(), n, destination);
}

// Both precisions get the copy helper and the order accessors; each tensor and bond accessor is
// instantiated only for its own precision.
template void CuCoreEngine<float>::CopyDeviceToHost(const void*, void*, size_t) const;
template void CuCoreEngine<double>::CopyDeviceToHost(const void*, void*, size_t) const;
template void CuCoreEngine<float>::get_tensor_data_f(size_t, size_t, std::complex<float>*, size_t);
template void CuCoreEngine<double>::get_tensor_data_d(size_t, size_t, std::complex<double>*, size_t);
template void CuCoreEngine<float>::get_bond_data_f(size_t, float*, size_t);
template void CuCoreEngine<double>::get_bond_data_d(size_t, double*, size_t);
template void CuCoreEngine<float>::CopyQubitIndexTo(size_t*, size_t) const;
template void CuCoreEngine<double>::CopyQubitIndexTo(size_t*, size_t) const;
template void CuCoreEngine<float>::CopyQubitSequenceTo(size_t*, size_t) const;
template void CuCoreEngine<double>::CopyQubitSequenceTo(size_t*, size_t) const;

}  // namespace zentrix
