/*
 * Decides how many threads share a run's shots and which shots each takes. Both counts are bounded
 * by cores, by the thread setting and by one worker per started hundred shots after the first;
 * ShotWorkerCount is also bounded by the memory that AvailableMemoryBytes reports. SplitShots then
 * hands shots 1 onward to the workers.
 */
#include "backend/shot_worker_count.hpp"

#include <sys/sysinfo.h>

#include <algorithm>
#include <limits>

#include "backend/run_request.hpp"
#include "cuda/cuda_device.hpp"

namespace zentrix {

uint64_t QasmShotWorkerCount(uint64_t shots, int64_t maxThreads, int64_t hw) {
  constexpr uint64_t kSequentialShots = 100;
  const RunThreads threads = RunThreadsFor(maxThreads, hw);
  if (shots <= kSequentialShots || !threads.parallel_shots || threads.worker_threads <= 1) return 0;
  // hw 8 leaves 6 cores, hw 3 keeps all 3, and an unknown hw counts as 1.
  const int64_t cores = hw <= 0 ? 1 : (hw <= 3 ? hw : hw - 2);
  // This is the ceiling of (shots - 1) / 100: 101 shots give 1 worker, and 202 shots give 3.
  const uint64_t perHundred = (shots + 98) / 100;
  return std::max<uint64_t>(1, std::min({perHundred, threads.worker_threads, static_cast<uint64_t>(cores)}));
}

uint64_t ShotWorkerCount(const ShotWorkerBudget& budget) {
  uint64_t cores = budget.hardware_threads == 0 ? 1 : budget.hardware_threads;
  if (cores >= 4) cores -= 2;
  // available / (3 * engine), without overflowing the product.
  const uint64_t memoryLimit = budget.engine_bytes == 0 ? std::numeric_limits<uint64_t>::max()
                                                        : budget.available_bytes / 3 / budget.engine_bytes;
  const uint64_t threadSetting = std::min(budget.worker_threads, kMostShotWorkers);
  const uint64_t hundreds = (budget.shots + 98) / 100;
  return std::max<uint64_t>(1, std::min({cores, memoryLimit, threadSetting, hundreds}));
}

std::vector<ShotRange> SplitShots(uint64_t shots, uint64_t workers) {
  std::vector<ShotRange> ranges;
  if (workers == 0 || shots < 2) return ranges;
  // With 10 shots and 4 workers, remaining is 9, per is 2 and extra is 1, so the ranges are {1,3},
  // {4,2}, {6,2} and {8,2}. A worker beyond the remaining shots gets a range of count 0.
  const uint64_t remaining = shots - 1;
  const uint64_t per = remaining / workers;
  const uint64_t extra = remaining % workers;
  uint64_t next = 1;
  for (uint64_t k = 0; k < workers; ++k) {
    const uint64_t count = per + (k < extra ? 1 : 0);
    ranges.push_back({next, count});
    next += count;
  }
  return ranges;
}

uint64_t AvailableMemoryBytes(const RunSettings& settings) {
  if (settings.backend_name == "cedar_zentrix" || settings.backend_name == "maple_zentrix") {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 2'097'152;
    // freeram counts units of mem_unit bytes.
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  }
  // The device reports megabytes; each one is scaled to 1 MiB.
  return static_cast<uint64_t>(GetCudaDeviceMemoryMB(static_cast<int>(settings.gpu_device))) * 1'048'576;
}

}  // namespace zentrix
