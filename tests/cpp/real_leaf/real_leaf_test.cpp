// The real leaf where this machine has no device, no driver or no GPU
// libraries: the CPU paths never need them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>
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
  // Without a usable device the libraries are not even looked for.
  const std::string printed = GetCapturedStdout();
  int devices = 0;
  const bool deviceFound = leaf::GetDeviceCount(&devices).Ok() && devices > 0;
  EXPECT_EQ(printed, std::string(deviceFound ? "libcublas.so.13 not found\n" : "") +
                         "Could not find a compatible GPU. Switching to CPU mode\n");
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

// Libraries from pip's CUDA wheels are searched after the toolkit's folder and
// before the loader's own search.
TEST(RealLeaf, PipInstalledGpuLibrariesAreFound) {
  EXPECT_EQ(PipLibraryFolders("/env/site-packages"),
            (std::vector<std::string>{"/env/site-packages/nvidia/cu13/lib", "/env/site-packages/nvidia/cublas/lib",
                                      "/env/site-packages/nvidia/cusolver/lib"}));
  const GpuLibrarySearch saved = GetGpuLibrarySearch();
  ASSERT_GE(saved.folders.size(), 4u);
  EXPECT_TRUE(saved.loader_path);
  const std::filesystem::path own = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::vector<std::string> pip = PipLibraryFolders(own.string());
  EXPECT_EQ(std::vector<std::string>(saved.folders.begin() + 1, saved.folders.end()), pip);

  // A site-packages folder holding the two wheels' libraries (links to the toolkit's).
  const std::filesystem::path toolkit = saved.folders.front();
  if (!std::filesystem::exists(toolkit / "libcublas.so.13")) GTEST_SKIP() << "no toolkit libraries to stand for pip's";
  const std::filesystem::path site = std::filesystem::temp_directory_path() / ("zentrix-pip-" + std::to_string(getpid()));
  for (const auto& [package, file] : {std::pair<std::string, std::string>{"cublas", "libcublas.so.13"},
                                      {"cusolver", "libcusolver.so.12"}}) {
    std::filesystem::create_directories(site / "nvidia" / package / "lib");
    std::filesystem::create_symlink(toolkit / file, site / "nvidia" / package / "lib" / file);
  }
  std::vector<std::string> folders{"/nonexistent/zentrix-gpu-libraries"};
  for (const std::string& folder : PipLibraryFolders(site.string())) folders.push_back(folder);
  SetGpuLibrarySearch(GpuLibrarySearch{folders, false});
  EXPECT_EQ(leaf::GpuLibraryProblem(), "");
  SetGpuLibrarySearch(saved);
  std::filesystem::remove_all(site);
}

}  // namespace
}  // namespace zentrix
