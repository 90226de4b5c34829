/*
 * Size arithmetic that throws std::bad_alloc instead of wrapping past size_t, and a check of a
 * byte count against physical memory.
 */
#include "engine/cpu/query_memory.hpp"

#include <cstdint>
#include <new>

#include "foundation/physical_memory.hpp"

namespace zentrix {

size_t CheckedProduct(size_t a, size_t b) {
  size_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) throw std::bad_alloc();
  return product;
}

size_t CheckedSum(size_t a, size_t b) {
  size_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw std::bad_alloc();
  return sum;
}

size_t CheckedPowerOfTwo(size_t exponent) {
  if (exponent >= 63) throw std::bad_alloc();
  return size_t{1} << exponent;
}

void RequireMemory(size_t bytes) {
  const uint64_t physical = PhysicalMemoryBytes();
  // A physical size of zero skips the check.
  if (physical != 0 && bytes > physical) throw std::bad_alloc();
}

}  // namespace zentrix
