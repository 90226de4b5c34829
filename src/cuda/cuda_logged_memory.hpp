#pragma once
#include <cstddef>

#include "cuda/device_leaf.hpp"

namespace zentrix {

// Device allocation and release that log one line per call, for tracing device
// memory by call site (label and line). Lines of concurrent calls never
// interleave. Both return the status of the device call (the runtime's number).
DeviceStatus CudaMallocLogged(void** pointer, size_t bytes, const char* label, int line);
DeviceStatus CudaFreeLogged(void* pointer, const char* label, int line);

}  // namespace zentrix
