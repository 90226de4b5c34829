#include "cuda/cu_block_pool.hpp"

#include <stdexcept>

#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

constexpr size_t kSmallestClass = 256;

// The power of two at or above bytes; 0 when there is none.
size_t ClassOf(size_t bytes) {
  size_t size = kSmallestClass;
  while (size < bytes) {
    if (size > static_cast<size_t>(-1) / 2) return 0;
    size *= 2;
  }
  return size;
}

}  // namespace

void* CuBlockPool::Take(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t size = ClassOf(bytes);
  if (size == 0) throw std::runtime_error(kInsufficientCudaMemory);
  auto found = idle_.find(size);
  if (found != idle_.end() && !found->second.empty()) {
    void* block = found->second.back();
    found->second.pop_back();
    return block;
  }
  void* block = nullptr;
  // Idle blocks of other classes may hold the memory a new one needs (bond sizes
  // change, other work shares the device): they go back, and the allocation is
  // tried once more before the pool gives up.
  if (!TryAllocateDevice(&block, size) && (ReleaseIdle() == 0 || !TryAllocateDevice(&block, size))) {
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  try {
    class_of_.emplace(block, size);
  } catch (...) {
    leaf::Free(block);
    throw;
  }
  return block;
}

void CuBlockPool::Give(void* block) noexcept {
  if (block == nullptr) return;
  const auto found = class_of_.find(block);
  if (found == class_of_.end()) return;
  auto& list = idle_[found->second];
  try {
    list.push_back(block);
  } catch (...) {
    // No room to keep it: it goes back to the device.
    class_of_.erase(found);
    leaf::Free(block);
  }
}

size_t CuBlockPool::IdleBytes() const {
  size_t bytes = 0;
  for (const auto& [size, blocks] : idle_) bytes += size * blocks.size();
  return bytes;
}

size_t CuBlockPool::ReleaseIdle() noexcept {
  size_t released = 0;
  for (const auto& [size, blocks] : idle_) {
    for (void* block : blocks) {
      class_of_.erase(block);
      leaf::Free(block);
      ++released;
    }
  }
  idle_.clear();
  return released;
}

void CuBlockPool::ReleaseAll() noexcept {
  for (const auto& [block, size] : class_of_) leaf::Free(block);
  class_of_.clear();
  idle_.clear();
}

}  // namespace zentrix
