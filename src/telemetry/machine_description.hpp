#pragma once
#include <cstdint>

#include "foundation/physical_memory.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

// The machine texts of the usage records, read once when a provider is set up.
// A text the system does not offer (or cannot be read) stays empty.
MachineDescription GatherMachineDescription();

}  // namespace zentrix
