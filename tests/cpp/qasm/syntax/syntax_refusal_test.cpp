// Refused programs: the numbered code and the offending token's position, and
// the same code from a whole load of the text.
#include <gtest/gtest.h>

#include <exception>

#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// The code a load of the text stops with, 0 when it loads.
int32_t LoadCode(const std::string& text) {
  // Quiet settings for a run that is only expected to load or refuse.
  RunSettings settings;
  settings.quiet = true;
  try {
    // Only `ProgramRefusal` is caught, so any other exception from the full run fails the test
    // rather than giving a code.
    RunProgramTextThroughTree(text, "", "", false, {}, 0.0, settings, {}, true);
  } catch (const ProgramRefusal& refusal) {
    return refusal.code();
  }
  return 0;
}

// A source, the code it must be refused with, and the 1-based line and column of the token at
// fault.
struct RefusalCase {
  const char* source;
  int32_t code;
  uint32_t line, column;
};

TEST(SyntaxRefusals, NameTheCodeAndTheOffendingToken) {
  const RefusalCase cases[] = {
      // Gate calls.
      {"qubit[2] q;\ncx q[0] q[1];", 76, 2, 9},
      {"qubit q;\nbarrier q,;", 76, 2, 11},
      {"qubit q;\nctrl @ q;", 76, 2, 9},
      {"qubit q;\ninv x q;", 22, 2, 5},
      {"qubit q;\nh $;", 78, 2, 3},
      {"qubit q;\nmeasure q -> ;", 28, 2, 14},
      {"qubit q;\nmeasure ;", 29, 2, 9},
      {"qubit q;\nreset ;", 29, 2, 7},
      // Declarations.
      {"qreg q 2;", 39, 1, 8},
      {"qreg q[2]", 9, 1, 10},
      {"creg c[2]", 9, 1, 10},
      {"qubit[2];", 1, 1, 9},
      {"qubit 1;", 40, 1, 7},
      {"bit 1;", 40, 1, 5},
      {"input int;", 40, 1, 10},
      {"const int = 3;", 40, 1, 11},
      {"float[64] 1;", 1, 1, 11},
      {"int[8 x;", 11, 1, 7},
      {"int[] x;", 12, 1, 5},
      {"array[2] a;", 42, 1, 7},
      {"array[int[8]] a;", 43, 1, 13},
      {"complex[int] z;", 46, 1, 9},
      {"complex[float[64] z;", 11, 1, 19},
      {"let = q;", 1, 1, 5},
      {"let a q;", 53, 1, 7},
      {"let a = ;", 29, 1, 9},
      {"float f = sin(1;", 7, 1, 16},
      {"float f = 1.5.5;", 9, 1, 14},
      // Definitions.
      {"gate (a) q {}", 1, 1, 6},
      {"gate g a x a; }", 5, 1, 13},
      {"gate g(1) q {}", 5, 1, 8},
      {"gate g(a q {}", 7, 1, 10},
      {"def f int a) { }", 4, 1, 7},
      {"def f(a) { }", 42, 1, 7},
      {"def f(qubit) { }", 1, 1, 12},
      // Control flow and the rest.
      {"qubit q;\nif 1) x q;", 4, 2, 4},
      {"for int i [0:2] { }", 60, 1, 11},
      {"for i in [0:2] { }", 18, 1, 5},
      {"while true) { }", 4, 1, 7},
      {"int i; switch i { }", 4, 1, 15},
      {"switch (1) { case { } }", 62, 1, 19},
      {"switch (1) { x q; }", 51, 1, 14},
      {"print 1);", 4, 1, 7},
      {"OPENQASM 4.0;", 32, 1, 10},
      {"# include", 84, 1, 1},
      // The end of input where more was due.
      {"qubit q; h q", 6, 1, 13},
      {"{ qubit q;", 6, 1, 11},
      {"/* x", 6, 1, 1},
      {"x = 1", 6, 1, 6},
      {"break", 6, 1, 6},
      // Where today's reader names another code, or none: the new reports.
      {"int x = (1 + 2;", 7, 1, 15},
      {"int x = 0x;", 21, 1, 9},
      {"int x = 1e400;", 21, 1, 9},
      {"include stdgates.inc;", 13, 1, 9},
      {"int x = \"abc;", 13, 1, 9},
      {"qubit q;\nx q[0;", 11, 2, 6},
      {"}", 22, 1, 1},
      {"array[int[8], 2] a = {1, 2;", 51, 1, 27},
  };
  // Each case is checked twice: the parser alone must fail at the exact position with no tree, and
  // a whole load must stop with the same code, so parse diagnostics and load refusals cannot drift
  // apart.
  for (const RefusalCase& c : cases) {
    const ParsedProgram parsed = ParseProgramText(c.source, {});
    ASSERT_TRUE(parsed.diagnostic) << c.source;
    EXPECT_FALSE(parsed.tree) << c.source;
    EXPECT_EQ(parsed.diagnostic->code, c.code) << c.source;
    EXPECT_EQ(parsed.diagnostic->span.line, c.line) << c.source;
    EXPECT_EQ(parsed.diagnostic->span.column, c.column) << c.source;
    EXPECT_EQ(LoadCode(c.source), c.code) << c.source;
  }
}

}  // namespace
}  // namespace zentrix::syntax_test
