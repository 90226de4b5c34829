/*
 * Measures, caches and enforces the byte budget for appended instructions. The first
 * InstructionByteBudget call measures it, and later calls return the cached value until
 * RefreshInstructionByteBudget measures again.
 */
#include "foundation/instruction_budget.hpp"

#include <algorithm>
#include <atomic>

#include "foundation/physical_memory.hpp"

namespace zentrix {

namespace {

// 0 until first measured.
std::atomic<uint64_t> measured_budget{0};

uint64_t MeasureBudget() {
  const uint64_t physical = PhysicalMemoryBytes();
  // A machine whose memory cannot be read uses the fallback whole, not halved.
  const uint64_t machine = physical == 0 ? kUnknownMachineBytes : physical / 2;
  const uint64_t room = MemoryLimitRoomBytes();
  // What the count leaves out (the text, the heap's own slack) takes the rest of the room.
  const uint64_t limited = room == UINT64_MAX ? UINT64_MAX : room / 8 * 7;
  // Never 0, because a stored 0 means the budget has not been measured yet.
  return std::max<uint64_t>(std::min(machine, limited), 1);
}

}  // namespace

uint64_t InstructionByteBudget() {
  const uint64_t budget = measured_budget.load(std::memory_order_relaxed);
  return budget != 0 ? budget : RefreshInstructionByteBudget();
}

uint64_t RefreshInstructionByteBudget() {
  const uint64_t budget = MeasureBudget();
  measured_budget.store(budget, std::memory_order_relaxed);
  return budget;
}

std::string BudgetReachedText(uint64_t reached) {
  return "The program's memory budget is " + std::to_string(InstructionByteBudget()) + " bytes; it reached " +
         std::to_string(reached) + " bytes.";
}

const char* InstructionBudgetError::what() const noexcept { return "Error E3: Insufficient memory."; }

void RequireInstructionBudget(uint64_t count, uint64_t operands) {
  const uint64_t each = kInstructionBytes + kOperandBytes * operands;
  // Dividing the budget avoids overflowing count * each: with a budget of 7680 and 2 operands,
  // each is 800, so 9 instructions pass and 10 throw.
  if (count > InstructionByteBudget() / each) throw InstructionBudgetError();
}

}  // namespace zentrix
