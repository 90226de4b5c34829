#pragma once
// Calls of each kind counted by the calling thread's current device, so tests
// can check on which device work was done.
#include <cstddef>

#include "host_leaf.hpp"

namespace zentrix::host_leaf {

// Called by the stand-in for every call it counts.
void TallyDeviceCall(Call kind, int device);

// Calls of the kind made so far while the device was current on the calling thread.
size_t CallCountOnDevice(Call kind, int device);

}  // namespace zentrix::host_leaf
