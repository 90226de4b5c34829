/*
 * Checks sizes for query buffers: arithmetic overflow becomes std::bad_alloc, and a request above
 * the machine's physical memory is refused, for readouts with a message stating the bytes needed.
 */
#include "engine/query_memory.hpp"

#include <cstdint>
#include <new>
#include <string>

#include "foundation/exceptions.hpp"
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
  // Exponents from 63 up are refused, so the shift always stays below the width of a 64-bit
  // size_t.
  if (exponent >= 63) throw std::bad_alloc();
  return size_t{1} << exponent;
}

void RequireMemory(size_t bytes) {
  const uint64_t physical = PhysicalMemoryBytes();
  // When PhysicalMemoryBytes reports 0, no limit is applied.
  if (physical != 0 && bytes > physical) throw std::bad_alloc();
}

void RequireReadoutMemory(const std::string& readout, const std::function<size_t()>& need) {
  const uint64_t physical = PhysicalMemoryBytes();
  std::string needed;
  try {
    const size_t bytes = need();
    if (physical == 0 || bytes <= physical) return;
    needed = std::to_string(bytes) + " bytes";
  } catch (const std::bad_alloc&) {
    needed = "more than " + std::to_string(SIZE_MAX) + " bytes";
  }
  const std::string machine = physical == 0 ? "" : ", the machine has " + std::to_string(physical) + " bytes";
  throw RunTimeError("Insufficient memory for the " + readout + ": it needs " + needed + machine + ".");
}

}  // namespace zentrix
