// Device selection as this machine allows it: the expectations follow what the
// CUDA runtime itself reports (no driver, no device, or real devices).
#include "cuda/cuda_device.hpp"

#include <cuda_runtime_api.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "cuda/cuda_logged_memory.hpp"

namespace zentrix {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// The runtime's own answer to how many devices exist, kept with its status so each test can pick
// the branch this machine supports.
struct DeviceCount {
  cudaError_t status;
  int count;
};

DeviceCount QueryDeviceCount() {
  int count = 0;
  const cudaError_t status = cudaGetDeviceCount(&count);
  return {status, count};
}

struct Selection {
  int result;
  std::string printed;
};

// True for text such as 8.6: a dot with a nonempty run of digits on each side, so 8. or .6 fails.
bool IsMajorDotMinor(const std::string& text) {
  const auto dot = text.find('.');
  auto digits = [](const std::string& part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
  };
  return dot != std::string::npos && digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

// The size check first makes sure head and tail fit without overlapping; rfind at position 0 then
// tests the prefix and compare tests the suffix.
bool StartsAndEndsWith(const std::string& text, const std::string& head, const std::string& tail) {
  return text.size() >= head.size() + tail.size() && text.rfind(head, 0) == 0 &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The leaf's text of a runtime error: the runtime's own, but where no NVIDIA driver is
// installed at all (its library does not load), one that names the missing driver.
std::string LeafText(cudaError_t error) {
  // Probes for the driver library by loading it and closing it at once; only whether the handle
  // was null is used afterwards.
  void* driver = dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (driver != nullptr) dlclose(driver);
  // Only an insufficient-driver error with no loadable driver library gets the leaf's own message;
  // every other error uses the runtime's text.
  if (error == cudaErrorInsufficientDriver && driver == nullptr) {
    return "no NVIDIA driver is installed (libcuda.so.1 cannot be loaded): the GPU backends need an NVIDIA "
           "driver for CUDA 13 (Linux driver 580 or newer)";
  }
  return cudaGetErrorString(error);
}

// Captures standard error around one selection so the test can compare the exact printed lines
// along with the returned code.
Selection Select(int id) {
  CaptureStderr();
  const int result = SelectCudaDevice(id);
  return {result, GetCapturedStderr()};
}

// The expected codes and messages depend on the runtime's device count, so one of three branches
// runs: the count query failing, zero devices, or at least one device.
TEST(CudaDevice, SelectionReportsWhyItFails) {
  const DeviceCount devices = QueryDeviceCount();
  if (devices.status != cudaSuccess) {
    // No usable driver: every id fails at the count.
    const std::string cause = LeafText(devices.status);
    const std::string reason = "Unable to get the count of cuda devices: " + cause + "\n";
    for (int id : {-1, 0, 1, 7}) {
      const Selection selection = Select(id);
      EXPECT_EQ(selection.result, -1) << id;
      EXPECT_EQ(selection.printed, reason) << id;
    }
    CaptureStderr();
    EXPECT_EQ(InitializeCuda(), -1);
    EXPECT_EQ(GetCapturedStderr(), "CUDA initialization failed: " + cause + "\n");
  } else if (devices.count == 0) {
    const Selection any_id = Select(0);
    EXPECT_EQ(any_id.result, -3);
    EXPECT_EQ(any_id.printed, "No CUDA devices found.\nRequested GPU id is not found.\n");
    const Selection negative = Select(-1);
    EXPECT_EQ(negative.result, -1);
    // With no devices a negative id falls back to device 0, whose selection then fails with a
    // runtime message, so only the fixed prefix is compared.
    EXPECT_EQ(negative.printed.rfind("No CUDA devices found.\nUnable to select CUDA device 0 : ", 0), 0u)
        << negative.printed;
    EXPECT_EQ(InitializeCuda(), 0);
  } else {
    // -1 picks device 0, ids below the count select themselves, and the first id past the end
    // gives -3.
    EXPECT_EQ(Select(-1).result, 0);
    EXPECT_EQ(Select(devices.count - 1).result, devices.count - 1);
    const Selection missing = Select(devices.count);
    EXPECT_EQ(missing.result, -3);
    EXPECT_EQ(missing.printed, "Requested GPU id is not found.\n");
    EXPECT_EQ(InitializeCuda(), devices.count);
  }
}

TEST(CudaDevice, PropertiesOfEveryDeviceAndOfAMissingOne) {
  const DeviceCount devices = QueryDeviceCount();
  // A failed count query counts as zero devices, so the loop is skipped and only the
  // missing-device checks run.
  const int count = devices.status == cudaSuccess ? devices.count : 0;
  for (int device = 0; device < count; ++device) {
    cudaDeviceProp properties{};
    ASSERT_EQ(cudaGetDeviceProperties(&properties, device), cudaSuccess);
    EXPECT_EQ(GetCudaDeviceName(device), properties.name);
    EXPECT_TRUE(IsMajorDotMinor(GetCudaComputeCapability(device)));
    // Memory is reported in whole MiB, the byte total being truncated by integer division.
    EXPECT_EQ(GetCudaDeviceMemoryMB(device), properties.totalGlobalMem / (1024 * 1024));
  }

  // count + 3 lies past every device, so each of the three property getters fails and prints the
  // same reason once.
  const int missing = count + 3;
  cudaDeviceProp unused{};
  const std::string reason = "Unable to get Device Properties: " +
                             LeafText(cudaGetDeviceProperties(&unused, missing)) +
                             "\n";
  CaptureStderr();
  EXPECT_EQ(GetCudaDeviceName(missing), "");
  EXPECT_EQ(GetCudaComputeCapability(missing), "");
  EXPECT_EQ(GetCudaDeviceMemoryMB(missing), 0u);
  EXPECT_EQ(GetCapturedStderr(), reason + reason + reason);
}

TEST(CudaDevice, LoggedAllocationWritesOneLinePerCall) {
  void* pointer = nullptr;
  CaptureStdout();
  const auto allocated = static_cast<cudaError_t>(CudaMallocLogged(&pointer, 256, "site", 12).code);
  const std::string allocation_line = GetCapturedStdout();
  if (allocated != cudaSuccess) {
    EXPECT_EQ(allocation_line, "[CUDA_ERROR] site:12 - cudaMalloc failed: " +
                                   LeafText(allocated) +
                                   " for 256 bytes.\n\n");
    // Clears the pointer so the free below runs on null after a failed allocation.
    pointer = nullptr;
  } else {
    // A successful allocation prints a line that begins with the pointer text and ends with the
    // byte count and call site.
    EXPECT_TRUE(StartsAndEndsWith(allocation_line, "'The 0x", " [CUDA_ALLOC] bytes: 256 site: 12\n\n"))
        << allocation_line;
  }

  CaptureStdout();
  const auto freed = static_cast<cudaError_t>(CudaFreeLogged(pointer, "site", 13).code);
  const std::string free_line = GetCapturedStdout();
  if (freed != cudaSuccess) {
    EXPECT_EQ(free_line.rfind("[CUDA_ERROR] site:13 - cudaFree failed: " +
                                  LeafText(freed) + " for pointer: ",
                              0),
              0u)
        << free_line;
  } else {
    EXPECT_TRUE(StartsAndEndsWith(free_line, "'The ", " [CUDA_FREE]  site: 13\n")) << free_line;
  }
}

}  // namespace
}  // namespace zentrix
