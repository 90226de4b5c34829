// The report of a refused program as its reader shows it: the text printed
// for the user and the text its exception carries.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "qasm/syntax/source_span.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"

namespace zentrix::qasm_execution {

// How a reader words the first line of its report: the texts before the line
// and before the position, the text after the position when the source has no
// name, and the character position it names. caret gives the column (from 1)
// the caret marks, kCaretAtLineEnd for the end of the line; none: the place
// at fault (a missing closing token's place, just before the token found).
struct ReportForm {
  std::string_view line_text;
  std::string_view position_text;
  std::string_view unnamed_source;
  uint32_t (*position)(const qasm_syntax::SyntaxDiagnostic&);
  uint32_t (*caret)(const qasm_syntax::SyntaxDiagnostic&) = nullptr;
};
inline constexpr uint32_t kCaretAtLineEnd = UINT32_MAX;

// The OpenQASM 3 reader's forms: a program text (an included file's failure
// included), a file refused while parsed, a file refused while it runs.
extern const ReportForm kTextReportForm;
extern const ReportForm kParsedFileReportForm;
extern const ReportForm kRunFileReportForm;

// Where the refused program came from. mainFile is empty for a program text,
// whose characters are mainText; files names the included sources.
struct ReportSource {
  std::string main_text;
  std::string main_file;
  const qasm_syntax::SourceFiles* files = nullptr;
  bool while_parsing = false;  // the failure was found before anything ran
  std::string language = "OpenQASM 3";  // the reader's language, as the exception names it
  // The reader's own form, of the printed report and of the exception's; none:
  // the OpenQASM 3 forms of the source (main_file, while_parsing). Whoever
  // prints nothing (a quiet reader) prints neither text, and may raise the
  // printed one.
  const ReportForm* form = nullptr;
};

// Both texts name the same line and character position, and show the source
// line as it is written (a line longer than a reader reads is not shown),
// with a caret under the place at fault.
struct ProgramReport {
  std::string printed;    // for the user, line ends included
  std::string exception;  // "Error importing <language> source file." and the report
};

ProgramReport ComposeProgramReport(const qasm_syntax::SyntaxDiagnostic& failure, const ReportSource& source);

}  // namespace zentrix::qasm_execution
