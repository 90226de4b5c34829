/*
 * Defines the shared index of the executing instruction, zero at start.
 */
#include "foundation/instruction_index.hpp"

namespace zentrix {

std::atomic<int64_t> CurrentInstructionIndex{0};

}  // namespace zentrix
