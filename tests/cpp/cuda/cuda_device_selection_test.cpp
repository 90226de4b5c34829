// Device selection and properties on configured stand-in devices, and the
// GPU backends' fall-back when the GPU libraries are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/backend_v2.hpp"
#include "backend/zentrix_provider.hpp"
#include "cuda/cuda_device.hpp"
#include "cuda/cuda_logged_memory.hpp"
#include "foundation/run_settings.hpp"
#include "host_leaf.hpp"
#include "telemetry/telemetry.hpp"

namespace zentrix {
namespace {

using host_leaf::Call;
using host_leaf::ConfigureDevices;
using host_leaf::HostDevice;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Pairs SelectCudaDevice's return code with everything it wrote to stderr, so each case can check
// both at once.
struct Selection {
  int result;
  std::string printed;
};

// Stderr is captured only around this one call, so messages from the surrounding checks are not
// mixed into the result.
Selection Select(int id) {
  CaptureStderr();
  const int result = SelectCudaDevice(id);
  return {result, GetCapturedStderr()};
}

// Starts at -1 so that a failing GetDevice returns an id that no configured device has, while the
// EXPECT records the failure.
int CurrentDevice() {
  int device = -1;
  EXPECT_TRUE(leaf::GetDevice(&device).Ok());
  return device;
}

// Device 1 is made current first, so choosing device 0 for id -1 shows up as a change. A valid id
// selects without printing anything. Id 2 is past the two devices: it returns -3, prints the
// not-found line and leaves device 1 current. InitializeCuda returns the device count, here 2.
TEST(CudaDeviceSelection, TwoDevices) {
  ConfigureDevices({HostDevice{"First", 8, 6, size_t(8589934592)}, HostDevice{"Second", 12, 0, size_t(3) << 30}});
  ASSERT_TRUE(leaf::SetDevice(1).Ok());
  EXPECT_EQ(Select(-1).result, 0);
  EXPECT_EQ(CurrentDevice(), 0);
  const Selection second = Select(1);
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.printed, "");
  EXPECT_EQ(CurrentDevice(), 1);
  const Selection missing = Select(2);
  EXPECT_EQ(missing.result, -3);
  EXPECT_EQ(missing.printed, "Requested GPU id is not found.\n");
  EXPECT_EQ(CurrentDevice(), 1);
  EXPECT_EQ(InitializeCuda(), 2);

  // Memory is reported in MB: 8589934592 / 1048576 = 8192 and (3 << 30) / 1048576 = 3072.
  // Capability is "major.minor": 8 and 6 give "8.6", and 12 and 0 give "12.0".
  EXPECT_EQ(GetCudaDeviceMemoryMB(0), 8192u);
  EXPECT_EQ(GetCudaDeviceMemoryMB(1), 3072u);
  EXPECT_EQ(GetCudaDeviceName(0), "First");
  EXPECT_EQ(GetCudaComputeCapability(0), "8.6");
  EXPECT_EQ(GetCudaComputeCapability(1), "12.0");
  // Id 5 is past both devices. Each of the three queries returns its empty value ("", "", 0) and
  // prints the same properties error once, so the reason appears three times.
  CaptureStderr();
  EXPECT_EQ(GetCudaDeviceName(5), "");
  EXPECT_EQ(GetCudaComputeCapability(5), "");
  EXPECT_EQ(GetCudaDeviceMemoryMB(5), 0u);
  const std::string reason = "Unable to get Device Properties: invalid device ordinal\n";
  EXPECT_EQ(GetCapturedStderr(), reason + reason + reason);
}

// With no devices, Select(0) prints the empty-device line and then the not-found line, and returns
// -3. Select(-1) instead tries device 0, gets -1 and prints the leaf's invalid-ordinal text.
// InitializeCuda then returns a count of 0.
TEST(CudaDeviceSelection, NoDeviceAndNoDriver) {
  ConfigureDevices({});
  const Selection any = Select(0);
  EXPECT_EQ(any.result, -3);
  EXPECT_EQ(any.printed, "No CUDA devices found.\nRequested GPU id is not found.\n");
  const Selection negative = Select(-1);
  EXPECT_EQ(negative.result, -1);
  EXPECT_EQ(negative.printed, "No CUDA devices found.\nUnable to select CUDA device 0 : invalid device ordinal\n");
  EXPECT_EQ(InitializeCuda(), 0);

  const std::string driver = "CUDA driver version is insufficient for CUDA runtime version";
  // The injection fails only one GetDeviceCount call, so it is set again before InitializeCuda.
  // When the count fails, the requested id no longer matters and the result is -1.
  host_leaf::FailCall(Call::GetDeviceCount, 1, host_leaf::kErrorInsufficientDriver);
  const Selection without_driver = Select(1);
  EXPECT_EQ(without_driver.result, -1);
  EXPECT_EQ(without_driver.printed, "Unable to get the count of cuda devices: " + driver + "\n");
  host_leaf::FailCall(Call::GetDeviceCount, 1, host_leaf::kErrorInsufficientDriver);
  CaptureStderr();
  EXPECT_EQ(InitializeCuda(), -1);
  EXPECT_EQ(GetCapturedStderr(), "CUDA initialization failed: " + driver + "\n");
}

// An allocation logs a line that starts with the quoted pointer address, followed by the tag, the
// byte count and the site's number. A free logs its own tag with the site. Only these fragments
// are checked, because the address changes from run to run.
TEST(CudaDeviceSelection, LoggedAllocationLines) {
  void* pointer = nullptr;
  CaptureStdout();
  ASSERT_TRUE(CudaMallocLogged(&pointer, 256, "site", 12).Ok());
  const std::string allocated = GetCapturedStdout();
  EXPECT_EQ(allocated.rfind("'The 0x", 0), 0u) << allocated;
  EXPECT_NE(allocated.find(" [CUDA_ALLOC] bytes: 256 site: 12\n\n"), std::string::npos) << allocated;
  CaptureStdout();
  ASSERT_TRUE(CudaFreeLogged(pointer, "site", 13).Ok());
  const std::string freed = GetCapturedStdout();
  EXPECT_NE(freed.find(" [CUDA_FREE]  site: 13\n"), std::string::npos) << freed;

  // A failed cudaMalloc logs one error line with site:number, the leaf's error text and the
  // requested size. The failing code is passed back to the caller.
  host_leaf::FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation);
  CaptureStdout();
  EXPECT_EQ(CudaMallocLogged(&pointer, 64, "big", 3).code, host_leaf::kErrorMemoryAllocation);
  EXPECT_EQ(GetCapturedStdout(), "[CUDA_ERROR] big:3 - cudaMalloc failed: out of memory for 64 bytes.\n\n");
  host_leaf::FailCall(Call::Free, 1, host_leaf::kErrorInvalidValue);
  CaptureStdout();
  EXPECT_EQ(CudaFreeLogged(nullptr, "gone", 4).code, host_leaf::kErrorInvalidValue);
  // The free error line ends with the pointer, so only its prefix is compared.
  EXPECT_EQ(GetCapturedStdout().rfind("[CUDA_ERROR] gone:4 - cudaFree failed: invalid argument for pointer: ", 0), 0u);
}

// Each case sets the devices and the compiled architectures: the machine-code list plus one PTX
// version, where 0 is used for the case without PTX. Capability 8.6 runs on machine code 80 (same
// major, older minor). 12.0 is newer than every build and runs only through PTX 90. 8.6 with {75,
// 90} and no PTX cannot run. An unusable device gives the cedar_zentrix backend, a CPU-mode line
// on stdout and a warning on stderr that contains the reason.
TEST(CudaDeviceSelection, GpuBackendsTakeOnlyADeviceTheBuildCanRunAndOpenTheLibrariesAfter) {
  // GetBackend writes the process run settings (the next test reads gpu_device and gpu_device_name
  // from them), so they are saved here and restored at the end.
  const RunSettings saved = ProcessRunSettings().Snapshot();
  ZentrixProvider provider(std::make_shared<Telemetry>(std::string()));
  struct Case {
    const char* name;
    std::vector<HostDevice> devices;
    std::vector<int> machine_code;
    int ptx;
    bool usable;
    const char* reason;  // part of the warning when the backend falls back
  };
  const Case cases[] = {
      {"no device", {}, {75, 80, 90}, 90, false, "No CUDA devices found."},
      {"older than every build", {HostDevice{"Volta", 7, 0}}, {75, 80, 90}, 90, false,
       "CUDA device 0 (compute capability 7.0) cannot run this build's kernels: no kernel image"},
      {"machine code of an older minor", {HostDevice{"Ampere", 8, 6}}, {75, 80, 90}, 90, true, ""},
      {"newer than every build: PTX", {HostDevice{"Blackwell", 12, 0}}, {75, 80, 90}, 90, true, ""},
      {"newer major without PTX", {HostDevice{"Ampere", 8, 6}}, {75, 90}, 0, false, "compute capability 8.6"},
  };
  for (const Case& c : cases) {
    ConfigureDevices(c.devices);
    host_leaf::SetBuiltArchitectures(c.machine_code, c.ptx);
    // The count before the request is subtracted afterwards to see whether this request opened the
    // GPU libraries.
    const size_t opened = host_leaf::CallCount(Call::GpuLibraryProblem);
    CaptureStdout();
    CaptureStderr();
    const auto backend = provider.GetBackend(BackendRequest{"birch_zentrix", std::nullopt, std::nullopt});
    const std::string printed = GetCapturedStdout();
    const std::string warned = GetCapturedStderr();
    EXPECT_EQ(backend->name, c.usable ? "birch_zentrix" : "cedar_zentrix") << c.name;
    // The libraries are opened only for a usable device.
    EXPECT_EQ(host_leaf::CallCount(Call::GpuLibraryProblem) - opened, c.usable ? 1u : 0u) << c.name;
    if (c.usable) {
      EXPECT_EQ(printed, "") << c.name;
      EXPECT_EQ(warned, "") << c.name;
    } else {
      EXPECT_EQ(printed, "Could not find a compatible GPU. Switching to CPU mode\n") << c.name;
      EXPECT_NE(warned.find("Could not find a compatible GPU ("), std::string::npos) << c.name << ": " << warned;
      EXPECT_NE(warned.find(c.reason), std::string::npos) << c.name << ": " << warned;
    }
  }
  // Clears the injections and restores the default devices, so later tests do not inherit the last
  // case's setup.
  host_leaf::ClearInjections();
  ConfigureDevices(host_leaf::DefaultDevices());
  ProcessRunSettings().Update([&](RunSettings& settings) { settings = saved; });
}

// A library problem makes the backend print the problem text before the CPU-mode line, fall back
// to cedar_zentrix and set gpu_device to -1. Once the problem text is reset, the same provider
// returns the GPU backend, so a fallback is not kept between requests.
TEST(CudaDeviceSelection, GpuBackendsFallBackWhenTheGpuLibrariesAreMissing) {
  const RunSettings saved = ProcessRunSettings().Snapshot();
  host_leaf::SetGpuLibraryProblem("libcublas.so.13 not found");
  ZentrixProvider provider(std::make_shared<Telemetry>(std::string()));
  CaptureStdout();
  const auto backend = provider.GetBackend(BackendRequest{"maple_zentrix", std::nullopt, std::nullopt});
  EXPECT_EQ(GetCapturedStdout(), "libcublas.so.13 not found\nCould not find a compatible GPU. Switching to CPU mode\n");
  EXPECT_EQ(backend->name, "cedar_zentrix");
  EXPECT_EQ(ProcessRunSettings().Snapshot().gpu_device, -1);

  host_leaf::SetGpuLibraryProblem("");
  CaptureStdout();
  const auto gpu = provider.GetBackend(BackendRequest{"maple_zentrix", std::nullopt, std::nullopt});
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(gpu->name, "maple_zentrix");
  EXPECT_EQ(ProcessRunSettings().Snapshot().gpu_device_name, "Host stand-in");
  ProcessRunSettings().Update([&](RunSettings& settings) { settings = saved; });
}

}  // namespace
}  // namespace zentrix
