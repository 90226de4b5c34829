#include "cuda/cuda_logged_memory.hpp"

#include <cuda_runtime.h>

#include <iostream>
#include <mutex>
#include <sstream>

#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

cudaError_t CudaMallocLogged(void** pointer, size_t bytes, const char* label, int line) {
  const cudaError_t status = cudaMalloc(pointer, bytes);
  std::lock_guard<std::mutex> lock(LogMutex());
  std::ostringstream text;
  if (status != cudaSuccess) {
    text << "[CUDA_ERROR] " << label << ":" << line
         << " - cudaMalloc failed: " << cudaGetErrorString(status) << " for " << bytes << " bytes.";
  } else {
    text << "'The " << *pointer << " " << "[CUDA_ALLOC]" << " bytes: " << bytes << " " << label
         << ": " << line;
  }
  // The line carries its own line end and goes out as print(text) does, which adds another.
  text << "\n\n";
  PrintToUser(text.str());
  return status;
}

cudaError_t CudaFreeLogged(void* pointer, const char* label, int line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  const cudaError_t status = cudaFree(pointer);
  if (status != cudaSuccess) {
    std::cout << "[CUDA_ERROR] " << label << ":" << line
              << " - cudaFree failed: " << cudaGetErrorString(status) << " for pointer: " << pointer;
  } else {
    std::cout << "'The " << pointer << " " << "[CUDA_FREE]  " << label << ": " << line;
  }
  std::cout << std::endl;
  return status;
}

}  // namespace zentrix
