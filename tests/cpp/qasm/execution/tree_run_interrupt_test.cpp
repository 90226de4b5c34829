// A loop whose body is empty still asks the interrupt check: every pass is a step.
#include <gtest/gtest.h>

#include "qasm/execution/program_executor.hpp"
#include "qasm/execution/program_report.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::tree_run_interrupt_test {
namespace {

TEST(TreeRunInterrupt, EmptyLoopBodiesAreInterruptible) {
  for (const char* program : {"while (true) { }", "int n = 0;\nwhile (n < 1) { }"}) {
    const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(program, {});
    ASSERT_FALSE(parsed.diagnostic) << program;
    qasm_execution::ExecutionOptions options;
    options.warn = [](const std::string&) {};
    options.interrupt_check = [] { return true; };
    EXPECT_THROW(qasm_execution::ExecuteProgram(parsed.tree, std::move(options)), QASMInterrupt) << program;
  }
}

// The reader has passed the value it cannot read when it refuses it (E83):
// "float[64] f = b;" names b (column 15) and the position after it, in both texts.
TEST(TreeRunInterrupt, AMeasuredValueOutsideARunIsReportedPastTheValue) {
  qasm_syntax::SyntaxDiagnostic failure{qasm_code::kNeedsMeasuredValues, {0, 9, 15, 1}, {}};
  const qasm_execution::ProgramReport report =
      qasm_execution::ComposeProgramReport(failure, {"", "/no/such/program.qasm", nullptr, false});
  EXPECT_NE(report.printed.find(" in line: 9 at character position: 16 in the file /no/such/program.qasm\n"),
            std::string::npos)
      << report.printed;
  EXPECT_NE(report.exception.find("Found in line: 9 at character position 16 "), std::string::npos)
      << report.exception;
}

}  // namespace
}  // namespace zentrix::tree_run_interrupt_test
