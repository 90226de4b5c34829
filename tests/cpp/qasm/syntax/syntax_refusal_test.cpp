// Refused programs: the numbered code and the offending token's position.
// Where today's statement reader refuses the same text, the code is its code.
#include <gtest/gtest.h>

#include <exception>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// The code today's reader stops with, 0 when it loads the text.
int32_t StatementReaderCode(const std::string& text) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;
  try {
    reader.RunProgramText(text, "", "", false, {}, 0.0);
  } catch (const std::exception&) {
    return reader.errorCode;
  }
  return 0;
}

struct Refusal {
  const char* source;
  int32_t code;
  uint32_t line, column;
  bool same_as_statement_reader;
};

TEST(SyntaxRefusals, NameTheCodeAndTheOffendingToken) {
  const Refusal cases[] = {
      // Gate calls.
      {"qubit[2] q;\ncx q[0] q[1];", 76, 2, 9, true},
      {"qubit q;\nbarrier q,;", 76, 2, 11, true},
      {"qubit q;\nctrl @ q;", 76, 2, 9, true},
      {"qubit q;\ninv x q;", 22, 2, 5, true},
      {"qubit q;\nh $;", 78, 2, 3, true},
      {"qubit q;\nmeasure q -> ;", 28, 2, 14, true},
      {"qubit q;\nmeasure ;", 29, 2, 9, true},
      {"qubit q;\nreset ;", 29, 2, 7, true},
      // Declarations.
      {"qreg q 2;", 39, 1, 8, true},
      {"qreg q[2]", 9, 1, 10, true},
      {"creg c[2]", 9, 1, 10, true},
      {"qubit[2];", 1, 1, 9, true},
      {"qubit 1;", 40, 1, 7, true},
      {"bit 1;", 40, 1, 5, true},
      {"input int;", 40, 1, 10, true},
      {"const int = 3;", 40, 1, 11, true},
      {"float[64] 1;", 1, 1, 11, true},
      {"int[8 x;", 11, 1, 7, true},
      {"int[] x;", 12, 1, 5, true},
      {"array[2] a;", 42, 1, 7, true},
      {"array[int[8]] a;", 43, 1, 13, true},
      {"complex[int] z;", 46, 1, 9, true},
      {"complex[float[64] z;", 11, 1, 19, true},
      {"let = q;", 1, 1, 5, true},
      {"let a q;", 53, 1, 7, true},
      {"let a = ;", 29, 1, 9, true},
      {"float f = sin(1;", 7, 1, 16, true},
      {"float f = 1.5.5;", 9, 1, 14, true},
      // Definitions.
      {"gate (a) q {}", 1, 1, 6, true},
      {"gate g a x a; }", 5, 1, 13, true},
      {"gate g(1) q {}", 5, 1, 8, true},
      {"gate g(a q {}", 7, 1, 10, true},
      {"def f int a) { }", 4, 1, 7, true},
      {"def f(a) { }", 42, 1, 7, true},
      {"def f(qubit) { }", 1, 1, 12, true},
      // Control flow and the rest.
      {"qubit q;\nif 1) x q;", 4, 2, 4, true},
      {"for int i [0:2] { }", 60, 1, 11, true},
      {"for i in [0:2] { }", 18, 1, 5, true},
      {"while true) { }", 4, 1, 7, true},
      {"int i; switch i { }", 4, 1, 15, true},
      {"switch (1) { case { } }", 62, 1, 19, true},
      {"switch (1) { x q; }", 51, 1, 14, true},
      {"print 1);", 4, 1, 7, true},
      {"OPENQASM 4.0;", 32, 1, 10, true},
      {"# include", 84, 1, 1, true},
      // The end of input where more was due.
      {"qubit q; h q", 6, 1, 13, true},
      {"{ qubit q;", 6, 1, 11, true},
      {"/* x", 6, 1, 1, true},
      {"x = 1", 6, 1, 6, true},
      {"break", 6, 1, 6, true},
      // Where today's reader names another code, or none: the new reports.
      {"int x = (1 + 2;", 7, 1, 15, false},
      {"int x = 0x;", 21, 1, 9, false},
      {"int x = 1e400;", 21, 1, 9, false},
      {"include stdgates.inc;", 13, 1, 9, false},
      {"int x = \"abc;", 13, 1, 9, false},
      {"qubit q;\nx q[0;", 11, 2, 6, false},
      {"}", 22, 1, 1, false},
      {"array[int[8], 2] a = {1, 2;", 51, 1, 27, false},
  };
  for (const Refusal& c : cases) {
    const ParsedProgram parsed = ParseProgramText(c.source, {});
    ASSERT_TRUE(parsed.diagnostic) << c.source;
    EXPECT_FALSE(parsed.tree) << c.source;
    EXPECT_EQ(parsed.diagnostic->code, c.code) << c.source;
    EXPECT_EQ(parsed.diagnostic->span.line, c.line) << c.source;
    EXPECT_EQ(parsed.diagnostic->span.column, c.column) << c.source;
    if (c.same_as_statement_reader) EXPECT_EQ(StatementReaderCode(c.source), c.code) << c.source;
  }
}

}  // namespace
}  // namespace zentrix::syntax_test
