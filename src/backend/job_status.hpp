#pragma once
#include <cstdint>

namespace zentrix {

// State of a submitted run.
enum JobStatus : int32_t {
  INITIALIZING = 0,
  QUEUED = 1,
  VALIDATING = 2,
  RUNNING = 3,
  CANCELLED = 4,
  DONE = 5,
  ERROR = 6,
};

}  // namespace zentrix
