#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace zentrix {

// Memory planning of the state queries, whose contracted blocks and outputs
// grow as 2^k: the need is computed before anything is allocated, and a need
// that cannot be met is refused with std::bad_alloc instead of leaving the
// process to the out-of-memory killer.

// a * b and a + b, or std::bad_alloc when the result does not fit in size_t.
size_t CheckedProduct(size_t a, size_t b);
size_t CheckedSum(size_t a, size_t b);

// 2^exponent; std::bad_alloc from exponent 63 on (no block or table that large can be indexed).
size_t CheckedPowerOfTwo(size_t exponent);

// Throws std::bad_alloc when bytes exceed the machine's physical memory (when it is known).
void RequireMemory(size_t bytes);

// The check a readout makes before it allocates anything: RunTimeError "Insufficient memory
// for the <readout>: ..." naming the bytes needed and the machine's physical memory, when
// need() exceeds it or throws std::bad_alloc (a count past size_t). need() is always called.
void RequireReadoutMemory(const std::string& readout, const std::function<size_t()>& need);

}  // namespace zentrix
