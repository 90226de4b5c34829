// The leaf of a build without the CUDA toolkit: every seam function answers as
// the runtime does on a machine without a GPU, so the GPU backends fall back
// to the CPU engine and say why. It allocates nothing and launches nothing.
#include <string>
#include <utility>

#include "cuda/cuda_runtime_info.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/gpu_library_search.hpp"
#include "cuda/kernel_launch.hpp"

namespace zentrix {

namespace {

// The runtime's number for "no CUDA-capable device is detected".
constexpr int kNoDevice = 100;
// cuBLAS's and cuSOLVER's "not initialized".
constexpr int kLibraryNotInitialized = 1;
// ErrorText returns this for kNoDevice, so the fallback message names the build rather than the
// machine.
constexpr const char* kNoDeviceText = "no CUDA-capable device: this build has no GPU support (built without the CUDA toolkit)";

// Every device call below returns this one status, so callers get kNoDevice whatever they asked
// for.
DeviceStatus NoDevice() { return DeviceStatus{kNoDevice}; }
// cuBLAS and cuSOLVER calls report not-initialized instead of the device code, because their
// handles are never created here.
LibraryStatus NoLibrary() { return LibraryStatus{kLibraryNotInitialized}; }

// A function-local static, built on first use with thread-safe initialization, and shared only by
// the setter and getter below.
GpuLibrarySearch& Search() {
  static GpuLibrarySearch search;
  return search;
}

}  // namespace

// A version of 0, because there is no runtime to report.
int CudaRuntimeVersion() { return 0; }

// The settings are stored and returned by value, so a caller can round-trip them even though
// nothing here uses them.
void SetGpuLibrarySearch(GpuLibrarySearch search) { Search() = std::move(search); }
GpuLibrarySearch GetGpuLibrarySearch() { return Search(); }

namespace leaf {

// The size is ignored and *pointer is set to null, so a caller that checks only the pointer also
// sees that nothing was allocated.
DeviceStatus Malloc(void** pointer, size_t) {
  *pointer = nullptr;
  return NoDevice();
}
// Nothing was ever allocated, so there is nothing to release; the call still reports no device.
DeviceStatus Free(void*) { return NoDevice(); }
DeviceStatus MallocHost(void** pointer, size_t) {
  *pointer = nullptr;
  return NoDevice();
}
DeviceStatus FreeHost(void*) { return NoDevice(); }
DeviceStatus Memset(void*, int, size_t) { return NoDevice(); }
// Every copy kind refuses without reading or writing either buffer.
DeviceStatus Memcpy(void*, const void*, size_t, CopyKind) { return NoDevice(); }
DeviceStatus MemcpyAsync(void*, const void*, size_t, CopyKind, DeviceStream) { return NoDevice(); }
DeviceStatus Memcpy2D(void*, size_t, const void*, size_t, size_t, size_t, CopyKind) { return NoDevice(); }
DeviceStatus Memcpy2DAsync(void*, size_t, const void*, size_t, size_t, size_t, CopyKind, DeviceStream) {
  return NoDevice();
}
DeviceStatus CheckKernelImage() { return NoDevice(); }
// The stream handle is set to null before the failure is returned, as the pointers are in Malloc
// and MallocHost.
DeviceStatus StreamCreate(DeviceStream* stream) {
  *stream = nullptr;
  return NoDevice();
}
DeviceStatus StreamDestroy(DeviceStream) { return NoDevice(); }
DeviceStatus StreamSynchronize(DeviceStream) { return NoDevice(); }
DeviceStatus DeviceSynchronize() { return NoDevice(); }
// Unlike every other device call, this returns a value-initialized DeviceStatus rather than
// kNoDevice.
DeviceStatus GetLastError() { return DeviceStatus{}; }
// Only kNoDevice gets the build text; any other code, for example 2, reads "CUDA error 2".
std::string ErrorText(DeviceStatus status) {
  return status.code == kNoDevice ? kNoDeviceText : "CUDA error " + std::to_string(status.code);
}
// The count is set to 0 as well as the status being returned, so code that reads only the count
// sees no devices.
DeviceStatus GetDeviceCount(int* count) {
  *count = 0;
  return NoDevice();
}
DeviceStatus SetDevice(int) { return NoDevice(); }
DeviceStatus GetDevice(int*) { return NoDevice(); }
DeviceStatus GetDeviceProperties(DeviceProperties*, int) { return NoDevice(); }

// Names the build itself as the reason the GPU libraries cannot be used.
std::string GpuLibraryProblem() { return "This build has no GPU support (built without the CUDA toolkit)"; }
// Handles are set to null like device pointers, and every library call, including destroy and
// set-stream, answers not-initialized.
LibraryStatus BlasCreate(BlasHandle* handle) {
  *handle = nullptr;
  return NoLibrary();
}
LibraryStatus BlasDestroy(BlasHandle) { return NoLibrary(); }
LibraryStatus BlasSetStream(BlasHandle, DeviceStream) { return NoLibrary(); }
LibraryStatus SolverCreate(SolverHandle* handle) {
  *handle = nullptr;
  return NoLibrary();
}
LibraryStatus SolverDestroy(SolverHandle) { return NoLibrary(); }
LibraryStatus SolverSetStream(SolverHandle, DeviceStream) { return NoLibrary(); }
// The gesvdj info object is set to null too; its tolerance and sweep setters below refuse whatever
// value they are given.
LibraryStatus SolverCreateGesvdjInfo(GesvdjInfo* info) {
  *info = nullptr;
  return NoLibrary();
}
LibraryStatus SolverDestroyGesvdjInfo(GesvdjInfo) { return NoLibrary(); }
LibraryStatus SolverSetGesvdjTolerance(GesvdjInfo, double) { return NoLibrary(); }
LibraryStatus SolverSetGesvdjMaxSweeps(GesvdjInfo, int) { return NoLibrary(); }

// One body for each library call serves both precisions, and every parameter is unnamed because
// none is read.
template <class T>
LibraryStatus BlasGemm3m(BlasHandle, int, int, int, const CuComplex<T>*, const CuComplex<T>*, int, const CuComplex<T>*,
                         int, const CuComplex<T>*, CuComplex<T>*, int) {
  return NoLibrary();
}
template <class T>
LibraryStatus BlasGemmBatched(BlasHandle, int, int, int, const CuComplex<T>*, const void*, int, const void*, int,
                              const CuComplex<T>*, void*, int, int) {
  return NoLibrary();
}
template <class T>
LibraryStatus SolverGesvdjBufferSize(SolverHandle, int, int, int, const CuComplex<T>*, int, const T*,
                                     const CuComplex<T>*, int, const CuComplex<T>*, int, int*, GesvdjInfo) {
  return NoLibrary();
}
template <class T>
LibraryStatus SolverGesvdj(SolverHandle, int, int, int, CuComplex<T>*, int, T*, CuComplex<T>*, int, CuComplex<T>*, int,
                           CuComplex<T>*, int, int*, GesvdjInfo) {
  return NoLibrary();
}
template <class T>
LibraryStatus SolverGesvdBufferSize(SolverHandle, int, int, int*) {
  return NoLibrary();
}
template <class T>
LibraryStatus SolverGesvd(SolverHandle, int, int, CuComplex<T>*, int, T*, CuComplex<T>*, int, CuComplex<T>*, int,
                          CuComplex<T>*, int, int*) {
  return NoLibrary();
}

// This is expanded once with float and once with double, the two element types CuComplex takes in
// this file.
ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(float)
ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(double)

// Every launcher refuses: there is no device to run on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZENTRIX_REFUSING_LAUNCHER(launcher, kernel, bounds, params, args) \
  DeviceStatus launcher(KernelDim, KernelDim, ZENTRIX_UNWRAP params) { return NoDevice(); }
#define ZENTRIX_REFUSING_STREAM_LAUNCHER(launcher, kernel, bounds, params, args) \
  DeviceStatus launcher(DeviceStream, KernelDim, KernelDim, ZENTRIX_UNWRAP params) { return NoDevice(); }
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_REFUSING_LAUNCHER, float)
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_REFUSING_LAUNCHER, double)
ZENTRIX_STREAM_KERNELS(ZENTRIX_REFUSING_STREAM_LAUNCHER, float)
ZENTRIX_STREAM_KERNELS(ZENTRIX_REFUSING_STREAM_LAUNCHER, double)
#undef ZENTRIX_REFUSING_LAUNCHER
#undef ZENTRIX_REFUSING_STREAM_LAUNCHER

DeviceStatus LaunchSumMatrix(KernelDim, KernelDim, const CuComplex<float>*, CuComplex<float>*, std::uint64_t,
                             std::uint64_t) {
  // These overloads are written out per precision rather than generated by the launcher macros
  // above, and they refuse in the same way.
  return NoDevice();
}
DeviceStatus LaunchSumMatrix(KernelDim, KernelDim, const CuComplex<double>*, CuComplex<double>*, std::uint64_t,
                             std::uint64_t) {
  return NoDevice();
}
#pragma GCC diagnostic pop

}  // namespace leaf
}  // namespace zentrix
