// The report of a refused OpenQASM 3 program as the reader shows it: the text
// printed for the user and the text its exception carries.
#pragma once
#include <string>

#include "qasm/syntax/source_span.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"

namespace zentrix::qasm_execution {

// Where the refused program came from. mainFile is empty for a program text,
// whose characters are mainText; files names the included sources.
struct ReportSource {
  std::string main_text;
  std::string main_file;
  const qasm_syntax::SourceFiles* files = nullptr;
  bool while_parsing = false;  // the failure was found before anything ran
};

struct ProgramReport {
  std::string printed;    // for the user, line ends included
  std::string exception;  // "Error importing OpenQASM 3 source file." and the report
};

ProgramReport ComposeProgramReport(const qasm_syntax::SyntaxDiagnostic& failure, const ReportSource& source);

}  // namespace zentrix::qasm_execution
