#include "qasm/execution/program_report.hpp"

#include <algorithm>
#include <array>

#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/token_stream.hpp"

namespace zentrix::qasm_execution {

namespace {

using qasm_syntax::SyntaxDiagnostic;

// Codes of a closing token that is missing: the report's caret stands just
// before the token found in its place, where the missing one belonged.
constexpr std::array<int32_t, 4> kMissingClosingTokens = {
    qasm_code::kRightParenthesisExpected, qasm_code::kSemicolonExpected, qasm_code::kRightSquareBracketExpected,
    qasm_code::kRightCurlyBracketExpected};

// The characters of the source a failure stands in; empty when unreadable.
std::string SourceText(const SyntaxDiagnostic& failure, const ReportSource& source) {
  std::string path = source.main_file;
  if (failure.span.file != 0) {
    if (source.files == nullptr || failure.span.file >= source.files->names.size()) return {};
    path = source.files->names[failure.span.file];
  } else if (path.empty()) {
    return source.main_text;
  }
  // What the reader read of it at most: the failure stands within that.
  return qasm_syntax::ReadSourceFile(path, qasm_syntax::kMaxSourceBytes).value_or(std::string());
}

// The given line (from 1) of text without its line end, or empty.
std::string LineOf(const std::string& text, uint32_t wanted) {
  size_t start = 0;
  for (uint32_t line = 1; line < wanted && start != std::string::npos; ++line) {
    start = text.find('\n', start);
    if (start != std::string::npos) start += 1;
  }
  if (wanted == 0 || start == std::string::npos || start > text.size()) return {};
  std::string line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Printable characters only: the exception text stays one clean line each.
std::string Printable(const std::string& line) {
  std::string kept;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte < 0x7F) || c == '\t') kept.push_back(c);
  }
  return kept;
}

uint32_t CaretColumn(const SyntaxDiagnostic& failure) {
  const bool missing = std::find(kMissingClosingTokens.begin(), kMissingClosingTokens.end(), failure.code) !=
                       kMissingClosingTokens.end();
  return std::max<uint32_t>(1, missing ? failure.span.column - 1 : failure.span.column);
}

// The name of the source a failure stands in, for " in the file ...".
std::string SourceName(const SyntaxDiagnostic& failure, const ReportSource& source) {
  if (failure.span.file == 0) return source.main_file;
  if (source.files == nullptr || failure.span.file >= source.files->names.size()) return {};
  return source.files->names[failure.span.file];
}

// The first line of the printed report; reading stopped just past the token at fault.
// The form is the main source's (a text or a file), for an included file too.
std::string PrintedHead(const SyntaxDiagnostic& failure, const ReportSource& source, const std::string& name,
                        const std::string& message) {
  const std::string line = std::to_string(failure.span.line);
  const uint32_t stopped = failure.span.column + failure.span.length;
  if (source.main_file.empty()) {
    return "Error E" + std::to_string(failure.code) + ": " + message + " Found in line: " + line +
           " at character position " + std::to_string(stopped) +
           (name.empty() ? " in the code." : " in the file " + name);
  }
  if (source.while_parsing) {
    return "Error: " + message + " Found in line " + line + " at character position " + std::to_string(stopped) +
           " in the file " + name;
  }
  // A value that needs a measurement is refused once the reader has passed
  // it: the position is the one after it.
  const uint32_t shown = failure.code == qasm_code::kNeedsMeasuredValues ? stopped : (stopped > 0 ? stopped - 1 : 0);
  return "Error E" + std::to_string(failure.code) + ": " + message + " in line: " + line +
         " at character position: " + std::to_string(shown) + " in the file " + name;
}

// The code's text; a missing input names itself (the name the failure's span covers).
std::string MessageOf(const SyntaxDiagnostic& failure, const std::string& sourceLine) {
  std::string message(QASMErrorMessage(failure.code));
  if (failure.code == qasm_code::kInputNotProvided && failure.span.column > 0 &&
      failure.span.column - 1 < sourceLine.size()) {
    message += " Missing input: \"" + sourceLine.substr(failure.span.column - 1, failure.span.length) + "\".";
  }
  return message;
}

// A report that names no place in the program (a file that cannot be read).
ProgramReport PlainReport(const std::string& text) {
  return {text + "\n\n", "Error importing OpenQASM 3 source file.\n" + text};
}

}  // namespace

ProgramReport ComposeProgramReport(const SyntaxDiagnostic& failure, const ReportSource& source) {
  if (!failure.detail.empty()) return PlainReport(failure.detail);
  if (failure.code == qasm_code::kFileCannotBeOpened && failure.span.line == 0) {
    return PlainReport("Error: Unable to open the file " + source.main_file);
  }
  const std::string name = SourceName(failure, source);
  const std::string whole = LineOf(SourceText(failure, source), failure.span.line);
  const std::string message = MessageOf(failure, whole);
  const std::string head = "Error E" + std::to_string(failure.code) + ": " + message + " Found in line: " +
                           std::to_string(failure.span.line) + " at character position " +
                           std::to_string(CaretColumn(failure)) +
                           (name.empty() ? " in the code." : " in the file " + name);
  ProgramReport report{PrintedHead(failure, source, name, message) + "\n\n",
                       "Error importing OpenQASM 3 source file.\n" + head};
  if (failure.span.line == 0 || failure.span.column == 0) return report;
  const uint32_t caret = CaretColumn(failure);
  const std::string kept = Printable(whole);
  const std::string caretLine = std::string(std::min<size_t>(caret - 1, kept.size()), ' ') + "^";
  report.printed += whole + "\n" + caretLine + "\n";
  // The exception shows the line up to the end of the statement the caret stands in.
  std::string shown = kept;
  const size_t end = shown.find(';', std::min<size_t>(caret - 1, shown.size()));
  if (end != std::string::npos) shown.erase(end);
  if (!shown.empty()) report.exception += "\n" + shown + "\n" + caretLine;
  return report;
}

}  // namespace zentrix::qasm_execution
