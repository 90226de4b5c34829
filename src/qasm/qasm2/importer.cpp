// The OpenQASM 2 import entry points: one parse, the import over the tree and
// the numbered report of a failure.
#include <fstream>
#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/file_system.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/execution/program_report.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm2/tree_import.hpp"
#include "qasm/qasm2/version_line.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"
#include "qasm/syntax/tree_release.hpp"

namespace zentrix {

namespace {

using qasm_execution::ReportForm;
using qasm_syntax::SyntaxDiagnostic;

uint32_t Qasm2Position(const SyntaxDiagnostic& failure) {
  return static_cast<uint32_t>(qasm_syntax::Qasm2ReportColumn(failure.span).position);
}

// The caret marks the character at the position the report names; position 0
// is the end of the line.
uint32_t Qasm2Caret(const SyntaxDiagnostic& failure) {
  const uint32_t position = Qasm2Position(failure);
  return position == 0 ? qasm_execution::kCaretAtLineEnd : position;
}

const ReportForm kStatementReportForm{" Found in line: ", " at character position: ", "", Qasm2Position, Qasm2Caret};
// A failure in the declarations of a file names its line with other words.
const ReportForm kFileDeclarationReportForm{" in line: ", " at character position: ", "", Qasm2Position, Qasm2Caret};

qasm_execution::ReportSource ReportSourceOf(std::string text, std::string file, const std::string& language,
                                            const ReportForm& form) {
  qasm_execution::ReportSource source{std::move(text), std::move(file)};
  source.language = language;
  source.form = &form;
  return source;
}

qasm_syntax::LexOptions Qasm2LexOptions(const std::string& include_path, const std::function<bool()>& interrupt_check) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  options.includePath = include_path;
  options.byte_budget = QASMCommon::RefreshProgramByteBudget();
  options.interrupt_check = interrupt_check;
  return options;
}

}  // namespace

qasm2::qasm2() : delimiters(kQASMDelimiters) {}

void qasm2::ResetForImport() {
  error_code = 0;
  lastErrorText.clear();
  ArmMemoryReserve();
}

std::unique_ptr<QuantumCircuit> qasm2::ImportText(const std::string& text, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  this->include_path = include_path;
  const qasm_syntax::LexOptions lexing = Qasm2LexOptions(include_path, interrupt_check);
  return ImportParsed(qasm_syntax::ParseProgramText(text, lexing), text, false, {}, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportFile(const std::string& path, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  // A device, a pipe or a folder is no source file: it could be read without end, or not at all.
  if (!IsRegularFile(path) || !std::ifstream(path, std::ios::in | std::ios::binary).is_open()) {
    ReportEntryError(qasm_code::kFileCannotBeOpened, "Error: Unable to open the file " + path + "\n");
  }
  this->include_path = include_path;
  qasm_syntax::ParsedProgram parsed =
      qasm_syntax::ParseProgramFile(path, Qasm2LexOptions(include_path, interrupt_check));
  const auto& failure = parsed.diagnostic;
  if (failure && failure->code == qasm_code::kFileCannotBeOpened && failure->detail.empty()) {
    ReportEntryError(qasm_code::kFileCannotBeOpened, "Error: Unable to open the file " + path + "\n");
  }
  const std::string text = failure ? qasm_syntax::ReadSourceFile(path, qasm_syntax::kMaxSourceBytes).value_or("") : "";
  return ImportParsed(std::move(parsed), text, true, path, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::LoadFile(const std::string& path, const std::string& include_path,
                                                const std::string& include_input_directory) {
  quiet = true;
  return ImportFile(path, include_path, include_input_directory, true);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportParsed(qasm_syntax::ParsedProgram parsed, std::string_view text,
                                                    bool from_file, const std::string& path, bool strict) {
  if (parsed.diagnostic) {
    // Another version's program fails on its version line, before anything it holds.
    if (auto foreign = qasm2_import::ForeignProgram(text)) parsed.diagnostic = std::move(foreign);
    // An include whose file cannot be read: the entry points print its text.
    if (!parsed.diagnostic->detail.empty()) throw RunTimeError(parsed.diagnostic->detail);
    ReportDiagnostic(*parsed.diagnostic, parsed.files, {text, from_file ? path : std::string(), true});
  }
  qasm2_import::ImportSettings settings{strict, from_file, {}, interrupt_check};
  if (const size_t slash = path.rfind('/'); from_file && slash != std::string::npos) {
    settings.circuit_name = path.substr(slash + 1);
  }
  qasm2_import::ImportOutcome outcome = ReleasingOnInterrupt(
      parsed.tree, [&] { return qasm2_import::ImportTree(*parsed.tree, settings, gate_word_hook); });
  if (outcome.refusal) ReportEntryError(outcome.refusal->code, outcome.refusal->text);
  if (outcome.failure) {
    // Register totals past their bounds are the circuit's range error, code kept.
    if (outcome.before_walk && outcome.failure->code == qasm_code::kNumberOutOfRange &&
        !outcome.failure->detail.empty()) {
      error_code = outcome.failure->code;
      throw std::range_error(outcome.failure->detail);
    }
    ReportDiagnostic(*outcome.failure, parsed.tree->files,
                     {text, from_file ? path : std::string(), outcome.before_walk});
  }
  // The tree is freed as a stop is heard (a stop meanwhile frees the circuit in the background too).
  ReleasingOnInterrupt(outcome.circuit, [&] { qasm_syntax::ReleaseTree(std::move(parsed.tree), interrupt_check); });
  return std::move(outcome.circuit);
}

void qasm2::ReportDiagnostic(const SyntaxDiagnostic& failure, const qasm_syntax::SourceFiles& files,
                             const ReportedSource& origin) {
  error_code = failure.code;
  const bool fileDeclarations = origin.in_declarations && !origin.file.empty();
  qasm_execution::ReportSource source = ReportSourceOf(
      origin.file.empty() ? std::string(origin.text) : std::string(), origin.file, language_name,
      fileDeclarations ? kFileDeclarationReportForm : kStatementReportForm);
  source.files = &files;
  Raise(qasm_execution::ComposeProgramReport(failure, source));
}

void qasm2::ReportEntryError(int32_t code, const std::string& text) {
  error_code = code;
  // The report is the text alone, without a source line.
  const std::string plain = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
  Raise(qasm_execution::ComposeProgramReport(SyntaxDiagnostic{code, {}, plain},
                                             ReportSourceOf({}, {}, language_name, kStatementReportForm)));
}

void qasm2::Raise(const qasm_execution::ProgramReport& report) {
  lastErrorText = report.printed;
  // The exception's first line is "Error importing QASM2 source file."; the report follows it.
  const size_t head = report.exception.find('\n');
  if (!quiet) {
    PrintToUser(report.printed);
    throw RunTimeError(report.exception.substr(0, head));
  }
  throw RunTimeError(report.exception.substr(head + 1) + "\n");
}

}  // namespace zentrix
