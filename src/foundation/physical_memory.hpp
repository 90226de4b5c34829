#pragma once
#include <cstdint>

namespace zentrix {

// Physical pages times page size, read afresh on every call; 0 when unknown.
uint64_t PhysicalMemoryBytes();

// The bytes the process may still map under its address-space and data
// limits (RLIMIT_AS, RLIMIT_DATA) beyond what it holds now, read afresh on
// every call; UINT64_MAX when neither limit is set.
uint64_t MemoryLimitRoomBytes();

}  // namespace zentrix
