// The QASM 2 import entry points: the declaration pass, the checks between the
// passes, the circuit, the statement pass and the numbered error report.
#include "circuit/quantum_circuit.hpp"
#include "foundation/file_system.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm2/tree_import.hpp"
#include "qasm/qasm2/version_line.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {

namespace {

// Builds the lex options for the token stream that the character cursor reads, used by StartText
// and ParameterTokens. They differ from TreeLexOptions only by setting character_reader_rules.
qasm_syntax::LexOptions ImporterLexOptions(const std::string& include_path) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  options.includePath = include_path;
  options.character_reader_rules = true;
  return options;
}

// Builds the options for ParseProgramText and ParseProgramFile, whose syntax tree ImportParsed
// walks. They use the same dialect and include path, but not the cursor's character_reader_rules.
qasm_syntax::LexOptions TreeLexOptions(const std::string& include_path) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  options.includePath = include_path;
  return options;
}

}  // namespace

// The delimiter set is the same kQASMDelimiters table that the cursor uses to split words from
// punctuation.
qasm2::qasm2() : delimiters(kQASMDelimiters) {}

// Takes ownership of a lexed program and makes the cursor read it from its first token. It also
// drops the parameter texts cached for the previous program.
void qasm2::StartTokens(qasm_syntax::LexedProgram lexed) {
  program_ = std::move(lexed);
  // The cursor is built over this vector, so it is never built over an empty one.
  if (program_.stream.tokens.empty()) program_.stream.tokens.push_back({});  // an end of input
  // Made only after program_ holds the tokens, because the cursor reads program_'s own vector.
  cursor_ = Qasm2TokenCursor(program_.stream.tokens);
  parameter_tokens_.clear();
}

void qasm2::StartText(const std::string& text) {
  StartTokens(qasm_syntax::LexProgramText(text, ImporterLexOptions("")));
}

// With split_digit_runs set, a word stops where digits give way to other characters or the
// reverse. For example, "12ab" is read as "12" and then "ab". This lets indices such as "[3]" be
// read cleanly.
QASMToken qasm2::ReadToken(bool split_digit_runs) { return cursor_.Read(split_digit_runs); }

void qasm2::SkipLineBreaks(QASMToken& t) {
  while (IsLineBreak(t)) t = ReadToken(false);
}

// Leaves the first token that is not a line break in the member token. Each line break before it
// is consumed.
void qasm2::NextToken() {
  token = ReadToken(false);
  SkipLineBreaks(token);
}

bool qasm2::SkipBlockComment(QASMToken& t) {
  int depth = t.kind == TokenCommentOpen ? 0 : 1;
  for (;;) {
    if (t.kind == TokenCommentOpen) {
      ++depth;
    } else if (t.kind == TokenCommentClose) {
      if (depth == 1) return true;
      --depth;
    } else if (t.kind == TokenEndOfInput) {
      break;
    }
    t = ReadToken(false);
    SkipLineBreaks(t);
  }
  // The input ended before every opened comment was closed.
  error_code = qasm_code::kUnexpectedEndOfFile;
  return false;
}

// Like NextToken, but it returns the token instead of storing it in token.
QASMToken qasm2::ReadSignificantToken(bool split_digit_runs) {
  QASMToken t = ReadToken(split_digit_runs);
  SkipLineBreaks(t);
  return t;
}

// Lexes each distinct parameter text once and reuses its tokens for every later call of the same
// body statement. try_emplace adds an empty entry only for a new text, and that entry is then
// filled. The returned reference stays valid until StartTokens clears the cache.
const std::vector<qasm_syntax::SyntaxToken>& qasm2::ParameterTokens(const GateDefinition& body_statement) {
  auto [entry, added] = parameter_tokens_.try_emplace(body_statement.parameterText);
  if (added) {
    // The text was made of tokens of this lexer, so it lexes again without failure.
    qasm_syntax::LexSource(body_statement.parameterText, 0, ImporterLexOptions(""), entry->second);
    // The closing end-of-input token gives whatever evaluates these tokens a place to stop.
    entry->second.push_back({qasm_syntax::TokenKind::EndOfInput, {}, {}});
  }
  return entry->second;
}

// Clears every piece of per-import state so one importer can run several imports. ImportText and
// ImportFile call it before anything else.
void qasm2::ResetForImport() {
  header_seen = false;
  qelib1_included = false;
  gate_definitions.clear();
  opaque_gates.clear();
  quantum_registers.clear();
  classical_registers.clear();
  error_code = 0;
  token = QASMToken{};
  expansion_stack_.Clear();
  expansion_charges_.clear();
  charged_elements_ = 0;
  source_line_too_long = false;
  ArmMemoryReserve();
  // Drops any reader left from a previous import before the new one is installed.
  StartSource(nullptr);
  StartTokens({});
}

// Text route: the whole source is parsed into a tree and handed to ImportParsed. The circuit built
// from text gets no name, because the path is empty and from_file is false.
std::unique_ptr<QuantumCircuit> qasm2::ImportText(const std::string& text, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  reader->SetText(text);
  StartSource(std::move(reader));  // shows the lines of reports
  this->include_path = include_path;
  return ImportParsed(qasm_syntax::ParseProgramText(text, TreeLexOptions(include_path)), text, false, {}, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportFile(const std::string& path, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  // A device, a pipe or a folder is no source file: it could be read without end, or not at all.
  if (IsRegularFile(path)) reader->fileStream.open(path, std::ios::in | std::ios::binary);
  // This check covers both a path that is not a regular file and a regular file that failed to
  // open.
  if (!reader->fileStream.is_open()) {
    ReportEntryError(qasm_code::kFileCannotBeOpened, "Error: Unable to open the file " + path + "\n");
  }
  reader->fileName = path;
  StartSource(std::move(reader));
  this->include_path = include_path;
  // The parser opens the file again on its own.
  qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramFile(path, TreeLexOptions(include_path));
  const auto& failure = parsed.diagnostic;
  // A parser open failure without detail is reported exactly like the check above. A failure with
  // detail is left to ImportParsed, which throws it.
  if (failure && failure->code == qasm_code::kFileCannotBeOpened && failure->detail.empty()) {
    ReportEntryError(qasm_code::kFileCannotBeOpened, "Error: Unable to open the file " + path + "\n");
  }
  // The text is needed only to look for a foreign version line when parsing failed, so it is read
  // only then. It is capped at kMaxSourceBytes, and an unreadable file gives an empty text.
  const std::string text = parsed.diagnostic ? qasm_syntax::ReadSourceFile(path, qasm_syntax::kMaxSourceBytes).value_or("") : "";
  return ImportParsed(std::move(parsed), text, true, path, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::LoadFile(const std::string& path, const std::string& include_path,
                                                const std::string& include_input_directory) {
  // Importing this way is quiet and always strict; strict is passed through to the tree import
  // settings.
  quiet = true;
  return ImportFile(path, include_path, include_input_directory, true);
}

// Token route in two passes over one cursor: ScanDeclarations records registers and gates, then
// ExecuteStatements rewinds and applies each statement. Only the checks between the passes have no
// source position.
std::unique_ptr<QuantumCircuit> qasm2::RunImport(bool from_file, const std::string& path, bool strict) {
  // The tokens are let go when the import ends, however it ends.
  struct ReleaseTokens {
    qasm2& importer;
    ~ReleaseTokens() { importer.StartTokens({}); }
  } release_tokens{*this};
  // The declaration pass runs first, because the statement pass looks registers and gates up by
  // name.
  const bool declared = ScanDeclarations();
  // A pass that read up to where the lexer failed saw a false end of input,
  // whatever it made of it.
  if (program_.diagnostic && cursor_.ReachedEnd()) ReportLexFailure(from_file ? " in line: " : " Found in line: ");
  if (!declared) ReportNumberedError(from_file ? " in line: " : " Found in line: ");
  if (strict) {
    if (!header_seen) {
      ReportEntryError(qasm_code::kNotQasm2Compliant, "Error: The given file is not QASM 2.0 standard source file.\n");
    }
    if (!qelib1_included) {
      ReportEntryError(qasm_code::kDefaultIncludeFileExpected,
                       from_file ? "Error: Default include file is not included.\n"
                                 : "Error: Default include file \"qelib1.inc\" is not included.\n");
    }
  }
  // An empty register list and an all-empty list are told apart. For example, "qreg q[0];" alone
  // passes the first check and fails the second, with a total of 0.
  if (quantum_registers.empty()) {
    ReportEntryError(qasm_code::kQuantumRegisterExpected, "Error: At least one quantum register must be defined.\n");
  }
  int64_t total_qubits = 0;
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) total_qubits += declaration.size;
  if (total_qubits == 0) {
    ReportEntryError(qasm_code::kAtLeastOneQubitExpected, "Error: At least one qubit must be defined.\n");
  }

  std::vector<QuantumRegisterPtr> quantum;
  std::vector<ClassicalRegisterPtr> classical;
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) quantum.push_back(declaration.reg);
  for (const ClassicalRegisterDeclaration& declaration : classical_registers) classical.push_back(declaration.reg);
  std::string name;
  // Only the part after the last '/' names the circuit, so "dir/bell.qasm" gives "bell.qasm". A
  // path without '/' gives an empty name.
  if (const size_t slash = path.rfind('/'); from_file && slash != std::string::npos) name = path.substr(slash + 1);
  auto circuit = std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                                  std::move(classical), name, 0.0);
  // The circuit must exist before the statement pass, because that pass appends to it and resolves
  // qubit indices through it.
  const bool executed = ExecuteStatements(*circuit);
  if (!executed) {
    circuit.reset();  // no partly built circuit survives
    ReportNumberedError(" Found in line: ");
  }
  CloseIncludeFiles();
  return circuit;
}

// Tree route: a parse diagnostic with detail is thrown, and any other diagnostic is reported with
// its position. Otherwise ImportTree builds the circuit from the tree.
std::unique_ptr<QuantumCircuit> qasm2::ImportParsed(qasm_syntax::ParsedProgram parsed, std::string_view text,
                                                    bool from_file, const std::string& path, bool strict) {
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
  // The circuit name uses the same rule as RunImport: the file name after the last '/'.
  if (const size_t slash = path.rfind('/'); from_file && slash != std::string::npos) {
    settings.circuit_name = path.substr(slash + 1);
  }
  qasm2_import::ImportOutcome outcome = qasm2_import::ImportTree(*parsed.tree, settings, gate_word_hook);
  // A refusal carries no source position, so it is reported as an entry error.
  if (outcome.refusal) ReportEntryError(outcome.refusal->code, outcome.refusal->text);
  if (outcome.failure) {
    // The joining text tells failures found before the statement walk from those found during it,
    // and declaration failures in files use " in line: ".
    ReportDiagnostic(*outcome.failure, parsed.tree->files, outcome.before_walk ? declaration_joining : " Found in line: ");
  }
  CloseIncludeFiles();
  return std::move(outcome.circuit);
}

// Copies the diagnostic's code and file table into the importer so that ReportNumberedError can
// name and open the file holding the span.
void qasm2::ReportDiagnostic(const qasm_syntax::SyntaxDiagnostic& failure, const qasm_syntax::SourceFiles& files,
                             const std::string& joining_text) {
  error_code = failure.code;
  program_.stream.files = files;  // the report opens the included file it names
  ReportNumberedError(joining_text, Qasm2TokenCursor::StartOf(failure.span));
}

// Throws the stored detail only for an unread include whose span starts exactly at the given name,
// matching file, line and column. Otherwise it returns without effect.
void qasm2::ThrowIfUnreadInclude(const qasm_syntax::SourceSpan& name) {
  for (const qasm_syntax::SyntaxDiagnostic& failure : program_.stream.unread_includes) {
    const qasm_syntax::SourceSpan& at = failure.span;
    if (at.file != name.file || at.line != name.line || at.column != name.column) continue;
    CloseIncludeFiles();
    throw RunTimeError(failure.detail);
  }
}

void qasm2::ReportLexFailure(const std::string& joining_text) {
  const qasm_syntax::SyntaxDiagnostic& failure = *program_.diagnostic;
  error_code = failure.code;
  Qasm2TokenCursor::Place place = Qasm2TokenCursor::StartOf(failure.span);
  if (failure.code == qasm_code::kInsufficientMemory) {
    source_line_too_long = true;  // a line of that length is not shown
  } else if (failure.code == qasm_code::kNotQasm2Compliant) {
    place.column += 1;  // the importer's column counts the broken byte's place
  } else if (failure.code == qasm_code::kUnexpectedEndOfFile) {
    // An unclosed comment runs to the end of the source.
    place = Qasm2TokenCursor::AfterEnd(program_.stream.tokens.back().span);
  }
  ReportNumberedError(joining_text, place);
}

// Uses the place just after, or at, the last token the cursor read, as Position computes it.
void qasm2::ReportNumberedError(const std::string& joining_text) {
  ReportNumberedError(joining_text, cursor_.Position());
}

// Builds the report "Error E<code>: <message><joining> <line> at character position: <column>",
// adding the file name for file sources. It then passes the report on with the column.
void qasm2::ReportNumberedError(const std::string& joining_text, const Qasm2TokenCursor::Place& place) {
  const auto& names = program_.stream.files.names;
  // File 0 is the main source, which already has a reader. Any other file in the table is opened
  // so its line can be shown.
  if (place.file != 0 && place.file < names.size()) {
    // The report shows the line of the included file it names.
    auto reader = std::make_unique<QASMSourceReader>();
    reader->fileStream.open(names[place.file], std::ios::in | std::ios::binary);
    reader->fileName = names[place.file];
    PushIncludeReader(std::move(reader));
  }
  // The reader is placed where the error is, so the reported source line is the failing one.
  if (sourceReader) {
    sourceReader->State().line = place.line;
    sourceReader->State().column = place.column;
  }
  const uint64_t column = place.column;
  std::string report = "Error E" + std::to_string(error_code) + ": " + std::string(QASMErrorMessage(error_code)) +
                       joining_text + std::to_string(place.line + 1) + " at character position: " +
                       std::to_string(column);
  if (sourceReader && sourceReader->readsFile) report += " in the file " + sourceReader->fileName;
  report += "\n";
  ReportSourceError(std::move(report), true, column);
}

// Entry errors have no position, so no source line or column is shown.
void qasm2::ReportEntryError(int32_t code, const std::string& text) {
  error_code = code;
  ReportSourceError(text, false, 0);
}

}  // namespace zentrix
