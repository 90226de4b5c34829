#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/qubit_limit.hpp"
#include "qasm/qasm_source_reader.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix {

class ProgramRunOutcome;

// Base of the QASM readers: the program budgets and register bounds, the
// sources whose lines a report shows, and the error report. The object owns
// every source reader it holds.
class QASMCommon {
 public:
  // What one program may make (instructions, array elements), whichever reader reads it.
  static constexpr uint64_t kMaxProgramElements = uint64_t{1} << 24;
  // What one program may hold in bytes (instructions, classical storage),
  // whichever reader reads it: a quarter of the machine's physical memory, at
  // most kMaxProgramBytes.
  static uint64_t ProgramByteBudget();
  static constexpr uint64_t kMaxProgramBytes = uint64_t{3} << 30;
  // What an appended instruction holds (record, lists, matrices in both
  // precisions), measured, and what each of its qubits and clbits adds.
  static constexpr uint64_t kInstructionBytes = 768;
  static constexpr uint64_t kOperandBytes = 16;
  // What a classical element is counted as (a complex number of two doubles).
  static constexpr uint64_t kElementBytes = 16;
  // Bytes of the budget this run has spent; SpendProgramBytes adds bytes, or
  // leaves the total as it was and gives false when they would pass the budget.
  uint64_t program_bytes = 0;
  bool SpendProgramBytes(uint64_t bytes) { return SpendBudgetBytes(program_bytes, bytes); }
  // The same for any count of spent bytes held elsewhere (the tree front end's).
  static bool SpendBudgetBytes(uint64_t& spent, uint64_t bytes);
  // Longer source lines are refused rather than held.
  static constexpr size_t kMaxSourceLineLength = qasm_syntax::kMaxSourceLineLength;
  // Include nesting either reader follows before it refuses the source.
  static constexpr size_t kMaxIncludeDepth = qasm_syntax::kMaxIncludeNesting;
  // Register totals one program may declare, whichever reader reads it.
  static constexpr int64_t kMaxQubits = kMaxCircuitQubits;
  static constexpr int64_t kMaxClbits = 1000;

  QASMCommon() = default;
  QASMCommon(const QASMCommon&) = delete;
  QASMCommon& operator=(const QASMCommon&) = delete;
  virtual ~QASMCommon() = default;

  // The reader's dialect name, used in "Error importing <name> source file.".
  virtual std::string GetLanguageName() const = 0;
  // The outcome interface of a reader whose programs backend runs carry; none for others.
  virtual const ProgramRunOutcome* RunOutcome() const { return nullptr; }

  // Makes reader the current (main) source of a new run with an empty include
  // stack; the readers of an earlier run are released.
  void StartSource(std::unique_ptr<QASMSourceReader> reader);
  // Makes reader current: the file whose line a report shows.
  void PushIncludeReader(std::unique_ptr<QASMSourceReader> reader);
  // Closes the file of every reader of the run and releases all but the current one.
  void CloseIncludeFiles();

  // Stores and (unless quiet) prints the report with the current source line and
  // a caret under column, closes the include files and throws RunTimeError: with
  // the whole report when quiet, else "Error importing <language> source file.".
  [[noreturn]] void ReportSourceError(std::string message, bool showLine, uint64_t column);

  // The current line of the source: as held (printed), and as shown in a
  // report (printable characters up to the end of the statement at the caret)
  // with the caret's column (1 first) within the shown line.
  struct SourceExcerpt {
    std::string printed;
    std::string line;
    uint64_t caret_column = 1;
  };
  SourceExcerpt ExcerptAt(uint64_t column);

  // The reader read now; owned by run_readers.
  QASMSourceReader* sourceReader = nullptr;  // NOLINT(readability-identifier-naming)
  // Owns the readers of the run: the main source and the current one.
  std::vector<std::unique_ptr<QASMSourceReader>> run_readers;
  bool source_line_too_long = false;  // the report shows no line of that length
  bool quiet = false;  // report only through the exception text
  std::string lastErrorText;  // NOLINT(readability-identifier-naming)
};

}  // namespace zentrix
