// Gate calls with modifiers, user-defined gates, let, measure and reset, run
// as whole programs through the tree front end: the circuit each builds (its
// instructions in order, its measurements, the bits that wait for a run) or
// the code of its refusal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/qasm_messages.hpp"
#include "qasm/execution/program_outcome.hpp"

namespace zentrix::execution_test::gate_statement_behaviour {
namespace {

// Circuit qubits: a 0-1, b 2-3, c 4, q 5-9; classical bits: m 0-2, n 3-4.
const std::string kRegisters = "qubit[2] a; qubit[2] b; qubit c; qubit[5] q; bit[3] m; bit[2] n;\n";

struct StatementCase {
  std::string program;
  int32_t code;  // 0: the program runs
  const char* gates;
};

// Code and gates in one line, so that a failure shows both.
std::string Shown(int32_t code, const std::string& gates) { return "E" + std::to_string(code) + " " + gates; }

void Check(const StatementCase& c) {
  const BuiltCircuit built = BuildCircuit(kRegisters + c.program);
  EXPECT_EQ(Shown(built.code, built.gates), Shown(c.code, c.gates)) << c.program;
}

TEST(GateStatementBehaviour, ModifiersAndOperands) {
  const StatementCase cases[] = {
      {"ctrl @ x a[0], b[0];", 0, "cx 0 2"},
      {"negctrl @ x a[0], b[0];", 0, "x 0; cx 0 2; x 0"},
      {"negctrl @ rz(0.5) a, b;", 0, "x 0; x 1; crz(0.5) 0 2; crz(0.5) 1 3; x 0; x 1"},
      {"ctrl(2) @ x a[0], a[1], c;", 0, "ccx 0 1 4"},
      {"ctrl @ ctrl @ negctrl @ x a[0], a[1], b[0], c;", 0, "x 2; c3x 0 1 2 4; x 2"},
      {"negctrl(2) @ ctrl(2) @ x a[0], a[1], b[0], b[1], c;", 0, "x 0; x 1; c4x 0 1 2 3 4; x 0; x 1"},
      {"ctrl @ swap a[0], b[0], c, c;", 94, ""},
      {"ctrl @ swap a[0], b[0];", 96, ""},
      {"ctrl @ ctrl @ h a[0], b[0];", 94, ""},
      {"ctrl(5) @ x a[0], a[1], b[0], b[1], c, q[0];", 91, ""},
      {"ctrl @ x c;", 94, ""},
      {"negctrl @ x a, c;", 73, ""},
      {"ctrl(2) @ x a[0], b, c;", 73, ""},
      {"inv @ ctrl @ x a[0];", 90, ""},
      {"pow(2) @ inv @ cx c;", 93, ""},
      {"inv @ inv @ pow(2) @ cx c;", 92, ""},
      {"pow(1.5) @ x c;", 12, ""},
      {"pow(-1) @ x c;", 12, ""},
      {"pow(2 @ x c;", 7, ""},
      // The inverse when the inv total is odd; pow counts multiply; totals of 0.
      {"inv @ s c;", 0, "sdg 4"},
      {"inv @ inv @ s c;", 0, "s 4"},
      {"inv @ inv @ inv @ s c;", 0, "sdg 4"},
      {"pow(2) @ pow(3) @ x c;", 0, "x 4; x 4; x 4; x 4; x 4; x 4"},
      {"pow(0) @ x c;", 0, ""},
      {"ctrl(0) @ h c;", 0, "h 4"},
      {"negctrl(0) @ rx(1) c;", 0, "rx(1) 4"},
      {"pow(3) @ cx a[0], b[0];", 0, "cx 0 2; cx 0 2; cx 0 2"},
      {"inv @ cx a[0], b[0];", 0, "cx 0 2"},
      {"ctrl x a[0], b[0];", 22, ""},
      // Controlled u takes a fourth angle; u3 is inverted as circuit inversion does.
      {"ctrl @ u(1, 2, 3) a[0], b[0];", 0, "cu(1,2,3,0) 0 2"},
      {"ctrl @ p(1) a[0], b[0];", 0, "cp(1) 0 2"},
      {"ctrl @ sx a[0], b[0];", 0, "csx 0 2"},
      {"inv @ u3(1, 2, 3) c;", 0, "u(-1,-3,-2) 4"},
      {"inv @ cu(1, 2, 3, 4) a[0], b[0];", 0, "cu(-1,-3,-2,-4) 0 2"},
      {"inv @ c3sqrtx a[0], a[1], b[0], c;", 95, ""},
      {"inv @ rc3x a[0], a[1], b[0], c;", 95, ""},
      {"inv @ ct a[0], b[0];", 95, ""},
      // Operands: registers, slices, sets, negative indices, physical qubits.
      {"h a, b;", 0, "h 0; h 1; h 2; h 3"},
      {"h() c;", 0, "h 4"},
      {"h(0.5) a, c;", 0, "h 0; h 1; h 4"},
      {"cx a, b;", 0, "cx 0 2; cx 1 3"},
      {"cx a[0], q;", 73, ""},
      {"cx(0.5) a[0], b[0];", 88, ""},
      // A slice past the register's end is refused (the reader cut it short).
      {"x q[3:9];", 112, ""},
      {"x q[-1];", 0, "x 9"},
      {"x q[{4, 0}];", 0, "x 9; x 5"},
      {"x q[0:2:4];", 0, "x 5; x 7; x 9"},
      {"h q[7];", 41, ""},
      {"h $4;", 0, "h 4"},
      {"h $99;", 78, ""},
      {"h nothing;", 76, ""},
      {"gphase(pi);", 0, ""},
      {"barrier;", 0, "barrier 0; barrier 1; barrier 2; barrier 3; barrier 4; barrier 5; barrier 6; barrier 7; "
                      "barrier 8; barrier 9"},
      {"h a", 6, ""},
      {"rx(1 +) c;", 19, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

TEST(GateStatementBehaviour, UserDefinedGates) {
  const std::string g = "gate g(th) x0, x1 { rx(th) x0; cx x0, x1; }\n";
  const std::string nested = g + "gate outer(al) y0, y1 { g((al + 1) * 2) y1, y0; h y0; }\n";
  const StatementCase cases[] = {
      {g + std::string("g(0.5) a[0], b[0];"), 0, "rx(0.5) 0; cx 0 2"},
      {g + std::string("g(0.5) a, b;"), 0, "rx(0.5) 0; cx 0 2; rx(0.5) 1; cx 1 3"},
      {g + std::string("g(0.5) a, q;"), 75, ""},
      {nested + std::string("outer(0.5) a[0], b[0];"), 0, "rx(3) 2; cx 2 0; h 0"},
      {nested + std::string("inv @ outer(0.5) a[0], b[0];"), 0, "h 0; cx 2 0; rx(-3) 2"},
      {nested + std::string("pow(2) @ g(1) a[0], b[0];"), 0, "rx(1) 0; cx 0 2; rx(1) 0; cx 0 2"},
      {g + std::string("g(0.5, 1) a[0], b[0];"), 25, ""},
      {g + std::string("g(0.5) a[0];"), 23, ""},
      {g + std::string("g(0.5) a[0], b[0], c;"), 23, ""},
      {"g2 c; gate g2 x0 { x x0; }", 24, ""},
      {"gate e2 x0 { } e2 c; x c;", 0, "x 4"},
      {"gate w x0 { x $2; z x0; } w c;", 0, "x 2; z 4"},
      // A gate's body reaches only its own qubits and physical ones (the
      // language's rule; the reader let it name a global register).
      {"gate w x0 { x q[3]; } w c;", 76, ""},
      {"gate bad x0 { foo x0; } x c;", 22, ""},
      {"gate self x0 { self x0; }", 22, ""},  // a gate never calls itself
      {"n += measure a;", 27, ""},            // a bit register takes no arithmetic
      // Repetitions on every qubit of a register past the program's bound of 2^24 stop at once.
      {"gate e0 x0 { } pow(10000000) @ e0 q;", 23, ""},
      // A program gate's modifiers are read in order: the first count it refuses
      // decides, a control count below 1 or a negative power (E12), or the
      // repetitions' product passing 2^24 on the way (E23), which a later pow(0)
      // does not take back.
      {"gate e0 x0 { } ctrl(0) @ e0 c;", 12, ""},
      {"gate e0 x0 { } negctrl(-1) @ e0 c;", 12, ""},
      {"gate e0 x0 { } pow(-2) @ e0 c;", 12, ""},
      {"gate e0 x0 { } pow(5000) @ pow(5000) @ e0 c;", 23, ""},
      {"gate e0 x0 { } pow(5000) @ pow(5000) @ pow(0) @ e0 c;", 23, ""},
      {"gate e0 x0 { } pow(5000) @ pow(5000) @ ctrl(0) @ e0 a[0], c;", 23, ""},
      {"gate e0 x0 { } ctrl(0) @ pow(5000) @ pow(5000) @ e0 a[0], c;", 12, ""},
      {"gate w x0 { x x0; } pow(0) @ pow(100000) @ pow(100000) @ w c;", 0, ""},
      {"gate w x0 { x x0; } pow(2) @ negctrl @ inv @ w a[0], c;", 0, "x 0; cx 0 4; x 0; x 0; cx 0 4; x 0"},
      {"gate f1 x0 { f2 x0; } gate f2 x0 { f1 x0; } f1 c;", 24, ""},  // a gate is defined before it is applied
      {"gate gp x0 { gphase(1); } gp c;", 0, ""},
      // A delay past 2^31 - 1 ns, as a top-level delay may last; past int64 ns it is out of range.
      {"gate d x0 { delay(3000000000) x0; } d c;", 0, "delay(3e+09) 4"},
      {"gate d x0 { delay(1e19) x0; } d c;", 23, ""},
      // Repetitions that multiply past the bound stop instead of running for ages.
      {"pow(100000) @ pow(100000) @ x c;", 23, ""},
      // Definitions named like built-in gates: the body, unless it computes the built-in.
      {"gate h x0 { x x0; } h c;", 0, "x 4"},
      {"gate rzz(p0) x0, x1 { cx x0, x1; } rzz(0.5) a[0], b[0];", 0, "cx 0 2"},
      {"gate ccx x0, x1, x2 { } ccx a[0], a[1], c;", 0, ""},
      {"gate h x0 { U(pi / 2, 0, pi) x0; } h c;", 0, "h 4"},
      {"gate rzz(p0) x0, x1 { cx x0, x1; rz(p0) x1; cx x0, x1; } rzz(0.5) a[0], b[0];", 0, "rzz(0.5) 0 2"},
      {"gate h(p0) x0 { }", 1, ""},
      {"gate rzz x0, x1 { }", 1, ""},
      {"gate ccx x0, x1 { }", 1, ""},
      {"gate reset x0 { }", 1, ""},
      // inv reaches every body statement; one without an inverse refuses the call whole.
      {g + std::string("inv @ g(0.5) a[0], b[0];"), 0, "cx 0 2; rx(-0.5) 0"},
      {"gate r3 x0, x1, x2, x3 { x x0; rc3x x0, x1, x2, x3; } inv @ r3 a[0], a[1], b[0], c;", 95, ""},
      {"gate rs x0 { x x0; reset x0; } inv @ rs c;", 22, ""},
      {"gate in1 x0 { ct x0, c; } gate in2 x0 { x x0; in1 x0; } inv @ in2 a[0];", 76, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

TEST(GateStatementBehaviour, LetAliases) {
  const StatementCase cases[] = {
      {"let al = q[1:3]; x al;", 0, "x 6; x 7; x 8"},
      {"let al = q[1:3]; let b2 = q[{4, 0}] ++ al; x b2;", 0, "x 9; x 5; x 6; x 7; x 8"},
      {"let al = q[1:3]; cx al[0:1], a;", 0, "cx 6 0; cx 7 1"},
      {"let d2 = q ++ m;", 29, ""},
      {"let e2 = m ++ q;", 55, ""},
      {"let f2 = q m;", 54, ""},
      {"let g2 q;", 53, ""},
      {"let zz = nothing;", 29, ""},
      {"let 5 = q;", 1, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

struct MeasureCase {
  std::string program;
  int32_t code;
  const char* measured;
  std::vector<int64_t> pending;
};

TEST(GateStatementBehaviour, MeasureStatementsAndAssignments) {
  const MeasureCase cases[] = {
      {"measure q[0:2] -> m;", 0, "5->0; 6->1; 7->2", {0, 1, 2}},
      {"measure q[{2, 0}] -> m[1:2];", 0, "7->1; 5->2", {1, 2}},
      {"measure q[1] -> m[0]; measure q[0] -> m[0]; m[1:2] = measure q[3:4];", 0, "6->0; 5->0; 8->1; 9->2",
       {0, 1, 2}},
      {"n = measure a;", 0, "0->3; 1->4", {3, 4}},
      {"n[1] = measure c;", 0, "4->4", {4}},
      {"n ^= measure b;", 0, "2->3; 3->4", {3, 4}},
      {"measure q -> m;", 58, "", {}},
      {"m = measure q;", 49, "", {}},
      {"m[0] = measure q[0:1];", 18, "", {}},
      {"measure c;", 64, "", {}},
      {"measure c -> m[0] x c;", 9, "", {0}},
      {"measure c -> nothing;", 28, "", {}},
      {"measure m -> m;", 29, "", {}},
      {"n = measure m;", 29, "", {}},
      {"const int k = 1; k = measure c;", 56, "", {}},
  };
  for (const MeasureCase& c : cases) {
    const BuiltCircuit built = BuildCircuit(kRegisters + c.program);
    EXPECT_EQ(Shown(built.code, built.measured), Shown(c.code, built.code == 0 ? c.measured : "")) << c.program;
    if (built.code == 0) {
      EXPECT_EQ(built.pending, c.pending) << c.program;
    }
  }
  // A measurement into an alias of bits measures into the bits it names.
  const BuiltCircuit aliased = BuildCircuit(kRegisters + "let al = m[1:2]; al = measure b;");
  EXPECT_EQ(Shown(aliased.code, aliased.measured), "E0 2->1; 3->2");
  EXPECT_EQ(aliased.pending, (std::vector<int64_t>{1, 2}));
}

TEST(GateStatementBehaviour, ResetEveryAddressedQubitOnce) {
  const StatementCase cases[] = {
      {"reset q[1:2];", 0, "reset 6; reset 7"},
      {"reset a x;", 9, ""},  // a word after the operand is no statement (the reader passed it over)
      {"reset m;", 29, ""},
      {"reset nothing;", 29, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

// Outcomes where the tree keeps its own code, the reader's (in the comments)
// having come from how it walked the tokens.
TEST(GateStatementBehaviour, TheTreesOwnOutcomes) {
  const StatementCase cases[] = {
      {"h();", 69, ""},                                   // a call, of no subroutine (the reader: E76)
      {"gate w x0 { x $10; }", 0, ""},                    // a body's operands are checked when it is called (E23)
      {"gate w x0 { x q; }", 0, ""},                      // likewise (E10)
      {"gate e0 x0 { } gate w x0 { e0; } w c;", 18, ""},  // E74
      {"gate cphase(l) x0 { } x c;", 1, ""},              // cphase is a library word of two qubits (runs)
      {"let c2 = q[{7}];", 41, ""},                       // an index past the register (E23)
      {"let q = q[0];", 109, ""},                         // the qubit name's own code (E2)
      // An integer converts to a bit register, as the language's casts allow (E49).
      {"bit[2] cc; cc = 1;", 0, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

// Statements pieced together at random from the words gate statements are
// made of: each program ends in a circuit or in a numbered report.
TEST(GateStatementBehaviour, RandomStatementsEndInACircuitOrANumberedReport) {
  static const std::vector<std::string> kPieces = {
      "ctrl @", "negctrl @", "inv @", "pow(2) @", "ctrl(2) @", "pow(0) @", "ctrl", "@", "x", "h", "cx", "ccx",
      "rx(0.5)", "u(1, 2, 3)", "cu(1, 2, 3, 4)", "c3sqrtx", "rc3x", "ct", "swap", "g(0.5)", "g", "w", "al",
      "a", "b", "c", "q", "q[1:3]", "q[{4, 0}]", "q[-1]", "q[9]", "$4", "$40", ",", ";", "(", ")", "[", "]",
      "measure", "->", "m", "m[0]", "= measure", "reset", "let al =", "++", "gate w x0 { g(1) x0, x0; x x0; }",
      "gate g(t0) x0, x1 { rx(t0 * 2) x0; cx x0, x1; }", "gate h x0 { }", "gate rzz x0 { }", "gphase(1)",
      "delay(3000000000)", "barrier", "nop", "pi", "1.5", "-"};
  std::mt19937 random(20261214);
  const auto pick = [&] { return kPieces[std::uniform_int_distribution<size_t>(0, kPieces.size() - 1)(random)]; };
  for (int run = 0; run < 3000; ++run) {
    std::string program;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    for (int k = 0; k < pieces; ++k) program += pick() + (k % 4 == 3 ? ";\n" : " ");
    const BuiltCircuit built = BuildCircuit(kRegisters + program);
    if (built.code != 0) {
      EXPECT_FALSE(QASMErrorMessage(built.code).empty()) << "E" << built.code << " in\n" << program;
    }
  }
}

}  // namespace
}  // namespace zentrix::execution_test::gate_statement_behaviour
