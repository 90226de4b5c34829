#pragma once
#include <cstdint>

namespace zentrix {

// Physical pages times page size, read afresh on every call; 0 when unknown.
uint64_t PhysicalMemoryBytes();

}  // namespace zentrix
