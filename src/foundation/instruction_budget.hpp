#pragma once
#include <cstdint>
#include <new>
#include <string>

namespace zentrix {

// What an appended instruction holds (record, lists, matrices in both
// precisions), measured, and what each of its qubits and clbits adds.
inline constexpr uint64_t kInstructionBytes = 768;
inline constexpr uint64_t kOperandBytes = 16;

// The most a program, or the gates one gate is made of, may hold in bytes:
// half the machine's physical memory, and no more than 7/8 of the room the
// process's address-space and data limits leave it. Measured at the first
// call and again by each RefreshInstructionByteBudget (a reader calls it as a
// program starts, so that a limit set since counts); kUnknownMachineBytes
// stands in for a machine whose memory cannot be read.
uint64_t InstructionByteBudget();
uint64_t RefreshInstructionByteBudget();
inline constexpr uint64_t kUnknownMachineBytes = uint64_t{3} << 30;

// The line an E3 refusal of the budget adds under its report: the budget
// and the bytes the work had reached when it was refused.
std::string BudgetReachedText(uint64_t reached);

// Instructions that would pass the budget, refused before any is made. Python
// sees MemoryError with the numbered text "Error E3: Insufficient memory.".
class InstructionBudgetError : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

// Throws InstructionBudgetError when `count` instructions of `operands` qubits
// each would pass the budget.
void RequireInstructionBudget(uint64_t count, uint64_t operands);

}  // namespace zentrix
