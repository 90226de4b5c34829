#pragma once
#include <cstdint>
#include <string>

#include "circuit/qubit_limit.hpp"
#include "foundation/instruction_budget.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix {

class ProgramRunOutcome;

// Base of the QASM readers: the program budgets and register bounds, and
// what the last refusal reported.
class QASMCommon {
 public:
  // What one program may make (instructions, array elements), whichever reader reads it.
  static constexpr uint64_t kMaxProgramElements = uint64_t{1} << 24;
  // What one program may hold in bytes (instructions, classical storage),
  // whichever reader reads it: the instruction budget.
  static uint64_t ProgramByteBudget() { return InstructionByteBudget(); }
  // The budget measured again as a program starts, once the memory reserve is armed.
  static uint64_t RefreshProgramByteBudget() { return RefreshInstructionByteBudget(); }
  static constexpr uint64_t kInstructionBytes = zentrix::kInstructionBytes;
  static constexpr uint64_t kOperandBytes = zentrix::kOperandBytes;
  // What a classical element is counted as (a complex number of two doubles).
  static constexpr uint64_t kElementBytes = 16;
  // Adds bytes to spent, or leaves it as it was and gives false when they
  // would pass the budget.
  static bool SpendBudgetBytes(uint64_t& spent, uint64_t bytes);
  // Longer source lines are refused rather than held.
  static constexpr size_t kMaxSourceLineLength = qasm_syntax::kMaxSourceLineLength;
  // Include nesting either reader follows before it refuses the source.
  static constexpr size_t kMaxIncludeDepth = qasm_syntax::kMaxIncludeNesting;
  // Register totals one program may declare, whichever reader reads it.
  static constexpr int64_t kMaxQubits = kMaxCircuitQubits;
  static constexpr int64_t kMaxClbits = 1000;
  // Names of the registers the readers lay out for themselves. "$" starts no
  // identifier: no register a program declares can take one of them.
  static constexpr const char* kReservedQubitsName = "$RESERVED";  // qubits of a program that declares none
  static constexpr const char* kReaderQubitsName = "$QUBITS";
  static constexpr const char* kReaderBitsName = "$BITS";

  QASMCommon() = default;
  QASMCommon(const QASMCommon&) = delete;
  QASMCommon& operator=(const QASMCommon&) = delete;
  virtual ~QASMCommon() = default;

  // The reader's dialect name, used in "Error importing <name> source file.".
  virtual std::string GetLanguageName() const = 0;
  // The outcome interface of a reader whose programs backend runs carry; none for others.
  virtual const ProgramRunOutcome* RunOutcome() const { return nullptr; }

  bool quiet = false;  // report only through the exception text
  std::string lastErrorText;  // NOLINT(readability-identifier-naming): the last printed report
};

}  // namespace zentrix
