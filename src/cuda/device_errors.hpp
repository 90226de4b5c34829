#pragma once
// How the library above the seam checks device calls: every result is
// examined, byte counts never overflow, and a failure carries a fixed text.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "cuda/device_leaf.hpp"

namespace zentrix {

inline constexpr const char* kInsufficientCudaMemory = "Insufficient cuda memory.";
inline constexpr const char* kPoolOwnedRefusal = "Operation not allowed on a pool-owned matrix.";
inline constexpr const char* kOwningRefusal = "Operation not allowed on an owning matrix.";

// Throws std::runtime_error "CUDA error: " and the runtime's text when the call failed.
inline void CheckDevice(DeviceStatus status) {
  if (!status.Ok()) throw std::runtime_error("CUDA error: " + leaf::ErrorText(status));
}

// count * size, or nothing when the product does not fit in size_t.
inline std::optional<size_t> CheckedBytes(size_t count, size_t size) {
  if (size != 0 && count > static_cast<size_t>(-1) / size) return std::nullopt;
  return count * size;
}

inline std::optional<size_t> CheckedBytes(size_t rows, size_t cols, size_t size) {
  const std::optional<size_t> count = CheckedBytes(rows, cols);
  return count ? CheckedBytes(*count, size) : std::nullopt;
}

// Device storage of the given bytes: null for 0 bytes, else a new block; a failed
// or overflowing request gives false and leaves *pointer null.
inline bool TryAllocateDevice(void** pointer, std::optional<size_t> bytes) {
  *pointer = nullptr;
  if (!bytes) return false;
  if (*bytes == 0) return true;
  if (!leaf::Malloc(pointer, *bytes).Ok()) {
    *pointer = nullptr;
    return false;
  }
  return true;
}

}  // namespace zentrix
