// A reader sets the form of its reports; both texts name the position of the form.
#include "qasm/execution/program_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentrix::qasm_execution {
namespace {

// A form as another dialect words it: a position counted from the token's start.
uint32_t TokenStart(const qasm_syntax::SyntaxDiagnostic& failure) { return failure.span.column - 1; }
const ReportForm kOtherForm{" Found in line: ", " at character position: ", "", TokenStart};

TEST(ProgramReport, AReaderSetsItsFormAndLanguage) {
  const std::string text = "OPENQASM 2.0;\nfoo q[0];\n";
  const qasm_syntax::SyntaxDiagnostic failure{24, {0, 2, 1, 3}, {}};
  ReportSource source{text, "", nullptr, false, "QASM2", &kOtherForm};
  const ProgramReport report = ComposeProgramReport(failure, source);
  EXPECT_EQ(report.printed,
            "Error E24: User-defined gate not found. Found in line: 2 at character position: 0\n\nfoo q[0];\n^\n");
  // The exception words its report as the printed one does.
  EXPECT_EQ(report.exception,
            "Error importing QASM2 source file.\n"
            "Error E24: User-defined gate not found. Found in line: 2 at character position: 0\n"
            "foo q[0];\n^");
  // Without a form of its own, the OpenQASM 3 text form: past the token.
  source.form = nullptr;
  source.language = "OpenQASM 3";
  EXPECT_NE(ComposeProgramReport(failure, source).printed.find("Found in line: 2 at character position 4 in the code."),
            std::string::npos);
}

}  // namespace
}  // namespace zentrix::qasm_execution
