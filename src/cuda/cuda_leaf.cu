// The real leaf: one thin runtime call per seam function, nothing more.
#include <cuComplex.h>
#include <cuda_runtime.h>
#include <dlfcn.h>

#include "cuda/cu_complex.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/device_pointer_read.hpp"  // compiled here as device code too

namespace zentrix {

static_assert(sizeof(CuComplexTraits<float>::complex_type) == sizeof(cuFloatComplex));
static_assert(alignof(CuComplexTraits<float>::complex_type) == alignof(cuFloatComplex));
static_assert(sizeof(CuComplexTraits<double>::complex_type) == sizeof(cuDoubleComplex));
static_assert(alignof(CuComplexTraits<double>::complex_type) == alignof(cuDoubleComplex));
static_assert(static_cast<int>(CopyKind::HostToHost) == cudaMemcpyHostToHost);
static_assert(static_cast<int>(CopyKind::HostToDevice) == cudaMemcpyHostToDevice);
static_assert(static_cast<int>(CopyKind::DeviceToHost) == cudaMemcpyDeviceToHost);
static_assert(static_cast<int>(CopyKind::DeviceToDevice) == cudaMemcpyDeviceToDevice);
static_assert(kDeviceErrorInvalidValue == cudaErrorInvalidValue);
static_assert(kDeviceErrorMemoryAllocation == cudaErrorMemoryAllocation);

namespace {

DeviceStatus Status(cudaError_t error) { return DeviceStatus{static_cast<int>(error)}; }
cudaStream_t Stream(DeviceStream stream) { return reinterpret_cast<cudaStream_t>(stream); }
cudaMemcpyKind Kind(CopyKind kind) { return static_cast<cudaMemcpyKind>(kind); }

constexpr const char* kNoDriverText =
    "no NVIDIA driver is installed (libcuda.so.1 cannot be loaded): the GPU backends need an NVIDIA driver "
    "for CUDA 13 (Linux driver 580 or newer)";

bool DriverLibraryLoads() {
  void* driver = dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (driver != nullptr) dlclose(driver);
  return driver != nullptr;
}

}  // namespace

namespace leaf {

DeviceStatus Malloc(void** pointer, size_t bytes) { return Status(cudaMalloc(pointer, bytes)); }
DeviceStatus Free(void* pointer) { return Status(cudaFree(pointer)); }
DeviceStatus MallocHost(void** pointer, size_t bytes) { return Status(cudaMallocHost(pointer, bytes)); }
DeviceStatus FreeHost(void* pointer) { return Status(cudaFreeHost(pointer)); }
DeviceStatus Memset(void* pointer, int value, size_t bytes) { return Status(cudaMemset(pointer, value, bytes)); }

DeviceStatus Memcpy(void* target, const void* source, size_t bytes, CopyKind kind) {
  return Status(cudaMemcpy(target, source, bytes, Kind(kind)));
}

DeviceStatus MemcpyAsync(void* target, const void* source, size_t bytes, CopyKind kind, DeviceStream stream) {
  return Status(cudaMemcpyAsync(target, source, bytes, Kind(kind), Stream(stream)));
}

DeviceStatus Memcpy2D(void* target, size_t targetPitch, const void* source, size_t sourcePitch, size_t widthBytes,
                      size_t height, CopyKind kind) {
  return Status(cudaMemcpy2D(target, targetPitch, source, sourcePitch, widthBytes, height, Kind(kind)));
}

DeviceStatus Memcpy2DAsync(void* target, size_t targetPitch, const void* source, size_t sourcePitch,
                           size_t widthBytes, size_t height, CopyKind kind, DeviceStream stream) {
  return Status(
      cudaMemcpy2DAsync(target, targetPitch, source, sourcePitch, widthBytes, height, Kind(kind), Stream(stream)));
}

DeviceStatus StreamCreate(DeviceStream* stream) {
  cudaStream_t created = nullptr;
  const cudaError_t error = cudaStreamCreate(&created);
  *stream = reinterpret_cast<DeviceStream>(created);
  return Status(error);
}

DeviceStatus StreamDestroy(DeviceStream stream) { return Status(cudaStreamDestroy(Stream(stream))); }
DeviceStatus StreamSynchronize(DeviceStream stream) { return Status(cudaStreamSynchronize(Stream(stream))); }
DeviceStatus DeviceSynchronize() { return Status(cudaDeviceSynchronize()); }
DeviceStatus GetLastError() { return Status(cudaGetLastError()); }
// Where no NVIDIA driver is installed at all the runtime calls its version
// insufficient; the text names the missing driver instead, the step to take.
std::string ErrorText(DeviceStatus status) {
  const auto error = static_cast<cudaError_t>(status.code);
  if (error == cudaErrorInsufficientDriver && !DriverLibraryLoads()) return kNoDriverText;
  return cudaGetErrorString(error);
}
DeviceStatus GetDeviceCount(int* count) { return Status(cudaGetDeviceCount(count)); }
DeviceStatus SetDevice(int device) { return Status(cudaSetDevice(device)); }
DeviceStatus GetDevice(int* device) { return Status(cudaGetDevice(device)); }

DeviceStatus GetDeviceProperties(DeviceProperties* properties, int device) {
  cudaDeviceProp read{};
  const cudaError_t error = cudaGetDeviceProperties(&read, device);
  if (error == cudaSuccess) {
    properties->name = read.name;
    properties->major = read.major;
    properties->minor = read.minor;
    properties->total_global_mem = read.totalGlobalMem;
  }
  return Status(error);
}

}  // namespace leaf
}  // namespace zentrix
