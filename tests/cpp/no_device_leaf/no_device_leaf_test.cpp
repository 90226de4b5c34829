// The leaf of a build without the CUDA toolkit: there is no device, the GPU
// backends fall back saying why, and CPU runs are untouched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/backend_v2.hpp"
#include "backend/bell_counts_on_cpu.hpp"
#include "backend/zentrix_provider.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/kernel_launch.hpp"
#include "foundation/run_settings.hpp"
#include "telemetry/telemetry.hpp"

namespace zentrix {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

constexpr const char* kReason = "This build has no GPU support (built without the CUDA toolkit)";

TEST(NoDeviceLeaf, EverySeamCallReportsNoDevice) {
  int count = 7;
  EXPECT_FALSE(leaf::GetDeviceCount(&count).Ok());
  EXPECT_EQ(count, 0);
  void* pointer = &count;
  EXPECT_FALSE(leaf::Malloc(&pointer, 64).Ok());
  EXPECT_EQ(pointer, nullptr);
  EXPECT_NE(leaf::ErrorText(leaf::SetDevice(0)).find("built without the CUDA toolkit"), std::string::npos);
  EXPECT_EQ(leaf::GpuLibraryProblem(), kReason);
  BlasHandle blas = nullptr;
  EXPECT_FALSE(leaf::BlasCreate(&blas).Ok());
  EXPECT_FALSE(leaf::LaunchSumMatrix(KernelDim{1, 1, 1}, KernelDim{256, 1, 1}, static_cast<const CuComplex<double>*>(nullptr),
                                     nullptr, 1, 1)
                   .Ok());
}

TEST(NoDeviceLeaf, GpuBackendsFallBackAndCpuRunsWork) {
  const RunSettings saved = ProcessRunSettings().Snapshot();
  ZentrixProvider provider(std::make_shared<Telemetry>(std::string()));
  for (const char* name : {"maple_zentrix", "birch_zentrix"}) {
    CaptureStdout();
    CaptureStderr();
    const auto backend = provider.GetBackend(BackendRequest{name, std::nullopt, std::nullopt});
    // The device is looked for first: the reason is that no device can be had in this build.
    EXPECT_NE(GetCapturedStderr().find("built without the CUDA toolkit"), std::string::npos);
    EXPECT_EQ(GetCapturedStdout(), "Could not find a compatible GPU. Switching to CPU mode\n");
    EXPECT_EQ(backend->name, "cedar_zentrix");
  }

  ExpectBellRunOnCpu(200);
  ProcessRunSettings().Update([&](RunSettings& s) { s = saved; });
}

}  // namespace
}  // namespace zentrix
