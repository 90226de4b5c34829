/*
 * Wraps device allocation and release with one log line per call, tagged with a label and line
 * number. A shared mutex serializes the log lines. Allocation runs before the lock and its line
 * goes through PrintToUser, while release runs inside the lock and writes to standard output.
 */
#include "cuda/cuda_logged_memory.hpp"

#include <iostream>
#include <mutex>
#include <sstream>

#include "cuda/device_leaf.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

DeviceStatus CudaMallocLogged(void** pointer, size_t bytes, const char* label, int line) {
  const DeviceStatus status = leaf::Malloc(pointer, bytes);
  // The lock is taken after the allocation, so only the logging is serialized.
  std::lock_guard<std::mutex> lock(LogMutex());
  std::ostringstream text;
  if (!status.Ok()) {
    text << "[CUDA_ERROR] " << label << ":" << line
         << " - cudaMalloc failed: " << leaf::ErrorText(status) << " for " << bytes << " bytes.";
  } else {
    // The pointer value is logged so a later free of the same address can be matched to it.
    text << "'The " << *pointer << " " << "[CUDA_ALLOC]" << " bytes: " << bytes << " " << label
         << ": " << line;
  }
  // The line carries its own line end and goes out as print(text) does, which adds another.
  text << "\n\n";
  PrintToUser(text.str());
  return status;
}

DeviceStatus CudaFreeLogged(void* pointer, const char* label, int line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  // The release itself runs under the lock, before its line is written.
  const DeviceStatus status = leaf::Free(pointer);
  if (!status.Ok()) {
    std::cout << "[CUDA_ERROR] " << label << ":" << line
              << " - cudaFree failed: " << leaf::ErrorText(status) << " for pointer: " << pointer;
  } else {
    std::cout << "'The " << pointer << " " << "[CUDA_FREE]  " << label << ": " << line;
  }
  std::cout << std::endl;
  return status;
}

}  // namespace zentrix
