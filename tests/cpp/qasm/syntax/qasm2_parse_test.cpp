// OpenQASM 2 sources parsed into the shared syntax tree: the tree's shape, the
// tokens the dialect reads, and its syntax faults with the code, line and
// character position that its reports name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qasm/qasm2_declaration_faults.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"
#include "syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

ParsedProgram ParseQasm2(const std::string& text) {
  LexOptions options;
  options.dialect = Dialect::OpenQasm2;
  return ParseProgramText(text, options);
}

TEST(Qasm2Parse, ProgramsGiveTheSharedTree) {
  struct Case {
    std::string source;
    std::string tree;
  };
  const std::vector<Case> cases = {
      // A later header of any version is passed over; the header's ";" may be left out.
      {"OPENQASM 2.0\ninclude \"q e\nlib1.inc\";\nqreg q[1];\nOPENQASM 3.0;\n",
       "(version 2.0)\n(include \"qelib1.inc\" built-in)\n(declare qreg[1] q)\n(version 3.0)\n"},
      {"qreg q[2]; creg c[2];\nreset q[0];\nbarrier q, q[1];\nif (c[1] = = 1) measure q[0] - > c[1];\n"
       "/* a /* nested */ comment */ U(pi/2, -0.5, 1.5e-3) q[0];\nCX q[0] , q[1]; h(0.3) q;;",
       "(declare qreg[2] q)\n(declare creg[2] c)\n(reset (index q 0))\n(barrier q (index q 1))\n"
       "(if (== (index c 1) 1))\n  (measure (index q 0) -> (index c 1))\n"
       "(apply U ((/ pi 2f) (- 0.5f) 0.0015f) (index q 0))\n(apply CX (index q 0) (index q 1))\n(apply h (0.3f) q)\n"},
      // Gate bodies: commas between qubits optional, a trailing one in a list
      // allowed, qubit numbers and register bits as operands, a barrier.
      {"qreg q[2];\ngate g(a, b,) x y, { U(a*b, 0, 0) x; h 0 q[1]; barrier x, y; /* c */ }\nopaque o(e) a;\n"
       "gate n() a { }",
       "(declare qreg[2] q)\n(gate g (a b) (x y))\n  (apply U ((* a b) 0f 0f) x)\n  (apply h 0 (index q 1))\n"
       "  (barrier x y)\n(opaque o (e) (a))\n(gate n () (a))\n"},
      // A "//" comment takes its line end along: the operands stand on the word's line.
      {"qreg q[1];\nh // c\nq[0];", "(declare qreg[1] q)\n(apply h (index q 0))\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(ParseQasm2(c.source)), c.tree) << c.source;
}

// A body's parameter list that does not read is kept as one unreadable value
// with its own fault: only a call of the gate refuses it.
TEST(Qasm2Parse, AnUnreadableBodyParameterWaitsForTheCall) {
  const ParsedProgram parsed = ParseQasm2("qreg q[2];\ngate g a {\nu1 (/*pi) a;\n}\ng q[0];");
  ASSERT_FALSE(parsed.diagnostic) << Outcome(parsed);
  const auto* gate = parsed.tree->statements[1]->As<qasm_syntax::GateDefinition>();
  ASSERT_NE(gate, nullptr);
  const auto* call = gate->body.statements.at(0)->As<qasm_syntax::GateCall>();
  ASSERT_EQ(call->parameters.size(), 1u);
  const auto* unreadable = call->parameters[0]->As<qasm_syntax::UnreadableExpression>();
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->failure.code, 18);
  EXPECT_EQ(call->operands.size(), 1u);
  EXPECT_EQ(parsed.tree->statements.size(), 3u);
}

// A fault found in running a statement is named after its last token: the
// ";" of a call, the "}" of a definition, the inner statement's end for an if.
TEST(Qasm2Parse, StatementsNoteWhereTheyEnd) {
  const ParsedProgram parsed =
      ParseQasm2("qreg q[2];\ncreg c[2];\ncs q[0], q[1];\ngate g a {\n  x a; }\nif (c == 1) x q[0] ;\nmeasure q\n-> c;");
  ASSERT_FALSE(parsed.diagnostic) << Outcome(parsed);
  struct Expected {
    uint32_t line;
    uint64_t position;
  };
  const Expected expected[] = {{1, 10}, {2, 11}, {3, 15}, {5, 9}, {6, 21}, {8, 6}};
  ASSERT_EQ(parsed.tree->statements.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Qasm2ReportPlace place = Qasm2ReportColumn(parsed.tree->statements[i]->end);
    EXPECT_EQ(place.line, expected[i].line) << i;
    EXPECT_EQ(place.position, expected[i].position) << i;
  }
  const auto* gate = parsed.tree->statements[3]->As<qasm_syntax::GateDefinition>();
  EXPECT_EQ(Qasm2ReportColumn(gate->body.statements.at(0)->end).position, 7u);
}

TEST(Qasm2Parse, TokensFollowTheDialect) {
  struct Case {
    std::string text;
    std::string tokens;
  };
  const std::vector<Case> cases = {
      // Digits that letters follow make one name; an exponent stands only after a point.
      {"a1 2pi 2 pi 3.14 0123 0x1F 1e5 1.5e-3 2.e3 .5",
       "<identifier>a1 <identifier>2pi <integer>2 <identifier>pi <float>3.14 <integer>0123 <identifier>0x1F "
       "<identifier>1e5 <float>1.5e-3 <float>2.e3 . <integer>5"},
      {"U u CX cx Cx float e E opaque qubit pow", "<identifier>U <identifier>u <identifier>CX <identifier>cx "
       "<identifier>Cx <identifier>float <identifier>e <identifier>E opaque <identifier>qubit <identifier>pow"},
      // "*/" is read before a "/" in it could begin a comment.
      {"a/b ** */ /* pi*//2", "<identifier>a / <identifier>b ** <unknown>*/ <unknown>/* <identifier>pi <unknown>*/ / <integer>2"},
      {"a // c\r\nb // d", "<identifier>a <identifier>b"},
      {"q[0]->c; #pragma $1 @x", "<identifier>q [ <integer>0 ] -> <identifier>c ; # <identifier>pragma <unknown>$ <integer>1 @ <identifier>x"},
      // Only an include's file name is quoted text: blanks and line ends vanish from it.
      {"include \"a b\n.inc\"; \"x\"", "include <string>ab.inc ; <unknown>\" <identifier>x <unknown>\""},
      {std::string("ab\xff" "cd"), "<identifier>ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Spelled(c.text, Dialect::OpenQasm2), c.tokens) << c.text;
}

struct Refusal {
  std::string source;
  int32_t code;
  uint32_t line;
  uint64_t position;
};

// The parse's own fault, or else the first statement held in the tree as
// the fault it reports when the statements run.
std::optional<SyntaxDiagnostic> FirstHeld(const std::vector<qasm_syntax::StatementPtr>& statements) {
  for (const auto& statement : statements) {
    if (const auto* gate = statement->As<qasm_syntax::GateDefinition>()) {
      if (auto fault = FirstHeld(gate->body.statements)) return fault;
    }
    const auto* held = statement->As<qasm_syntax::ExpressionStatement>();
    if (held == nullptr) continue;
    if (const auto* fault = held->expression->As<qasm_syntax::UnreadableExpression>()) return fault->failure;
  }
  return std::nullopt;
}

std::optional<SyntaxDiagnostic> FirstFault(const ParsedProgram& parsed) {
  if (parsed.diagnostic) return parsed.diagnostic;
  return FirstHeld(parsed.tree->statements);
}

void ExpectRefusals(const std::vector<Refusal>& cases, const std::string& prefix = "") {
  for (const Refusal& c : cases) {
    const ParsedProgram parsed = ParseQasm2(prefix + c.source);
    const std::optional<SyntaxDiagnostic> fault = FirstFault(parsed);
    ASSERT_TRUE(fault) << c.source;
    const Qasm2ReportPlace place = Qasm2ReportColumn(fault->span);
    EXPECT_EQ(fault->code, c.code) << c.source;
    EXPECT_EQ(place.line, c.line) << c.source;
    EXPECT_EQ(place.position, c.position) << c.source;
  }
}

// Positions follow the importer's column counter: the first line counts its
// characters from 0, every later line from 1.
TEST(Qasm2Parse, DeclarationFaultsNameTheirPlace) {
  std::vector<Refusal> cases;
  for (const qasm2_test::PlacedFault& fault : qasm2_test::kDeclarationSyntaxFaults) {
    cases.push_back({fault.source, fault.code, static_cast<uint32_t>(fault.line),
                     static_cast<uint64_t>(fault.position)});
  }
  // Quotes stand only around an include's file name: any other "gate" declares a gate.
  cases.push_back({"qreg q[1];\n\"a gate-based\" x q[0];\n", 1, 2, 8});
  ExpectRefusals(cases);
}

// A fault of a statement that declares nothing waits in the tree for its
// turn, and the declarations after it are still read.
TEST(Qasm2Parse, AStatementFaultWaitsAndLaterDeclarationsAreRead) {
  const ParsedProgram held = ParseQasm2("h q[0];\nqreg q[1];\nx q[0] q;\ncreg c[1];");
  ASSERT_FALSE(held.diagnostic) << Outcome(held);
  EXPECT_EQ(held.tree->statements.size(), 4u);
  EXPECT_NE(held.tree->statements[3]->As<qasm_syntax::Declaration>(), nullptr);
  // A declaration's own fault is found before any statement runs.
  const ParsedProgram declaration = ParseQasm2("x q[0] q;\ngate g a { x a }\nqreg q[;");
  ASSERT_TRUE(declaration.diagnostic);
  EXPECT_EQ(declaration.diagnostic->code, 12);
}

TEST(Qasm2Parse, StatementFaultsNameTheirPlace) {
  ExpectRefusals(
      {
          {"h\nq[0];", 18, 3, 0},  // the operands start on the word's line
          {"x", 6, 3, 3},
          {"cx q[0] q[1];", 18, 3, 9},
          {"x q[0]4\n", 18, 3, 0},  // a word that ends its line: the line's end
          {"x q[0]4 \n", 18, 3, 7},
          {"h /* c */ q[0];", 18, 3, 3},
          {"rz(pi*//2) q[0];\n", 18, 3, 6},
          {"x r[0];", 18, 3, 3},  // operands name declared registers
          {"rx(*) q[0];", 19, 3, 5},
          {"rx(x) q[0];", 19, 3, 5},  // no name but pi has a value here
          {"rz(-p+/4*2) q[0];", 19, 3, 6},
          {"rx(1.0e999) q[0];", 19, 3, 11},
          {"rx(sin 1) q[0];", 19, 3, 9},
          {"if c == 1) x q[0];", 4, 3, 5},
          {"if (c = 1) x q[0];", 33, 3, 10},
          {"if (c[0] > 1) x q[0];", 33, 3, 11},
          {"if (c == 1 x q[0];", 7, 3, 13},
          {"if (c > 1) x q[0];", 10, 3, 8},
          {"if (d == 1) x q[0];", 28, 3, 6},
          {"if (c == q1) x q[0];", 12, 3, 11},  // digits and letters read apart here
          {"measure q[0] -> c;", 10, 3, 19},
          {"measure q -> c[0];", 9, 3, 16},
          {"measure q -> 5;", 28, 3, 15},
          {"measure q[0] -> [0];", 28, 3, 18},
          {"measure q - c;", 27, 3, 14},
          {"measure q[x] -> c[0];", 12, 3, 12},
          {"measure q[c0] -> c[0];", 12, 3, 12},
          {"measure z -> c;", 26, 3, 10},
          {"measure q -> y;", 26, 3, 15},
          {"measure q[0] => c[0];", 27, 3, 15},  // "=>" read a character at a time
          {"gate g a { x a[0]; }", 1, 3, 16},
          {"gate g a { ; }", 22, 3, 13},
          {"gate g a { x a }", 1, 3, 17},
          {"gate g a { x a u3; }", 1, 3, 18},
          {"gate g a { x q; }", 10, 3, 16},
          // A body's parameter list never closed runs to the end: nothing after it is lost unread.
          {"gate g a { U((0) a; }\nx q[0];", 6, 4, 9},
          {"5 q[0];", 22, 3, 8},
          {"barrier;", 18, 3, 8},
      },
      "qreg q[2];\ncreg c[2];\n");
}

// An include whose file cannot be read is refused where its statement is
// read; one inside a block comment never is.
TEST(Qasm2Parse, AnUnreadableIncludeFailsOnlyWhereItsStatementIsRead) {
  EXPECT_EQ(Outcome(ParseQasm2("qreg q[1];\n/* include \"nofile.inc\";\n*/ x q[0];")),
            "(declare qreg[1] q)\n(apply x (index q 0))\n");
  const ParsedProgram parsed = ParseQasm2("qreg q[1];\ninclude \"nofile.inc\";\n");
  ASSERT_TRUE(parsed.diagnostic);
  EXPECT_EQ(parsed.diagnostic->code, 89);
  EXPECT_EQ(parsed.diagnostic->detail, "Can't open the include file: nofile.inc");
}

}  // namespace
}  // namespace zentrix::syntax_test
