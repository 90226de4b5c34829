#include "foundation/instruction_budget.hpp"

#include <algorithm>

#include "foundation/physical_memory.hpp"

namespace zentrix {

uint64_t InstructionByteBudget() {
  static const uint64_t budget = [] {
    const uint64_t physical = PhysicalMemoryBytes();
    return physical == 0 ? kMaxInstructionBytes : std::min(kMaxInstructionBytes, physical / 4);
  }();
  return budget;
}

const char* InstructionBudgetError::what() const noexcept { return "Error E3: Insufficient memory."; }

void RequireInstructionBudget(uint64_t count, uint64_t operands) {
  const uint64_t each = kInstructionBytes + kOperandBytes * operands;
  if (count > InstructionByteBudget() / each) throw InstructionBudgetError();
}

}  // namespace zentrix
