#pragma once
#include <atomic>
#include <cstdint>

namespace zentrix {

// Index of the instruction being executed: the executor writes it, the GPU
// decompositions quote it in their notices; with several shot workers it
// holds whichever wrote last.
extern std::atomic<int64_t> CurrentInstructionIndex;

}  // namespace zentrix
