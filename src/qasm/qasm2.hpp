#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qasm/qasm2/tree_walker.hpp"
#include "qasm/execution/program_report.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {

class QuantumCircuit;

// Reads OpenQASM 2.0 source into a new QuantumCircuit: the source is lexed and
// parsed once into the shared syntax tree, its declarations are checked, the
// circuit is made over its registers and one walk over the tree applies the
// statements. A failure is one diagnostic (code and place); the entry points
// set error_code from it and make the numbered report.
class qasm2 : public QASMCommon {
 public:
  qasm2();
  std::string GetLanguageName() const override { return language_name; }

  // ---- Entry points. Each import starts from a clean importer state (quiet kept).
  std::unique_ptr<QuantumCircuit> ImportText(const std::string& text, const std::string& include_path,
                                             const std::string& include_input_directory, bool strict);
  std::unique_ptr<QuantumCircuit> ImportFile(const std::string& path, const std::string& include_path,
                                             const std::string& include_input_directory, bool strict);
  // ImportFile with strict checking and the report carried in the exception text.
  std::unique_ptr<QuantumCircuit> LoadFile(const std::string& path, const std::string& include_path,
                                           const std::string& include_input_directory);

  // Replaces the circuit's gate methods for every gate word (tests record with it).
  qasm2_import::GateWordHook gate_word_hook;
  // Asked now and then while an import reads declarations and walks statements;
  // true stops it (QASMInterrupt). Empty: imports are not interruptible.
  std::function<bool()> interrupt_check;

  std::string language_name = "QASM2";
  // The characters that end a word in OpenQASM 2 source; the index of a character is its token kind.
  std::string delimiters;
  std::string include_path;
  int32_t error_code = 0;

 private:
  void ResetForImport();
  // The import of a parsed program; text is the main source, read again only on failure.
  std::unique_ptr<QuantumCircuit> ImportParsed(qasm_syntax::ParsedProgram parsed, std::string_view text,
                                               bool from_file, const std::string& path, bool strict);
  // The source a report shows: the main text, or the main file's name, and
  // whether the failure lies in the declarations (a file words those apart).
  struct ReportedSource {
    std::string_view text;
    std::string file;
    bool in_declarations = false;
  };
  // The numbered report at the failure's place, in the source it names.
  [[noreturn]] void ReportDiagnostic(const qasm_syntax::SyntaxDiagnostic& failure,
                                     const qasm_syntax::SourceFiles& files, const ReportedSource& origin);
  // A report of its text alone, without a source line.
  [[noreturn]] void ReportEntryError(int32_t code, const std::string& text);
  // Keeps the report in lastErrorText and raises it: printed, and named by
  // the exception, or, when quiet, carried whole by the exception.
  [[noreturn]] void Raise(const qasm_execution::ProgramReport& report);
};

}  // namespace zentrix
