#pragma once
#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

namespace zentrix {

// Device blocks an engine takes and gives back again and again: two-site
// updates of one shape come gate after gate, and a device allocation costs far
// more than the arithmetic at a small bond. Blocks come in power-of-two size
// classes and are kept when given back; idle ones are freed when an allocation
// fails, every one with the pool (whose owner, the context, outlives every
// block it handed out).
class CuBlockPool {
 public:
  CuBlockPool() = default;
  CuBlockPool(const CuBlockPool&) = delete;
  CuBlockPool& operator=(const CuBlockPool&) = delete;
  ~CuBlockPool() { ReleaseAll(); }

  // A block of at least bytes (null for 0): an idle one of its class, else a
  // new one; when that allocation fails, the idle blocks are freed and it is
  // tried once more. Throws std::runtime_error "Insufficient cuda memory." when
  // none can be had.
  void* Take(size_t bytes);
  // Returns a block Take handed out; null is ignored.
  void Give(void* block) noexcept;
  // Bytes of the blocks held idle.
  size_t IdleBytes() const;
  // Frees the idle blocks; returns how many.
  size_t ReleaseIdle() noexcept;
  // Frees every block the pool made; the results are not examined.
  void ReleaseAll() noexcept;

 private:
  std::map<size_t, std::vector<void*>> idle_;     // by class size
  std::unordered_map<void*, size_t> class_of_;    // every block made
};

// A pool block held for one operation and given back on every way out.
class PoolBlock {
 public:
  PoolBlock(CuBlockPool& pool, size_t bytes) : pool_(pool), block_(pool.Take(bytes)) {}
  PoolBlock(const PoolBlock&) = delete;
  PoolBlock& operator=(const PoolBlock&) = delete;
  ~PoolBlock() { pool_.Give(block_); }
  template <class E>
  E* As() const {
    return static_cast<E*>(block_);
  }

 private:
  CuBlockPool& pool_;
  void* block_;
};

}  // namespace zentrix
