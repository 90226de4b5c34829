#pragma once
#include <cstdint>
#include <string>

#include "foundation/run_settings.hpp"

namespace zentrix {

// The run settings a CPU engine reads, copied from the snapshot it is made
// with, so that later changes to the process-wide settings never reach a
// running engine.
struct EngineSettings {
  std::string backend_name;
  // Run option "defaults": every decomposition is the Jacobi-or-gesvd one (no divide and conquer).
  bool jacobi_always = true;
  bool guide_enabled = false;
  bool quiet = true;
  bool synchronous = true;
  uint64_t threadCountA = 1;  // worker thread count of the run NOLINT(readability-identifier-naming)
  uint64_t threadCountB = 1;  // hardware thread count NOLINT(readability-identifier-naming)
  int64_t gpu_device = -1;    // the run's device for GPU decompositions (negative: device 0)

  static EngineSettings FromRunSettings(const RunSettings& settings);

  // Only the all-CPU backend keeps large decompositions off the GPU.
  bool GpuDecompositionAllowed() const;
};

}  // namespace zentrix
