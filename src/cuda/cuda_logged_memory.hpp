#pragma once
#include <cuda_runtime_api.h>

#include <cstddef>

namespace zentrix {

// cudaMalloc and cudaFree that log one line per call, for tracing device
// memory by call site (label and line). Lines of concurrent calls never
// interleave. Both return the CUDA status of the device call.
cudaError_t CudaMallocLogged(void** pointer, size_t bytes, const char* label, int line);
cudaError_t CudaFreeLogged(void* pointer, const char* label, int line);

}  // namespace zentrix
