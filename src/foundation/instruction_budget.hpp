#pragma once
#include <cstdint>
#include <new>

namespace zentrix {

// What an appended instruction holds (record, lists, matrices in both
// precisions), measured, and what each of its qubits and clbits adds.
inline constexpr uint64_t kInstructionBytes = 768;
inline constexpr uint64_t kOperandBytes = 16;

// The most a program, or the gates one gate is made of, may hold in bytes: a
// quarter of the machine's physical memory, at most kMaxInstructionBytes.
uint64_t InstructionByteBudget();
inline constexpr uint64_t kMaxInstructionBytes = uint64_t{3} << 30;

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
