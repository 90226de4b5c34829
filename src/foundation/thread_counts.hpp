#pragma once
#include <cstdint>

namespace zentrix {

// Thread counts derived from the hardware thread count hw. Computed in signed
// arithmetic and kept at least 1, so small or unknown machines still get a usable count.
struct ThreadCounts {
  uint64_t omp_threads;       // count A: OpenMP teams and site tensors
  uint64_t hardware_threads;  // count B
  uint64_t worker_threads;    // shot workers of a run
};

// The counts set when the module loads.
ThreadCounts LoadTimeThreadCounts(int64_t hw);
// Count A as recomputed when a provider is created.
uint64_t ProviderOmpThreads(int64_t hw);
// std::thread::hardware_concurrency as a signed count.
int64_t HardwareThreadCount();

}  // namespace zentrix
