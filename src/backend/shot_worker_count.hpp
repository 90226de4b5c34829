#pragma once
#include <cstdint>
#include <vector>

#include "foundation/run_settings.hpp"

namespace zentrix {

// The most shot workers a run may use.
constexpr uint64_t kMostShotWorkers = 24;

// What decides how many shot workers a run gets.
struct ShotWorkerBudget {
  uint64_t hardware_threads = 0;  // std::thread::hardware_concurrency; 0 when unknown
  uint64_t available_bytes = 0;   // free main memory, or the GPU's memory
  uint64_t engine_bytes = 0;      // the job's engine after the first shot; 0 puts no bound
  uint64_t worker_threads = 0;    // the run's worker-thread setting
  uint64_t shots = 0;             // all shots of the run, the first included
};

// At least 1 and at most each of: the cores less two (1 to 3 cores stay),
// available memory over three engine-sized states, the worker-thread setting
// capped at kMostShotWorkers, and one worker per started hundred of the shots
// after the first.
uint64_t ShotWorkerCount(const ShotWorkerBudget& budget);

// QASM shot workers of an OpenQASM program run of `shots` shots with the
// max_threads option on a machine of hw hardware threads (0: unknown); 0 when
// every shot stays on the calling thread (100 shots or fewer, or no parallel
// shots). Otherwise one worker per started hundred of the shots after the
// first, bounded by the worker-thread setting and by hw less two (all of hw
// up to 3).
uint64_t QasmShotWorkerCount(uint64_t shots, int64_t maxThreads, int64_t hw);

// Shots first .. first + count - 1 of one worker.
struct ShotRange {
  uint64_t first = 0;
  uint64_t count = 0;
};

// Shots 1 .. shots - 1 split into `workers` consecutive ascending ranges, the
// first (shots - 1) mod workers ranges one shot longer.
std::vector<ShotRange> SplitShots(uint64_t shots, uint64_t workers);

// Bytes the workers may use: free main memory for the CPU backends (2 MiB when
// it cannot be read), the selected GPU's memory for the others.
uint64_t AvailableMemoryBytes(const RunSettings& settings);

}  // namespace zentrix
