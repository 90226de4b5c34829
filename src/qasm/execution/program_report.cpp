#include "qasm/execution/program_report.hpp"

#include <algorithm>
#include <array>

#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/token_stream.hpp"
#include "qasm/syntax/utf8_sequence.hpp"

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

// The given line (from 1) of text without its line end, or empty. Lines end
// as the lexer counts them: LF, CR, CR LF or LF CR, each one line end.
std::string LineOf(const std::string& text, uint32_t wanted) {
  size_t start = 0;
  for (uint32_t line = 1; line < wanted; ++line) {
    start = text.find_first_of("\n\r", start);
    if (start == std::string::npos || wanted == 0) return {};
    const char pair = text[start] == '\n' ? '\r' : '\n';
    start += start + 1 < text.size() && text[start + 1] == pair ? 2 : 1;
  }
  if (wanted == 0) return {};
  return text.substr(start, text.find_first_of("\n\r", start) - start);
}

// The line as the exception carries it: the source's own text, without its
// bytes beyond ASCII when they do not form UTF-8 (an exception's text reaches
// Python as a str), and without control characters other than tabs.
std::string ExceptionLine(const std::string& line) {
  const bool utf8 = qasm_syntax::IsUtf8(line);
  std::string kept;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F && (utf8 || byte < 0x80)) || c == '\t') kept.push_back(c);
  }
  return kept;
}

// The caret under the character at column (counted in bytes, from 1) of line:
// a blank for each character before it (a tab for a tab, so that it lines up),
// one for each UTF-8 sequence; past the end of the line it stands just after it.
std::string CaretLine(const std::string& line, uint32_t column) {
  std::string caret;
  const size_t before = std::min<size_t>(column - 1, line.size());
  for (size_t i = 0; i < before; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte of a character already counted
    caret.push_back(line[i] == '\t' ? '\t' : ' ');
  }
  return caret + "^";
}

uint32_t CaretColumn(const ReportForm& form, const SyntaxDiagnostic& failure) {
  if (form.caret != nullptr) return form.caret(failure);
  if (failure.span.column == 0) return 0;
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

// Reading stopped just past the token at fault: a text and a file refused
// while parsed name that position.
uint32_t PositionPastTheToken(const SyntaxDiagnostic& failure) { return failure.span.column + failure.span.length; }

// A run of a file names the position before that, but a value that needs a
// measurement, refused once the reader has passed it, the one after it.
uint32_t PositionOfARun(const SyntaxDiagnostic& failure) {
  const uint32_t stopped = PositionPastTheToken(failure);
  if (failure.code == qasm_code::kNeedsMeasuredValues) return stopped;
  return stopped > 0 ? stopped - 1 : 0;
}

// The form of the report: the reader's own, or the OpenQASM 3 form of the
// main source (a text or a file), for an included file too.
const ReportForm& FormOf(const ReportSource& source) {
  if (source.form != nullptr) return *source.form;
  if (source.main_file.empty()) return kTextReportForm;
  return source.while_parsing ? kParsedFileReportForm : kRunFileReportForm;
}

// The first line of a report in the form: code, message, line, position, source.
std::string Head(const ReportForm& form, const SyntaxDiagnostic& failure, const std::string& name,
                 const std::string& message, uint32_t position) {
  return "Error E" + std::to_string(failure.code) + ": " + message + std::string(form.line_text) +
         std::to_string(failure.span.line) + std::string(form.position_text) + std::to_string(position) +
         (name.empty() ? std::string(form.unnamed_source) : " in the file " + name);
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

// The first line of the exception's text.
std::string ExceptionHead(const ReportSource& source) { return "Error importing " + source.language + " source file.\n"; }

// A report that names no place in the program (a file that cannot be read).
ProgramReport PlainReport(const std::string& text, const ReportSource& source) {
  return {text + "\n\n", ExceptionHead(source) + text};
}

}  // namespace

const ReportForm kTextReportForm{" Found in line: ", " at character position ", " in the code.", PositionPastTheToken};
const ReportForm kParsedFileReportForm{" Found in line ", " at character position ", "", PositionPastTheToken};
const ReportForm kRunFileReportForm{" in line: ", " at character position: ", "", PositionOfARun};

ProgramReport ComposeProgramReport(const SyntaxDiagnostic& failure, const ReportSource& source) {
  if (!failure.detail.empty()) return PlainReport(failure.detail, source);
  if (failure.code == qasm_code::kFileCannotBeOpened && failure.span.line == 0) {
    return PlainReport("Error: Unable to open the file " + source.main_file, source);
  }
  const std::string name = SourceName(failure, source);
  const std::string whole = LineOf(SourceText(failure, source), failure.span.line);
  const std::string message = MessageOf(failure, whole);
  const ReportForm& form = FormOf(source);
  const uint32_t position = form.position(failure);
  // The exception's head has the reader's own form, else one form for
  // OpenQASM 3 texts and files; it names the position the printed report names.
  const ReportForm& exceptionForm = source.form != nullptr ? *source.form : kTextReportForm;
  const std::string note = failure.note.empty() ? std::string() : "\n" + failure.note;
  ProgramReport report{Head(form, failure, name, message, position) + note + "\n\n",
                       ExceptionHead(source) + Head(exceptionForm, failure, name, message, position) + note};
  const uint32_t caret = CaretColumn(form, failure);
  if (failure.span.line == 0 || caret == 0 || whole.size() > qasm_syntax::kMaxSourceLineLength) return report;
  report.printed += whole + "\n" + CaretLine(whole, caret) + "\n";
  const std::string shown = ExceptionLine(whole);
  if (!shown.empty()) report.exception += "\n" + shown + "\n" + CaretLine(shown, caret);
  return report;
}

}  // namespace zentrix::qasm_execution
