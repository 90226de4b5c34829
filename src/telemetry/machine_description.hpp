#pragma once
#include <cstdint>

#include "foundation/run_settings.hpp"

namespace zentrix {

// The machine texts of the usage records, read once when a provider is set up.
// A text the system does not offer (or cannot be read) stays empty.
MachineDescription GatherMachineDescription();

// Physical pages times page size, read afresh on every call; 0 when unknown.
uint64_t PhysicalMemoryBytes();

}  // namespace zentrix
