// The OpenQASM 2 import entry points: one parse, the import over the tree and
// the numbered report of a failure.
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/file_system.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm2/tree_import.hpp"
#include "qasm/qasm2/version_line.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"

namespace zentrix {

namespace {

qasm_syntax::LexOptions Qasm2LexOptions(const std::string& include_path) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  options.includePath = include_path;
  return options;
}

}  // namespace

qasm2::qasm2() : delimiters(kQASMDelimiters) {}

void qasm2::ResetForImport() {
  error_code = 0;
  source_line_too_long = false;
  ArmMemoryReserve();
  StartSource(nullptr);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportText(const std::string& text, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  reader->SetText(text);
  StartSource(std::move(reader));  // shows the lines of reports
  this->include_path = include_path;
  return ImportParsed(qasm_syntax::ParseProgramText(text, Qasm2LexOptions(include_path)), text, false, {}, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportFile(const std::string& path, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  // A device, a pipe or a folder is no source file: it could be read without end, or not at all.
  if (IsRegularFile(path)) reader->fileStream.open(path, std::ios::in | std::ios::binary);
  if (!reader->fileStream.is_open()) {
    ReportEntryError(qasm_code::kFileCannotBeOpened, "Error: Unable to open the file " + path + "\n");
  }
  reader->fileName = path;
  StartSource(std::move(reader));
  this->include_path = include_path;
  qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramFile(path, Qasm2LexOptions(include_path));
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
  // A failure in the declarations of a file names its line with other words than one in its statements.
  const std::string declaration_joining = from_file ? " in line: " : " Found in line: ";
  if (parsed.diagnostic) {
    // Another version's program fails on its version line, before anything it holds.
    if (auto foreign = qasm2_import::ForeignProgram(text)) parsed.diagnostic = std::move(foreign);
    if (!parsed.diagnostic->detail.empty()) {
      CloseIncludeFiles();  // an include whose file cannot be read
      throw RunTimeError(parsed.diagnostic->detail);
    }
    ReportDiagnostic(*parsed.diagnostic, parsed.files, declaration_joining);
  }
  qasm2_import::ImportSettings settings{strict, from_file, {}};
  if (const size_t slash = path.rfind('/'); from_file && slash != std::string::npos) {
    settings.circuit_name = path.substr(slash + 1);
  }
  qasm2_import::ImportOutcome outcome = qasm2_import::ImportTree(*parsed.tree, settings, gate_word_hook);
  if (outcome.refusal) ReportEntryError(outcome.refusal->code, outcome.refusal->text);
  if (outcome.failure) {
    ReportDiagnostic(*outcome.failure, parsed.tree->files, outcome.before_walk ? declaration_joining : " Found in line: ");
  }
  CloseIncludeFiles();
  return std::move(outcome.circuit);
}

void qasm2::ReportDiagnostic(const qasm_syntax::SyntaxDiagnostic& failure, const qasm_syntax::SourceFiles& files,
                             const std::string& joining_text) {
  error_code = failure.code;
  if (failure.code == qasm_code::kInsufficientMemory) source_line_too_long = true;  // a line of that length is not shown
  const qasm_syntax::Qasm2ReportPlace place = qasm_syntax::Qasm2ReportColumn(failure.span);
  if (place.file != 0 && place.file < files.names.size()) {
    // The report shows the line of the included file it names.
    auto reader = std::make_unique<QASMSourceReader>();
    reader->fileStream.open(files.names[place.file], std::ios::in | std::ios::binary);
    reader->fileName = files.names[place.file];
    PushIncludeReader(std::move(reader));
  }
  if (sourceReader) {
    sourceReader->State().line = place.line - 1;
    sourceReader->State().column = place.position;
  }
  std::string report = "Error E" + std::to_string(error_code) + ": " + std::string(QASMErrorMessage(error_code)) +
                       joining_text + std::to_string(place.line) + " at character position: " +
                       std::to_string(place.position);
  if (sourceReader && sourceReader->readsFile) report += " in the file " + sourceReader->fileName;
  report += "\n";
  ReportSourceError(std::move(report), true, place.position);
}

void qasm2::ReportEntryError(int32_t code, const std::string& text) {
  error_code = code;
  ReportSourceError(text, false, 0);
}

}  // namespace zentrix
