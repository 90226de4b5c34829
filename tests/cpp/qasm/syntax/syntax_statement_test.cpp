// Statements: each form of the language as a tree, written out by hand.
#include <gtest/gtest.h>
#include "qasm/stack_thread.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// A source and its expected dump: one line per statement, with each nested statement indented two
// more spaces.
struct Case {
  const char* source;
  const char* tree;
};

// Parses in OpenQASM 3 unless a dialect is given, comparing the whole dump text of each case.
void ExpectTrees(const std::vector<Case>& cases, Dialect dialect = Dialect::OpenQasm3) {
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source, dialect), c.tree) << c.source;
}

TEST(SyntaxStatements, Declarations) {
  // The standard include is marked built-in in the dump, while the version keeps its spelling
  // "3.0".
  ExpectTrees({
      {"OPENQASM 3.0; include \"stdgates.inc\";", "(version 3.0)\n(include \"stdgates.inc\" built-in)\n"},
      {"qubit q; qubit[4] r; qreg s[2]; creg c[3]; qreg t;",
       "(declare qubit q)\n(declare qubit[4] r)\n(declare qreg[2] s)\n(declare creg[3] c)\n(declare qreg t)\n"},
      {"bit[2] b = \"01\"; int[8] i = -1; uint u; float[64] f = 1.5; angle[4] a; bool t = true;",
       "(declare bit[2] b b\"01\")\n(declare int[8] i (- 1))\n(declare uint u)\n(declare float[64] f 1.5f)\n"
       "(declare angle[4] a)\n(declare bool t true)\n"},
      {"complex[float[32]] z = 1 + 2im; complex w;",
       "(declare complex[float[32]] z (+ 1 2im))\n(declare complex w)\n"},
      {"const int n = 4; input float theta; output bit[2] out;",
       "(declare const int n 4)\n(declare input float theta)\n(declare output bit[2] out)\n"},
      {"array[int[8], 2, 3] m = {{1, 2, 3}, {4, 5, 6}};",
       "(declare array[int[8], 2, 3] m {{1 2 3} {4 5 6}})\n"},
      {"array[bit[4], 2] ab; bit c = measure q[0];",
       "(declare array[bit[4], 2] ab)\n(declare bit c (measure (index q 0)))\n"},
      {"let a = q[0:1] ++ r; let b = q[{0, 2}];",
       "(let a (++ (index q (range 0 _ 1)) r))\n(let b (index q {0 2}))\n"},
  });
}

TEST(SyntaxStatements, AssignmentsAndCalls) {
  ExpectTrees({
      {"x = 1; x += 2; x **= 2; m[1][0] <<= 1; c[0] = measure q[0];",
       "(= x 1)\n(+= x 2)\n(**= x 2)\n(<<= (index (index m 1) 0) 1)\n(= (index c 0) (measure (index q 0)))\n"},
      {"f(a[2:3], m[1]);", "(expression (call f (index a (range 2 _ 3)) (index m 1)))\n"},
      {"print(x, \"text\");", "(print x \"text\")\n"},
  });
}

TEST(SyntaxStatements, GateCallsAndModifiers) {
  // Parameters print in parentheses and a duration in brackets; `()` after `h` still prints as an
  // empty list.
  ExpectTrees({
      {"h q; cx q[0], q[1]; rx(pi / 2) q[0]; U(0, 0, 0) $1; x[100ns] q;",
       "(apply h q)\n(apply cx (index q 0) (index q 1))\n(apply rx ((/ pi 2)) (index q 0))\n"
       "(apply U (0 0 0) $1)\n(apply x [100ns] q)\n"},
      {"inv @ pow(2) @ ctrl(2) @ negctrl @ x a, b, c, d;",
       "(apply [inv pow(2) ctrl(2) negctrl] x a b c d)\n"},
      {"ctrl @ inv @ rz(0.5) a, b; pow(-1) @ s q;",
       "(apply [ctrl inv] rz (0.5f) a b)\n(apply [pow((- 1))] s q)\n"},
      {"gphase(pi); ctrl @ gphase(0.1) q; h() q;",
       "(apply gphase (pi))\n(apply [ctrl] gphase (0.1f) q)\n(apply h () q)\n"},
      {"measure q -> c; measure q[0]; measure $2 -> c[1]; reset $0; reset q; barrier; barrier q, $1;",
       "(measure q -> c)\n(measure (index q 0))\n(measure $2 -> (index c 1))\n(reset $0)\n(reset q)\n"
       "(barrier)\n(barrier q $1)\n"},
      {"delay[100ns] q; duration d = 1us; stretch s; box [10ns] { h q; } box { x q; }",
       "(pass-over delay [100ns] q)\n(declare duration d 1us)\n(declare stretch s)\n(box 10ns)\n  (apply h q)\n(box)\n"
       "  (apply x q)\n"},
      {"defcalgrammar \"openpulse\"; cal { waveform w = gaussian(1, 2); } defcal x $0 { play(w); } h q;",
       "(pass-over defcalgrammar)\n(pass-over cal)\n(pass-over defcal)\n(apply h q)\n"},
  });
}

// Empty gate bodies and empty parameter lists both print; parameters of `def` keep type, qualifier
// and name together.
TEST(SyntaxStatements, Definitions) {
  ExpectTrees({
      {"gate g(a, b) q, r { rz(a) q; cx q, r; } gate e q { } gate n() q { }",
       "(gate g (a b) (q r))\n  (apply rz (a) q)\n  (apply cx q r)\n(gate e (q))\n(gate n () (q))\n"},
      {"def f(int[8] a, qubit q, qubit[2] r, readonly array[int, #dim = 1] v, mutable array[float, 2] w) -> bit "
       "{ return measure q; }",
       "(def f ((int[8] a) (qubit q) (qubit[2] r) (readonly array[int, #dim=1] v) (mutable array[float, 2] w)) "
       "-> bit)\n  (return (measure q))\n"},
      {"def g() { return; } extern ex(int[8], float[64]) -> bit;",
       "(def g ())\n  (return)\n(extern ex (int[8] float[64]) -> bit)\n"},
  });
}

// The `else` of a nested `if` binds to the innermost `if`, as the indentation of the second case
// shows; empty statements ";;" leave no node.
TEST(SyntaxStatements, ControlFlow) {
  ExpectTrees({
      {"if (c == 1) x q; else { y q; z q; }",
       "(if (== c 1))\n  (apply x q)\n(else)\n  (apply y q)\n  (apply z q)\n"},
      {"if (a) if (b) x q; else y q;", "(if a)\n  (if b)\n    (apply x q)\n  (else)\n    (apply y q)\n"},
      {"for int i in [0:3] { x q[i]; } for uint j in {1, 5} h q; for int k in [0:2:8] { } for bit b in c { }",
       "(for int i (range 0 _ 3))\n  (apply x (index q i))\n(for uint j {1 5})\n  (apply h q)\n"
       "(for int k (range 0 2 8))\n(for bit b c)\n"},
      {"while (i < 3) { i += 1; if (i == 2) break; continue; } end;",
       "(while (< i 3))\n  (+= i 1)\n  (if (== i 2))\n    (break)\n  (continue)\n(end)\n"},
      {"switch (i) { case 0, 1 { x q; } case 2 { } default { h q; } }",
       "(switch i)\n  (case 0 1)\n    (apply x q)\n  (case 2)\n  (default)\n    (apply h q)\n"},
      {"{ x q; { y q; } }", "(block)\n  (apply x q)\n  (block)\n    (apply y q)\n"},
      {"#pragma a b\n@ann one\nh q;\n;;", "(pragma a b)\n(annotation ann one)\n(apply h q)\n"},
  });
}

TEST(SyntaxStatements, OlderDialect) {
  // In the older dialect numbers in gate parameters dump with the float suffix, e.g. the zeros of
  // `U(t, 0, 0)` become "0f".
  ExpectTrees({{"OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\n"
                "gate g(t) a, b { U(t, 0, 0) a; CX a, b; }\nopaque o(t) a;\n"
                "if (c == 1) g(pi) q[0], q[1];\nmeasure q -> c;\n",
                "(version 2.0)\n(include \"qelib1.inc\" built-in)\n(declare qreg[2] q)\n(declare creg[2] c)\n"
                "(gate g (t) (a b))\n  (apply U (t 0f 0f) a)\n  (apply CX a b)\n(opaque o (t) (a))\n(if (== c 1))\n"
                "  (apply g (pi) (index q 0) (index q 1))\n(measure q -> c)\n"}},
              Dialect::OpenQasm2);
}

// An else-if chain nests as deep as it is long: it prints in full on a
// 128 KiB stack, where printing by recursion over its levels would overflow.
TEST(SyntaxStatements, ElseIfChainPrintsOnASmallStack) {
  // 3000 branches nest 3000 levels deep, since each `else` holds the next `if`.
  constexpr int kBranches = 3000;
  std::string chain, chain_tree;
  for (int i = 0; i < kBranches; ++i) {
    // Branch i is indented 2 * i spaces, e.g. branch 2 by four spaces.
    const std::string indent(static_cast<size_t>(i) * 2, ' ');
    chain += "if (v == " + std::to_string(i) + ") x q; else\n";
    chain_tree += indent + "(if (== v " + std::to_string(i) + "))\n" + indent + "  (apply x q)\n" + indent + "(else)\n";
  }
  chain += "y q;\n";
  // The final `y q` sits below the last `else`, at 2 * 3000 = 6000 spaces.
  chain_tree += std::string(kBranches * 2, ' ') + "(apply y q)\n";

  // Parsing runs on the usual stack; only the dump is confined to the small stack.
  const ParsedProgram parsed_chain = ParseProgramText(chain, {});
  ASSERT_TRUE(parsed_chain.tree) << Outcome(parsed_chain);
  std::string chain_text;
  // The dump runs on a stack of 128 << 10 = 131072 bytes, so printing must not recurse once per
  // level of the chain.
  qasm_test::OnStackOf(size_t{128} << 10, [&] { chain_text = DumpStatements(parsed_chain.tree->statements); });
  EXPECT_EQ(chain_text, chain_tree);
}

// Statements keep their first token, names their own, and operators theirs.
TEST(SyntaxStatements, NodesKeepTheirSpans) {
  const ParsedProgram parsed = ParseProgramText("qubit q;\n  x = a + b * 2;\n  rz(t) q[1];\n", {});
  ASSERT_TRUE(parsed.tree);
  const auto& statements = parsed.tree->statements;
  ASSERT_EQ(statements.size(), 3u);
  // Formats a span as line:column+length, e.g. "2:9+1".
  const auto at = [](const SourceSpan& span) {
    return std::to_string(span.line) + ":" + std::to_string(span.column) + "+" + std::to_string(span.length);
  };
  const auto* assignment = statements[1]->As<AssignmentStatement>();
  ASSERT_NE(assignment, nullptr);
  EXPECT_EQ(at(statements[1]->span), "2:3+1");
  // A binary expression's span is its operator token: the `+` for the value, the `*` for its right
  // side.
  EXPECT_EQ(at(assignment->value->span), "2:9+1");
  EXPECT_EQ(at(assignment->value->As<BinaryExpression>()->right->span), "2:13+1");
  const auto* call = statements[2]->As<GateCall>();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(at(call->name.span), "3:3+2");
  EXPECT_EQ(at(call->parameters[0]->span), "3:6+1");
  // An index expression's span is its `[`, while its target keeps the name's own span.
  EXPECT_EQ(at(call->operands[0]->span), "3:10+1");
  EXPECT_EQ(at(call->operands[0]->As<IndexExpression>()->target->span), "3:9+1");
}

}  // namespace
}  // namespace zentrix::syntax_test
