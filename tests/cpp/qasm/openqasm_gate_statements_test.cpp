// OpenQASM 3 gate calls with modifiers, user-defined gates, measure, reset and
// let, run as whole programs with the gate methods recorded instead of called.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {
namespace {

// Circuit qubits: a 0-1, b 2-3, c 4, q 5-9; classical bits: m 0-2, n 3-4.
const std::string kRegisters = "qubit[2] a; qubit[2] b; qubit c; qubit[5] q; bit[3] m; bit[2] n;\n";

// Outcome of one RunProgram call: ok is set only when RunProgramText returns without throwing
// RunTimeError. code, calls and pending are taken whether or not it throws. measured is filled
// only after success.
struct ProgramRun {
  bool ok = false;
  int32_t code = 0;
  std::string calls;     // "name(values) qubits" per recorded gate method call
  std::string measured;  // "qubit->clbit" per measurement of the circuit
  std::vector<int64_t> pending;
};

// Runs kRegisters followed by body on a fresh reader, so each case starts from the same register
// layout and no case sees gates or aliases from another.
ProgramRun RunProgram(const std::string& body) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;
  ProgramRun run;
  // Each recorded call is the gate name, then its values in parentheses joined by commas, then the
  // qubit indices; for example rx with value 0.5 on circuit qubit 0 appends "rx(0.5) 0", and
  // entries are joined by "; ".
  reader.gate_call_hook = [&](QuantumCircuit&, const CircuitGate& gate, std::span<const int64_t> qubits,
                            std::span<const double> values) {
    std::ostringstream text;
    if (!run.calls.empty()) text << "; ";
    text << gate.Name();
    // Values go through default stream formatting, which is why an angle of 3.0 is expected as
    // "rx(3) 2" with no decimals.
    for (size_t k = 0; k < values.size(); ++k) text << (k == 0 ? "(" : ",") << values[k];
    if (!values.empty()) text << ')';
    for (int64_t qubit : qubits) text << ' ' << qubit;
    run.calls += text.str();
    return true;
  };
  try {
    // kRegisters ends in a line end, so the body's statements start on a line of their own after
    // the declarations of a, b, c, q, m and n.
    auto circuit = reader.RunProgramText(kRegisters + body, "", "", false, {}, 0.0);
    run.ok = true;
    for (const InstructionPtr& instruction : circuit->instruction_list) {
      // Instructions without classical bits are passed over, so only measurements are written,
      // each as its first qubit and first classical bit; measure q[0] -> m[0] gives "5->0", since
      // q starts at circuit qubit 5.
      if (instruction->clbits.empty()) continue;
      if (!run.measured.empty()) run.measured += "; ";
      run.measured += std::to_string(instruction->qubits[0]) + "->" + std::to_string(instruction->clbits[0]);
    }
  } catch (const RunTimeError&) {
    run.ok = false;
  }
  // Read after a success too, so a case that expects code 0 also fails if the reader set an error
  // code without throwing.
  run.code = reader.errorCode;
  run.pending = reader.pendingMeasuredClbits;
  return run;
}

// One gate-statement case: the program is run after kRegisters, and calls is the exact hook text
// expected, empty when nothing may be recorded.
struct StatementCase {
  std::string program;
  int32_t code;  // 0: the program runs
  const char* calls;
};

void Check(const StatementCase& c) {
  const ProgramRun run = RunProgram(c.program);
  EXPECT_EQ(run.ok, c.code == 0) << c.program;
  // Code and calls in one line, so that a failure shows both.
  EXPECT_EQ("E" + std::to_string(run.code) + " " + run.calls, "E" + std::to_string(c.code) + " " + c.calls)
      << c.program;
}

TEST(OpenQASMGateCalls, ModifiersAndOperands) {
  // negctrl wraps the call in x on each negated control, before and after it. ctrl @ ctrl @
  // negctrl @ x on four operands becomes c3x, with x on the negated qubit 2. pow(2) @ pow(3)
  // multiplies to six calls. Every refused case expects no recorded text.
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
      {"x q[3:9];", 0, "x 8; x 9"},
      {"x q[-1];", 0, "x 9"},
      {"x q[{4, 0}];", 0, "x 9; x 5"},
      {"x q[0:2:4];", 0, "x 5; x 7; x 9"},
      {"h q[7];", 41, ""},
      {"h $4;", 0, "h 4"},
      {"h $99;", 78, ""},
      {"h nothing;", 76, ""},
      {"h();", 76, ""},
      {"gphase(pi);", 0, ""},
      {"barrier;", 0, "barrier 0 1 2 3 4 5 6 7 8 9"},
      {"h a", 6, ""},
      {"rx(1 +) c;", 19, ""},
  };
  // With q at circuit qubits 5-9, x q[{4, 0}] expects 9 then 5 in the set's order, and q[0:2:4]
  // steps by 2 to 5, 7 and 9.
  for (const StatementCase& c : cases) Check(c);
}

// Gate bodies are expanded into recorded calls with their parameters substituted. outer(0.5) calls
// g((0.5 + 1) * 2) = g(3) on y1, y0, which are b[0] and a[0], giving rx(3) 2; cx 2 0; h 0. inv @
// outer reverses that order and negates the angle.
TEST(OpenQASMGateCalls, UserDefinedGates) {
  const std::string g = "gate g(th) x0, x1 { rx(th) x0; cx x0, x1; }\n";
  const std::string nested = g + "gate outer(al) y0, y1 { g((al + 1) * 2) y1, y0; h y0; }\n";
  // In the f0 to f5 chain each level calls the one below four times, so one f5 holds 4^5 = 1024 f0
  // calls. pow(12500) takes that to 12,800,000, and pow(100000) @ pow(100000) to 10^10; both are
  // expected to be refused with code 23.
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
      {"gate w x0 { x q[3]; } w c;", 0, "x 8"},
      {"gate w x0 { x $10; }", 23, ""},
      {"gate w x0 { x q; }", 10, ""},
      {"gate bad x0 { foo x0; } x c;", 22, ""},
      {"gate self x0 { self x0; }", 22, ""},
      {"gate f1 x0 { f2 x0; } gate f2 x0 { f1 x0; } f1 c;", 35, ""},
      {"gate d x0 { delay(3000000000) x0; } d c;", 23, ""},
      {"gate gp x0 { gphase(1); } gp c;", 0, ""},
      {"gate e0 x0 { } gate w x0 { e0; } w c;", 74, ""},
      // Repetitions that multiply past the bound stop instead of running for ages.
      {"pow(100000) @ pow(100000) @ x c;", 23, ""},
      {"gate f0 x0 { } gate f1 x0 { f0 x0; f0 x0; f0 x0; f0 x0; } gate f2 x0 { f1 x0; f1 x0; f1 x0; f1 x0; }"
       " gate f3 x0 { f2 x0; f2 x0; f2 x0; f2 x0; } gate f4 x0 { f3 x0; f3 x0; f3 x0; f3 x0; }"
       " gate f5 x0 { f4 x0; f4 x0; f4 x0; f4 x0; } pow(12500) @ f5 c;", 23, ""},
      // Definitions named like built-in gates: the body, unless it computes the built-in.
      {"gate h x0 { x x0; } h c;", 0, "x 4"},
      {"gate rzz(p0) x0, x1 { cx x0, x1; } rzz(0.5) a[0], b[0];", 0, "cx 0 2"},
      {"gate ccx x0, x1, x2 { } ccx a[0], a[1], c;", 0, ""},
      {"gate h x0 { U(pi / 2, 0, pi) x0; } h c;", 0, "h 4"},
      {"gate rzz(p0) x0, x1 { cx x0, x1; rz(p0) x1; cx x0, x1; } rzz(0.5) a[0], b[0];", 0, "rzz(0.5) 0 2"},
      {"gate cphase(l) x0 { } x c;", 0, "x 4"},
      {"gate h(p0) x0 { }", 1, ""},
      {"gate rzz x0, x1 { }", 1, ""},
      {"gate ccx x0, x1 { }", 1, ""},
      {"gate reset x0 { }", 1, ""},
      // inv reaches every body statement; one without an inverse refuses the call whole.
      {g + std::string("inv @ g(0.5) a[0], b[0];"), 0, "cx 0 2; rx(-0.5) 0"},
      {"gate r3 x0, x1, x2, x3 { x x0; rc3x x0, x1, x2, x3; } inv @ r3 a[0], a[1], b[0], c;", 95, ""},
      {"gate rs x0 { x x0; reset x0; } inv @ rs c;", 22, ""},
      {"gate in1 x0 { ct x0, c; } gate in2 x0 { x x0; in1 x0; } inv @ in2 a[0];", 95, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

// A let alias resolves to circuit qubits in the order of its parts: b2 = q[{4, 0}] ++ al lists 9
// and 5 before al's 6, 7 and 8, and cx al[0:1], a pairs 6 with 0 and 7 with 1.
TEST(OpenQASMGateCalls, LetAliases) {
  const StatementCase cases[] = {
      {"let al = q[1:3]; x al;", 0, "x 6; x 7; x 8"},
      {"let al = q[1:3]; let b2 = q[{4, 0}] ++ al; x b2;", 0, "x 9; x 5; x 6; x 7; x 8"},
      {"let al = q[1:3]; cx al[0:1], a;", 0, "cx 6 0; cx 7 1"},
      {"let c2 = q[{7}];", 23, ""},
      {"let d2 = q ++ m;", 29, ""},
      {"let e2 = m ++ q;", 55, ""},
      {"let f2 = q m;", 54, ""},
      {"let g2 q;", 53, ""},
      {"let q = q[0];", 2, ""},
      {"let zz = nothing;", 29, ""},
      {"let 5 = q;", 1, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

// Like StatementCase, but checked against the circuit's measurements and the reader's pending
// classical bits.
struct MeasureCase {
  std::string program;
  int32_t code;
  const char* measured;
  std::vector<int64_t> pending;
};

// n covers clbits 3-4, so n = measure a writes 0->3 and 1->4. Measuring into m[0] twice leaves
// clbit 0 only once in pending. The case refused with code 9 still expects {0}, from the
// measurement that comes before the error.
TEST(OpenQASMMeasure, StatementsAndAssignments) {
  const MeasureCase cases[] = {
      {"measure q[0:2] -> m;", 0, "5->0; 6->1; 7->2", {0, 1, 2}},
      {"measure q[{2, 0}] -> m[1:2];", 0, "7->1; 5->2", {1, 2}},
      {"measure q[1] -> m[0]; measure q[0] -> m[0]; m[1:2] = measure q[3:4];", 0, "6->0; 5->0; 8->1; 9->2",
       {0, 1, 2}},
      {"n = measure a;", 0, "0->3; 1->4", {3, 4}},
      {"n[1] = measure c;", 0, "4->4", {4}},
      {"n ^= measure b;", 0, "2->3; 3->4", {3, 4}},
      {"let al = m[1:2]; al = measure b;", 0, "2->1; 3->2", {1, 2}},
      {"measure q -> m;", 58, "", {}},
      {"m = measure q;", 49, "", {}},
      {"m[0] = measure q[0:1];", 18, "", {}},
      {"measure c;", 64, "", {}},
      {"measure c -> m[0] x c;", 9, "", {0}},
      {"measure c -> nothing;", 28, "", {}},
      {"measure m -> m;", 29, "", {}},
      {"n = measure m;", 29, "", {}},
      {"n += measure a;", 27, "", {}},
      {"const int k = 1; k = measure c;", 56, "", {}},
      {"bit[2] cc; cc = 1;", 49, "", {}},
  };
  for (const MeasureCase& c : cases) {
    const ProgramRun run = RunProgram(c.program);
    EXPECT_EQ(run.ok, c.code == 0) << c.program;
    EXPECT_EQ("E" + std::to_string(run.code) + " " + run.measured,
              "E" + std::to_string(c.code) + " " + (run.ok ? c.measured : "")) << c.program;
    EXPECT_EQ(run.pending, c.pending) << c.program;
  }
}

// Resets reach the hook like gate calls, once per addressed qubit, as "reset" with the qubit
// index; a classical register and an unknown name both give code 29.
TEST(OpenQASMReset, EveryAddressedQubitOnce) {
  const StatementCase cases[] = {
      {"reset q[1:2];", 0, "reset 6; reset 7"},
      {"reset a x;", 0, "reset 0; reset 1"},  // the token after the operand is not examined
      {"reset m;", 29, ""},
      {"reset nothing;", 29, ""},
  };
  for (const StatementCase& c : cases) Check(c);
}

// Statements pieced together at random from the words gate statements are made
// of: each program ends in a circuit or in a numbered report.
TEST(OpenQASMGateCalls, RandomStatementsEndInACircuitOrANumberedReport) {
  // Fragments that make valid and invalid statements: gate definitions that shadow or misuse
  // built-in names, out-of-range operands such as q[9] and $40, and stray punctuation.
  static const std::vector<std::string> kPieces = {
      "ctrl @", "negctrl @", "inv @", "pow(2) @", "ctrl(2) @", "pow(0) @", "ctrl", "@", "x", "h", "cx", "ccx",
      "rx(0.5)", "u(1, 2, 3)", "cu(1, 2, 3, 4)", "c3sqrtx", "rc3x", "ct", "swap", "g(0.5)", "g", "w", "al",
      "a", "b", "c", "q", "q[1:3]", "q[{4, 0}]", "q[-1]", "q[9]", "$4", "$40", ",", ";", "(", ")", "[", "]",
      "measure", "->", "m", "m[0]", "= measure", "reset", "let al =", "++", "gate w x0 { g(1) x0, x0; x x0; }",
      "gate g(t0) x0, x1 { rx(t0 * 2) x0; cx x0, x1; }", "gate h x0 { }", "gate rzz x0 { }", "gphase(1)",
      "delay(3000000000)", "barrier", "nop", "pi", "1.5", "-"};
  // A fixed seed, so every run of the test builds the same 3000 programs and a failure can be
  // repeated.
  std::mt19937 random(20261214);
  const auto pick = [&] { return kPieces[std::uniform_int_distribution<size_t>(0, kPieces.size() - 1)(random)]; };
  for (int run = 0; run < 3000; ++run) {
    std::string program;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    // Every fourth piece is followed by a semicolon and a line end, so longer programs hold
    // several statements.
    for (int k = 0; k < pieces; ++k) program += pick() + (k % 4 == 3 ? ";\n" : " ");
    OpenQASM reader(RunSettings{});
    reader.quiet = true;
    try {
      reader.RunProgramText(kRegisters + program, "", "", false, {}, 0.0);
    } catch (const RunTimeError& error) {
      const std::string text = error.what();
      // A refusal must never carry code 0: the message may not contain "Error E0:", and the
      // reader's errorCode must be set.
      EXPECT_EQ(text.find("Error E0:"), std::string::npos) << text << "\nin\n" << program;
      EXPECT_NE(reader.errorCode, 0) << text << "\nin\n" << program;
    }
  }
}

}  // namespace
}  // namespace zentrix
