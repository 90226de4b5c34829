#pragma once
// How the matrix operations size and finish their kernel launches: grids are
// computed here, above the seam, so the tests run the geometry the module ships.
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "cuda/device_errors.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix {

inline constexpr unsigned int kLinearBlock = 1024;  // element arrays
inline constexpr unsigned int kTile = 32;           // element grids: 32 x 32
inline constexpr unsigned int kWarp = 32;           // single rows and columns, block copies
inline constexpr unsigned int kReductionBlock = 256;
inline constexpr unsigned int kGatherTile = 16;     // batched gathers: 16 x 16

inline constexpr const char* kMatrixTooLarge = "Matrix too large for this operation.";

// ceil(count / block). A count too large for a grid saturates, so that the
// launch is refused instead of covering part of the data.
inline unsigned int GridBlocks(std::uint64_t count, unsigned int block) {
  const std::uint64_t blocks = count / block + (count % block != 0 ? 1 : 0);
  return blocks > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                           : static_cast<unsigned int>(blocks);
}

// The block of a 32 x 32 element grid.
inline constexpr KernelDim kTileThreads{kTile, kTile};

// The 32 x 32 element grid over rows x cols: x over columns, y over rows.
inline KernelDim TiledGrid(std::uint64_t rows, std::uint64_t cols, unsigned int tile = kTile,
                           unsigned int layers = 1) {
  return KernelDim{GridBlocks(cols, tile), GridBlocks(rows, tile), layers};
}

// Kernels that count elements in signed 32 bits stop at 2^31 - 1.
inline void RefuseBeyondSigned32(std::uint64_t elements) {
  if (elements > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::runtime_error(kMatrixTooLarge);
  }
}

// Launches made on this thread while a QueuedLaunches lives are only queued.
inline thread_local unsigned int queuedLaunchScopes = 0;

// Within its scope the default stream's order is trusted: a launch is not
// waited for, and a failure of its work shows at the owner's next wait, which
// the owner makes before it reads or keeps any result.
class QueuedLaunches {
 public:
  QueuedLaunches() { ++queuedLaunchScopes; }
  QueuedLaunches(const QueuedLaunches&) = delete;
  QueuedLaunches& operator=(const QueuedLaunches&) = delete;
  ~QueuedLaunches() { --queuedLaunchScopes; }
};

// A launch the device refused raises; then the whole device is waited for,
// unless launches are only queued.
inline void FinishLaunch(DeviceStatus launched) {
  CheckDevice(launched);
  if (queuedLaunchScopes == 0) CheckDevice(leaf::DeviceSynchronize());
}

// A device array an operation owns while it runs; 0 elements is no storage.
template <class E>
class DeviceArray {
 public:
  explicit DeviceArray(size_t count) {
    void* storage = nullptr;
    if (!TryAllocateDevice(&storage, CheckedBytes(count, sizeof(E)))) throw std::runtime_error(kInsufficientCudaMemory);
    data_ = static_cast<E*>(storage);
  }
  DeviceArray(const DeviceArray&) = delete;
  DeviceArray& operator=(const DeviceArray&) = delete;
  ~DeviceArray() {
    if (data_ != nullptr) leaf::Free(data_);
  }
  E* Get() const { return data_; }
  E* Release() {
    E* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  E* data_ = nullptr;
};

}  // namespace zentrix
