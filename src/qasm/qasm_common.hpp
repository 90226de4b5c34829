#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "circuit/qubit_limit.hpp"
#include "qasm/qasm_source_reader.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix {

class ProgramRunOutcome;

// Base of the QASM readers: the character source with its include stack, line
// bookkeeping, push-back for look-ahead, saved positions and the error report.
// The object owns every source reader it holds.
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

  // What opening an include file came to.
  enum class IncludeOpening { Opened, NotFound };

  QASMCommon() = default;
  QASMCommon(const QASMCommon&) = delete;
  QASMCommon& operator=(const QASMCommon&) = delete;
  virtual ~QASMCommon() = default;

  // The reader's dialect name, used in "Error importing <name> source file.".
  virtual std::string GetLanguageName() const = 0;
  // The outcome interface of a reader whose programs backend runs carry; none for others.
  virtual const ProgramRunOutcome* RunOutcome() const { return nullptr; }

  // Makes reader the current (main) source of a new run with an empty include
  // stack and a fresh line text; the readers of an earlier run are released.
  void StartSource(std::unique_ptr<QASMSourceReader> reader);
  // Suspends the current source and continues reading in reader; reading
  // returns to the suspended source at the end of reader.
  void PushIncludeReader(std::unique_ptr<QASMSourceReader> reader);

  // The next character: every line end arrives as '\n', the end of the main
  // source as kQASMEndOfInput; the end of an included source is invisible.
  // A line longer than kMaxSourceLineLength sets sourceLineTooLong, a byte that
  // breaks UTF-8 sets sourceNotUtf8 (its column counted), and from then on every
  // call gives kQASMEndOfInput.
  int GetChar();
  // Pushes the last character read back (once per character read).
  void UngetChar();
  // Pushes text back so that it is read again, in order.
  void UngetString(const std::string& text);

  // The position names the current reader, which is then kept (with its
  // includers) until the run ends, so that the position can be restored after
  // the end of an included source has been read.
  void SavePosition(QASMSourcePosition& position);
  // Makes the position's reader current again and reads on from the position;
  // its includers are suspended beneath it where its include was opened, so the
  // end of an include goes on after its include statement. A null position, or
  // one whose reader is not of this run, is ignored.
  void RestorePosition(const QASMSourcePosition* position);

  // Back to the start of the main source; the other readers are released.
  void RewindSource();
  // Closes the file of every reader of the run and releases all but the current one.
  void CloseIncludeFiles();

  // Stores and (unless quiet) prints the report with the current source line and
  // a caret under column, closes the include files and throws RunTimeError: with
  // the whole report when quiet, else "Error importing <language> source file."
  // followed, with reportInException, by exceptionHead(the caret's column) and
  // the line and caret (the stored report without exceptionHead). A cause (what
  // failed underneath) ends the text.
  [[noreturn]] void ReportSourceError(std::string message, bool showLine, uint64_t column,
                                      const std::function<std::string(uint64_t)>& exceptionHead = {},
                                      const std::string& cause = {});

  // The current line of the source: as held (printed), and as shown in a
  // report (printable characters up to the end of the statement at the caret)
  // with the caret's column (1 first) for column less errorTokenLength, within
  // the shown line (caretColumn) or up to just past it (column, for exceptions).
  struct SourceExcerpt {
    std::string printed;
    std::string line;
    uint64_t caret_column = 1;
    uint64_t column = 1;
  };
  SourceExcerpt ExcerptAt(uint64_t column);

  // Opens the include file name, the first path that opens winning: the name
  // itself, includePath + "/" + name, then the includer's folder + name; the
  // opened file becomes the current source. Past kMaxIncludeDepth it closes the
  // files and throws RunTimeError "Include nesting too deep: " + name.
  IncludeOpening OpenIncludeFile(const std::string& name, const std::string& includePath);

  // Number of sources suspended by includes.
  size_t IncludeDepth() const { return includeStack.size(); }

  // One reader of the run, by readerId.
  struct RunReader {
    std::unique_ptr<QASMSourceReader> reader;
    uint64_t includer = 0;  // readerId of the reader whose include opened it; 0 for the main source
    QASMSourcePosition includer_resume;  // where the includer stood when the include was opened
    bool named = false;     // a saved position may name it or a reader it included
  };

  // The reader read now; owned by runReaders.
  QASMSourceReader* sourceReader = nullptr;  // NOLINT(readability-identifier-naming)
  // Suspended readers, the includers of sourceReader; the back is the top, the front the main source.
  std::deque<QASMSourceReader*> includeStack;  // NOLINT(readability-identifier-naming)
  // Owns the readers of the run: the main source, the current and suspended ones
  // and every finished or left include that a saved position may name. A reader
  // no position can name is released as soon as it is neither current nor suspended.
  std::map<uint64_t, RunReader> run_readers;
  std::string currentLineText;  // characters of the current line read so far  NOLINT(readability-identifier-naming)
  bool lineEnded = false;       // the last character read ended a line  NOLINT(readability-identifier-naming)
  bool source_line_too_long = false;  // reading stopped at an over-long line
  bool source_not_utf8 = false;  // reading stopped at a byte that is not UTF-8 text
  // Where the text stopped being UTF-8: the reader, its line and the column a
  // report gives to put the caret at the start of the broken sequence.
  struct SourceFault {
    uint64_t reader_id = 0;
    uint64_t line = 0;
    uint64_t column = 0;
  } source_fault;
  // Moves the reader that broke UTF-8, when current, to its fault for the report.
  void MoveToSourceFault();
  uint64_t errorTokenLength = 0;  // moves the report's caret back by this much  NOLINT(readability-identifier-naming)
  bool quiet = false;  // report only through the exception text
  // The exception of a printed report carries the report too, not just the fixed text.
  bool report_in_exception = false;
  std::string lastErrorText;  // NOLINT(readability-identifier-naming)

 private:
  // Gives reader the next readerId and makes the run own it.
  QASMSourceReader* AddRunReader(std::unique_ptr<QASMSourceReader> reader, QASMSourceReader* includer);
  // Releases a reader that is no longer current nor suspended, unless a position may name it.
  void LeaveReader(QASMSourceReader* reader);
  // Makes the run's reader id current, its includers suspended where its include was opened.
  void MakeCurrent(uint64_t id);

  uint64_t last_reader_id_ = 0;  // never reused, so a position of an earlier run names no reader
};

}  // namespace zentrix
