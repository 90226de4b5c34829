#pragma once
// Controls of the host stand-in for the device seam (test programs only).
// Device memory is host memory kept in a registry behind addresses the host
// cannot dereference; work queued on a stream waits for a synchronisation
// point; every call can be made to fail.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "cuda/device_leaf.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::host_leaf {

enum class Call {
  Malloc,
  Free,
  MallocHost,
  FreeHost,
  Memset,
  Memcpy,
  MemcpyAsync,
  Memcpy2D,
  Memcpy2DAsync,
  StreamCreate,
  StreamDestroy,
  StreamSynchronize,
  DeviceSynchronize,
  GetDeviceCount,
  SetDevice,
  GetDevice,
  GetDeviceProperties,
  BlasCreate,
  BlasDestroy,
  BlasSetStream,
  SolverCreate,
  SolverDestroy,
  SolverSetStream,
  Launch,
  BlasGemm3m,
  BlasGemmBatched,
  SolverCreateGesvdjInfo,
  SolverDestroyGesvdjInfo,
  SolverSetGesvdjTolerance,
  SolverSetGesvdjMaxSweeps,
  SolverGesvdjBufferSize,
  SolverGesvdj,
  SolverGesvdBufferSize,
  SolverGesvd,
  GpuLibraryProblem,  // each attempt to open cuBLAS and cuSOLVER
  CheckKernelImage,
  kCount
};

// Error numbers the stand-in gives, as the runtime numbers them.
inline constexpr int kErrorInvalidValue = 1;
inline constexpr int kErrorMemoryAllocation = 2;
inline constexpr int kErrorInvalidConfiguration = 9;
inline constexpr int kErrorInsufficientDriver = 35;
inline constexpr int kErrorInvalidDevice = 101;
inline constexpr int kErrorNoKernelImage = 209;
inline constexpr int kErrorInvalidResourceHandle = 400;
inline constexpr int kErrorIllegalAddress = 700;
inline constexpr int kErrorLaunchOutOfResources = 701;

struct HostDevice {
  std::string name;
  int major = 7;
  int minor = 5;
  size_t memory_bytes = size_t(1) << 30;
};

// One device of 1 GiB, compute capability 7.5.
std::vector<HostDevice> DefaultDevices();
// Replaces the devices; the calling thread's current device becomes 0.
void ConfigureDevices(std::vector<HostDevice> devices);

// The compute capabilities (10 major + minor) the stand-in's build holds
// machine code for, and the one it holds PTX for (0: none). A device runs
// machine code of its own major version and a minor at most its own, and PTX
// of its capability or older. Default: 75, 80 and 90, PTX 90.
void SetBuiltArchitectures(std::vector<int> machineCode, int ptx);

// The nth call of the kind from now on (1: the next one) fails with the code;
// ErrorText gives the text for that code from then on when one is given.
void FailCall(Call kind, size_t nth, int code, const std::string& text = "");
// What GpuLibraryProblem reports ("" while the libraries are present); the
// handle calls then fail with status 1, as the libraries do when they cannot start.
void SetGpuLibraryProblem(const std::string& problem);
void ClearInjections();

// The status word that the next decompositions write (0 once this is cleared).
void SetSolverStatusWord(int value);

// What the last Jacobi decomposition was given, and on which device it ran.
struct GesvdjRecord {
  double tolerance = 0;  // 0 and 0: the library's defaults, never set
  int max_sweeps = 0;
  int econ = 0;
  int device = -1;
};
GesvdjRecord LastGesvdj();
// The device of the last QR-based decomposition (-1 before the first).
int LastGesvdDevice();

// Calls of each kind made so far (failed ones included).
size_t CallCount(Call kind);

struct Live {
  size_t device_blocks = 0;
  size_t pinned_blocks = 0;
  size_t device_bytes = 0;
  size_t streams = 0;  // live streams, and destroyed ones whose work is still queued
  size_t queued_work = 0;
  size_t blas_handles = 0;
  size_t solver_handles = 0;
  size_t gesvdj_infos = 0;
  bool operator==(const Live&) const = default;
};
Live LiveNow();
std::string Describe(const Live& live);

// Faults seen since the last call: double frees, use after free, copies or
// launches outside live blocks, host addresses read from pointer arrays.
std::vector<std::string> TakeFaults();
// Drops every block, stream, handle and queued work (after a test that leaks on purpose).
void ResetRegistry();

// A memory fault in device work is sticky, as on a device: every later
// allocation, copy, launch and wait on that device fails with it. This clears
// it, as a device reset would, keeping the blocks for the test's own clean-up.
void ClearStickyError();

// The threads of a block run in an order shuffled from this seed, drawn anew
// for every block and phase, so that work relying on thread order fails.
void SetThreadOrderSeed(unsigned int seed);
// The order of the next block's threads (slots x + size.x (y + size.y z)).
std::vector<size_t> NextThreadOrder(KernelDim block);

// Thrown inside a launch body when it touches memory it may not; the launch
// then reports an illegal address at the next synchronisation.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The host launcher: refuses a stream of another device, checks that every
// pointer argument lies in a live device block, counts the launch and runs the
// body now (default stream) or when its stream reaches a synchronisation point.
DeviceStatus Launch(DeviceStream stream, std::initializer_list<const void*> devicePointers,
                    std::function<void()> body);
// A kernel launch over a grid: refuses, with the runtime's error, the
// configurations the device refuses (a dimension of 0, more than 1024 threads
// in a block, a block above (1024, 1024, 64), a grid above (2^31 - 1, 65535,
// 65535), more threads in a block than the kernel was compiled for), then
// launches as above; null pointers are not checked.
DeviceStatus LaunchGrid(DeviceStream stream, KernelDim grid, KernelDim block,
                        const std::vector<const void*>& devicePointers, std::function<void()> body,
                        unsigned int maxThreadsPerBlock = 1024);
// The host storage behind bytes of a live device block; a Fault otherwise.
void* HostAddress(const void* deviceAddress, size_t bytes);

}  // namespace zentrix::host_leaf
