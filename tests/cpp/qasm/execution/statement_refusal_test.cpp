// Refused statements: the code, and the line and column of the token at
// fault, whether the parser or the running statement finds it; and the
// assignment whose value does not parse, which fails only when it runs.
#include <gtest/gtest.h>

#include <span>

#include "qasm/execution/executor_test_support.hpp"

namespace zentrix::execution_test {
namespace {

// "E<code>@<line>:<column> <printed>" of one program, run with the circuit side attached.
std::string RefusalOutcome(const std::string& text) {
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  const auto shown = [](const qasm_syntax::SyntaxDiagnostic& d, const std::string& printed) {
    return "E" + std::to_string(d.code) + "@" + std::to_string(d.span.line) + ":" + std::to_string(d.span.column) +
           " " + printed;
  };
  if (parsed.diagnostic) return shown(*parsed.diagnostic, "");
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions options;
  side.Attach(options);
  options.warn = [](const std::string&) {};
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  return result.diagnostic ? shown(*result.diagnostic, result.printed) : "ran " + result.printed;
}

struct RefusedStatementCase {
  const char* program;
  const char* outcome;
};

void ExpectRefusalOutcomes(std::span<const RefusedStatementCase> cases) {
  for (const RefusedStatementCase& c : cases) EXPECT_EQ(RefusalOutcome(c.program), c.outcome) << c.program;
}

TEST(StatementRefusals, DeclarationsNameTheirCodeAndToken) {
  const RefusedStatementCase cases[] = {
      {"int n 5;", "E40@1:7 "},
      {"qubit r 5;", "E40@1:9 "},
      {"complex[float) z;", "E47@1:14 "},
      {"complex[float[64]) z;", "E11@1:18 "},
      {"int n = ;", "E22@1:9 "},
      {"int n = (1 + );", "E22@1:14 "},
      // A width that cannot be evaluated is no non-negative integer.
      {"array[int[n], 2] a;", "E12@1:11 "},
      {"int[1 / 0] i;", "E12@1:7 "},
      // name___k is the reader's name of name in scope k.
      {"int n;\nint n___0;", "E2@2:5 "},
      {"{ int n; int n___1; }", "E2@1:14 "},
      {"int n; { int n___0; } print(\"ok\");", "ran ok"},
      // Without a run no value but a bit's can wait for its measurement.
      {"qubit q; int m = measure q;", "E83@1:18 "},
      {"qubit q; const int m = measure q;", "E83@1:24 "},
      {"bit c; int m = measure c;", "E29@1:24 "},
  };
  ExpectRefusalOutcomes(cases);
}

TEST(StatementRefusals, ArrayParametersTakeDimOrItsSpacedSpelling) {
  const RefusedStatementCase cases[] = {
      {"def f(array[int, # 2] a) { }", "E68@1:18 "},
      {"def f(array[int, # dim = 1] a) { print(a[2]); } array[int, 3] v = {5, 6, 7}; f(v);", "ran 7"},
      {"# pragma", "E84@1:1 "},
  };
  ExpectRefusalOutcomes(cases);
}

// A subroutine is called without parentheses as a gate is: name arguments;
TEST(StatementRefusals, CallsWithoutParentheses) {
  const RefusedStatementCase cases[] = {
      {"def f(int a) { print(a); } f 7;", "ran 7"},
      {"def f(int a, float[64] b) { print(a, b); } f -1, 0.5;", "ran -15.00000000000000000e-01"},
      {"def f(int a) { } f 1, 2;", "E25@1:18 "},
      {"def f(int a) { } f );", "E79@1:20 "},
      {"qubit q; foo q;", "E1@1:10 "},
  };
  ExpectRefusalOutcomes(cases);
}

// print(name) prints a variable, else the name itself; an item that begins
// with a variable's name ends there.
TEST(StatementRefusals, PrintItems) {
  const RefusedStatementCase cases[] = {
      {"print(hello);", "ran hello"},
      {"int n = 4; print(n, hello, \"n\");", "ran 4hello4"},
      {"int n; print(n + 1);", "E7@1:16 "},
      {"bit[2] c; print(c[0] == 0);", "E7@1:22 "},
      {"print(2 * pi);", "ran 6.28319"},
      {"print(sin 0.5);", "E4@1:11 "},
      {"print(5)", "E9@1:9 "},
      {"print(1); print(2)", "E9@1:19 "},
  };
  ExpectRefusalOutcomes(cases);
}

// A value that does not parse fails its assignment as it runs: what ran
// before it stays done, and by the target's type an unsigned or angle target
// refuses it as a wrong type (E42), an int one where the text had no code of
// its own; a target selecting nothing never reads it.
TEST(StatementRefusals, AnUnreadableValueFailsWhenItsAssignmentRuns) {
  const RefusedStatementCase cases[] = {
      {"float f; print(1); f = 1 + ;", "E22@1:28 1"},
      {"float f; f = (1;", "E7@1:16 "},
      {"bit[2] c; c = ;", "E22@1:15 "},
      {"int n; n = 1 + ;", "E42@1:16 "},
      {"int n; n = (1;", "E7@1:14 "},
      {"int n; n = nothing;", "E18@1:12 "},
      {"uint n; n = (1;", "E42@1:15 "},
      {"uint n; n = nothing;", "E42@1:13 "},
      {"angle a; a = nothing;", "E42@1:14 "},
      {"angle a; a += ;", "E42@1:15 "},
      {"bit[2] c; c[1:0] = 1 + ; print(c);", "ran {00}"},
      {"int[8] i = 3; i[2:1] = ); print(i);", "ran 3"},
      {"bit[2] c; c[0:1] = 1 + ;", "E22@1:24 "},
      // Without its ";" the statement is refused as it is read.
      {"float f; print(1); f = 1 +", "E6@1:27 "},
      {"float f; { f = 1 + }", "E22@1:20 "},
  };
  ExpectRefusalOutcomes(cases);
}

}  // namespace
}  // namespace zentrix::execution_test
