// The real leaf where this machine has no device, no driver or no GPU
// libraries: the CPU paths never need them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/backend_v2.hpp"
#include "backend/bell_counts_on_cpu.hpp"
#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend/zentrix_provider.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/cuda_runtime_info.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/gpu_library_search.hpp"
#include "foundation/run_settings.hpp"
#include "telemetry/telemetry.hpp"

namespace zentrix {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

bool DriverPresent() {
  int count = 0;
  return leaf::GetDeviceCount(&count).Ok();
}

// The libraries are searched for where nothing exists: GPU backends fall back
// naming what is missing, and CPU runs go on.
TEST(RealLeaf, MissingGpuLibrariesLeaveTheCpuPathsWorking) {
  const GpuLibrarySearch saved = GetGpuLibrarySearch();
  SetGpuLibrarySearch(GpuLibrarySearch{{"/nonexistent/zentrix-gpu-libraries"}, false});
  const std::string problem = leaf::GpuLibraryProblem();
  if (problem.empty()) {
    SetGpuLibrarySearch(saved);
    GTEST_SKIP() << "the GPU libraries were already open in this process";
  }
  EXPECT_EQ(problem, "libcublas.so.13 not found");
  BlasHandle blas = nullptr;
  EXPECT_EQ(leaf::BlasCreate(&blas).code, 1);

  const RunSettings saved_settings = ProcessRunSettings().Snapshot();
  ZentrixProvider provider(std::make_shared<Telemetry>(std::string()));
  CaptureStdout();
  const auto backend = provider.GetBackend(BackendRequest{"maple_zentrix", std::nullopt, std::nullopt});
  EXPECT_EQ(GetCapturedStdout(), "libcublas.so.13 not found\nCould not find a compatible GPU. Switching to CPU mode\n");
  EXPECT_EQ(backend->name, "cedar_zentrix");

  ExpectBellRunOnCpu(200);

  ProcessRunSettings().Update([&](RunSettings& s) { s = saved_settings; });
  SetGpuLibrarySearch(saved);
}

TEST(RealLeaf, WithoutADriverTheContextCannotStart) {
  if (DriverPresent()) GTEST_SKIP() << "a CUDA driver is present";
  EXPECT_GT(CudaRuntimeVersion(), 0);
  try {
    CuContext<float> context;
    ADD_FAILURE() << "a context was made without a driver";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not allocate memory for device information.");
  }
  // cuBLAS cannot start either (cuSOLVER, which says the same, keeps memory it
  // allocated for a handle it never made, so it is not asked here).
  BlasHandle blas = nullptr;
  if (leaf::GpuLibraryProblem().empty()) {
    EXPECT_EQ(leaf::BlasCreate(&blas).code, 1);
  }
}

}  // namespace
}  // namespace zentrix
