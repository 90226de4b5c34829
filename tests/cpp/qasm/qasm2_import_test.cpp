/*
 * Imports OpenQASM 2 sources through the shared test helpers and checks what they yield: Import
 * returns the circuit, Calls and Params list its recorded gate calls with qubit indices and
 * values, and RefuseText returns the code of a refused source. The tests cover register layout,
 * broadcasting, conditions, built-in and user gates, parameter expressions, bounds on registers
 * and gate nesting, interrupts and the reuse of one importer. The QASM2FileImport fixture writes
 * sources into a temporary directory of each test's own, so that include lookup and the wording of
 * file reports can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "qasm2_test_support.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {
namespace {

using qasm2_test::Calls;
using qasm2_test::FirstLine;
using qasm2_test::Import;
using qasm2_test::Params;
using qasm2_test::RefuseText;
using Strings = std::vector<std::string>;


// Registers are laid end to end in declaration order: b's qubit follows q's two at index 2, d's
// bit follows c's two at 2, and "measure q -> c" becomes one measure per bit.
TEST(QASM2Import, ReadsTheRegistersAndStatementsOfAStrictSource) {
  const auto circuit = Import(
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\nqreg b[1];\ncreg c[2];\ncreg d[1];\n"
      "h q[0];\ncx q[0],q[1];\nmeasure q -> c;\nmeasure b[0] -> d[0];\n",
      true);
  EXPECT_EQ(circuit->num_qubits, 3u);
  EXPECT_EQ(circuit->num_clbits, 3u);
  ASSERT_EQ(circuit->quantum_registers.size(), 2u);
  EXPECT_EQ(circuit->quantum_registers[1]->name, "b");
  EXPECT_EQ(circuit->quantum_registers[1]->start, 2);
  EXPECT_EQ(circuit->classical_registers[1]->start, 2);
  EXPECT_EQ(Calls(*circuit), (Strings{"h 0", "cx 0 1", "measure 0 -> 0", "measure 1 -> 1", "measure 2 -> 2"}));
}

// Several words land on one gate: u3, u and U record as "u", cnot as cx, cphase as cp and id as i;
// Params index 27 holds cu's four values and index 37 the valueless id.
TEST(QASM2Import, AppliesEachGateWordWithItsQubitsAndAngles) {
  const auto circuit = Import(
      "qreg q[5];\n"
      "u3(1,2,3) q[0]; u(1,2,3) q[1]; U(1,2,3) q[2]; u2(0.5,0.25) q[0]; u1(0.5) q[0]; u0(0.5) q[0];\n"
      "p(0.5) q[0]; phase(0.5) q[1]; rx(0.1) q[0]; ry(0.2) q[0]; rz(0.3) q[0];\n"
      "CX q[0],q[1]; cnot q[1],q[0]; cy q[0],q[1]; cz q[0],q[1]; ch q[0],q[1]; csx q[0],q[1];\n"
      "swap q[0],q[1]; iswap q[0],q[1]; ecr q[0],q[1];\n"
      "cp(0.5) q[0],q[1]; cphase(0.5) q[1],q[0]; crx(0.5) q[0],q[1]; cry(0.5) q[0],q[1]; crz(0.5) q[0],q[1];\n"
      "cu1(0.5) q[0],q[1]; cu3(1,2,3) q[0],q[1]; cu(1,2,3,4) q[0],q[1]; rxx(0.5) q[0],q[1]; rzz(0.5) q[0],q[1];\n"
      "ccx q[0],q[1],q[2]; rccx q[0],q[1],q[2]; cswap q[0],q[1],q[2];\n"
      "c3x q[0],q[1],q[2],q[3]; rc3x q[0],q[1],q[2],q[3]; c3sqrtx q[0],q[1],q[2],q[3];\n"
      "c4x q[0],q[1],q[2],q[3],q[4];\n"
      "id q[0]; x q[0]; y q[0]; z q[0]; s q[0]; sdg q[0]; t q[0]; tdg q[0]; sx q[0]; sxdg q[0]; reset q[0];\n");
  EXPECT_EQ(Calls(*circuit),
            (Strings{"u 0", "u 1", "u 2", "u2 0", "u1 0", "u0 0", "p 0", "p 1", "rx 0", "ry 0", "rz 0",
                     "cx 0 1", "cx 1 0", "cy 0 1", "cz 0 1", "ch 0 1", "csx 0 1", "swap 0 1", "iswap 0 1",
                     "ecr 0 1", "cp 0 1", "cp 1 0", "crx 0 1", "cry 0 1", "crz 0 1", "cu1 0 1", "cu3 0 1",
                     "cu 0 1", "rxx 0 1", "rzz 0 1", "ccx 0 1 2", "rccx 0 1 2", "cswap 0 1 2", "c3x 0 1 2 3",
                     "rc3x 0 1 2 3", "c3sqrtx 0 1 2 3", "c4x 0 1 2 3 4", "i 0", "x 0", "y 0", "z 0", "s 0",
                     "sdg 0", "t 0", "tdg 0", "sx 0", "sxdg 0", "reset 0"}));
  const auto params = Params(*circuit);
  EXPECT_EQ(params[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(params[2], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(params[3], (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(params[27], (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(params[37], std::vector<double>{});
}

// A plain quiet importer, not the recording one, so the circuit's own gate methods build the
// instructions: h q gives one h per qubit, barrier q one barrier per qubit, and only the
// conditioned x has its condition set.
TEST(QASM2Import, TheCircuitsGateMethodsBuildTheInstructions) {
  qasm2 importer;
  importer.quiet = true;
  const auto circuit = importer.ImportText(
      "qreg q[2];\ncreg c[2];\nh q;\nrz(pi/4) q[1];\nif (c == 1) x q[0];\nbarrier q;\nreset q[0];\n"
      "delay(100) q[1];\n",
      "", "append", false);
  struct Expected {
    Gates opcode;
    std::vector<int64_t> qubits;
  };
  const std::vector<Expected> expected = {{GateH, {0}},       {GateH, {1}},       {GateRz, {1}}, {GateX, {0}},
                                          {GateBarrier, {0}}, {GateBarrier, {1}}, {GateReset, {0}},
                                          {GateDelay, {1}}};
  ASSERT_EQ(circuit->instruction_list.size(), expected.size());
  size_t n = 0;
  for (const InstructionPtr& instruction : circuit->instruction_list) {
    EXPECT_EQ(instruction->opcode, expected[n].opcode) << n;
    EXPECT_EQ(instruction->qubits, expected[n].qubits) << n;
    EXPECT_EQ(instruction->condition.is_set, expected[n].opcode == GateX) << n;
    ++n;
  }
  // The third instruction is rz with pi/4, the fourth the x conditioned on the whole register c
  // equal to 1.
  const InstructionPtr& rz = *std::next(circuit->instruction_list.begin(), 2);
  EXPECT_EQ(rz->params, std::vector<double>{kPi / 4});
  const ClassicalCondition& condition = (*std::next(circuit->instruction_list.begin(), 3))->condition;
  EXPECT_EQ(condition.kind, ConditionOnRegister);
  EXPECT_EQ(condition.classical_register.name, "c");
  EXPECT_EQ(condition.value, 1u);
}

// An empty call list with code 0 means an import with no calls, as reset on the empty register w.
// A register operand broadcasts only as the sole operand of a one-qubit word without values; a
// register beside other operands, a valued word on a register or on several qubits, and a wrong
// value count are refused with 18.
TEST(QASM2Import, OneQubitWordsBroadcastOverOneWholeRegister) {
  struct Case {
    std::string statement;
    Strings calls;  // empty with a code: refused
    int32_t code = 0;
  };
  const std::vector<Case> cases = {
      {"h q;", {"h 0", "h 1", "h 2"}},
      {"h q[2], q[0];", {"h 2", "h 0"}},
      {"reset b;", {"reset 3", "reset 4"}},
      {"reset w;", {}},
      {"h(0.3) q[0];", {"h 0"}},  // parameters of these words are ignored
      {"x q, b;", {}, 18},        // nothing may be dropped
      {"x q[0], b;", {}, 18},
      {"cx q, b;", {}, 18},
      {"cx q[0], q[1], b;", {}, 18},
      {"rx(0.5) q;", {}, 18},
      {"rx(0.5) q[0], q[1];", {}, 18},
      {"u(1, 2, 3) q;", {}, 18},
      {"u2(0.5) q[0];", {}, 18},
      {"cu(0.1, 0.2, 0.3) q[0], q[1];", {}, 18},
      {"c4x q[0], q[1], q[2], b[0], b[1];", {"c4x 0 1 2 3 4"}},
  };
  const std::string prefix = "qreg q[3];\nqreg b[2];\nqreg w[0];\n";
  for (const Case& c : cases) {
    if (c.code != 0) {
      EXPECT_EQ(RefuseText(prefix + c.statement).code, c.code) << c.statement;
    } else {
      EXPECT_EQ(Calls(*Import(prefix + c.statement)), c.calls) << c.statement;
    }
  }
}

// A barrier takes every qubit of every operand in written order, an empty register gives a barrier
// over nothing, and a condition leaves no mark on a barrier's call.
TEST(QASM2Import, BarriersCoverEveryOperandInOrderAndTakeNoCondition) {
  const auto circuit =
      Import("qreg q[2];\nqreg b[2];\nqreg w[0];\ncreg c[1];\nbarrier q, b;\nbarrier b[1], q;\nbarrier w;\n"
             "if (c == 1) barrier q[0];\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"barrier 0 1 2 3", "barrier 3 0 1", "barrier", "barrier 0"}));
}

// c[1] is bit 3 because a's two bits come first; a condition marks every gate its statement
// expands to, and c == 32 passes because the bound is 2 to the five classical bits of all
// registers, not c's own three.
TEST(QASM2Import, ConditionsMarkEveryGateOfTheStatement) {
  const auto circuit = Import(
      "qreg q[3];\ncreg a[2];\ncreg c[3];\n"
      "if (c == 3) x q[0];\nif (c[1] == 1) x q[0];\nif (c == 2) h q;\n"
      "if (c == 1) measure q[0] -> c[1];\nif(a==3) measure q -> c;\n"
      "if (c == 32) x q[1];\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"x 0 if c==3", "x 0 if bit 3==1", "h 0 if c==2", "h 1 if c==2",
                                      "h 2 if c==2", "measure 0 -> 3 if c==1", "measure 0 -> 2 if a==3",
                                      "measure 1 -> 3 if a==3", "measure 2 -> 4 if a==3", "x 1 if c==32"}))
      << "2 to the count of all five classical bits is the bound";
}

// The bound is inclusive: with three bits 8 is taken and 9 refused with 37.
TEST(QASM2Import, AConditionValueAboveTwoToTheClassicalBitCountIsRefused) {
  const std::string prefix = "qreg q[3];\ncreg c[3];\n";
  EXPECT_EQ(Calls(*Import(prefix + "if (c == 8) x q[0];")), Strings{"x 0 if c==8"});
  EXPECT_EQ(RefuseText(prefix + "if (c == 9) x q[0];").code, 37);
  EXPECT_EQ(RefuseText(prefix + "if (c == 99) h q;").code, 37);
}

// Values are unsigned 64-bit: 2^64 - 1 passes with 64 bits in all, 2^64 does not fit and gives 12,
// and 2^33 against 32 bits gives 37.
TEST(QASM2Import, ConditionValuesAreUnsigned64BitNumbers) {
  const auto circuit = Import("qreg q[1];\ncreg w[32];\ncreg v[32];\n"
                              "if (w == 2147483648) x q[0];\nif (v == 18446744073709551615) x q[0];");
  EXPECT_EQ(Calls(*circuit), (Strings{"x 0 if w==2147483648", "x 0 if v==18446744073709551615"}));
  EXPECT_EQ(RefuseText("qreg q[1];\ncreg c[64];\nif (c == 18446744073709551616) x q[0];").code, 12);
  EXPECT_EQ(RefuseText("qreg q[1];\ncreg c[32];\nif (c == 8589934592) x q[0];").code, 37);
}

TEST(QASM2Import, BuiltInWordsOutsideQelib1MayBeDeclaredAndThenApplyTheBuiltIn) {
  // As Qiskit writes them: each body computes its gate, so the calls apply this
  // library's gates; rv's body here is another gate (u), which its calls apply.
  const std::string declarations =
      "gate r(param0,param1) q0 { u(param0,-(pi/2) + param1,(pi/2) - param1) q0; }\n"
      "gate cs q0,q1 { t q0; cx q0,q1; tdg q1; cx q0,q1; t q1; }\n"
      "gate csdg q0,q1 { tdg q0; cx q0,q1; t q1; cx q0,q1; tdg q1; }\n"
      "gate ct a, b { cp(pi/4) a, b; }\n"
      "gate dcx q0,q1 { cx q0,q1; cx q1,q0; }\n"
      "gate rzx(param0) q0,q1 { h q1; cx q0,q1; rz(param0) q1; cx q0,q1; h q1; }\n"
      "gate ecr q0,q1 { rzx(pi/4) q0,q1; x q0; rzx(-pi/4) q0,q1; }\n"
      "gate iswap q0,q1 { s q0; s q1; h q0; cx q0,q1; cx q1,q0; h q1; }\n"
      "gate ryy(param0) q0,q1 { sxdg q0; sxdg q1; cx q0,q1; rz(param0) q1; cx q0,q1; sx q0; sx q1; }\n"
      "gate rv(a, b, c) q0 { u(0.1, 0.2, 0.3) q0; }\n"
      "opaque delay(param0) q0;\n"
      "gate cnot a, b { CX a, b; }\n";
  // Strict reading needs the header and the qelib1.inc include; the user gate g, defined among the
  // statements, expands to its ryy with the call's swapped operands and condition.
  const auto circuit = Import("OPENQASM 2.0;\ninclude \"qelib1.inc\";\n" + declarations +
                                  "qreg q[2];\ncreg c[2];\n"
                                  "r(0.1,0.2) q[0]; cs q[0],q[1]; csdg q[1],q[0]; ct q[0],q[1]; dcx q[0],q[1];\n"
                                  "rzx(0.3) q[0],q[1]; ecr q[1],q[0]; iswap q[0],q[1]; ryy(0.4) q[0],q[1];\n"
                                  "rv(0.1,0.2,0.3) q[1]; delay(100.0) q[0]; cnot q[0],q[1];\n"
                                  "gate g a, b { ryy(0.5) a, b; }\nif (c == 1) g q[1], q[0];\n",
                              true);
  EXPECT_EQ(Calls(*circuit), (Strings{"r 0", "cs 0 1", "csdg 1 0", "ct 0 1", "dcx 0 1", "rzx 0 1", "ecr 1 0",
                                      "iswap 0 1", "ryy 0 1", "u 1", "delay 0", "cx 0 1", "ryy 1 0 if c==1"}));
  const auto params = Params(*circuit);
  EXPECT_EQ(params[0], (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(params[9], (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(params[10], (std::vector<double>{100.0}));
}

// Declaring a qelib1 word, a core word or a built-in with other qubit or value counts is refused
// with 1; declaring the same built-in twice gives 2.
TEST(QASM2Import, ABuiltInDeclarationWithOtherCountsOrAQelib1NameIsRefused) {
  for (const std::string declaration :
       {"gate ryy a, b { cx a, b; }", "gate ryy(th) a { rx(th) a; }", "gate ecr(th) a, b { cx a, b; }",
        "gate r(th) a { rx(th) a; }", "opaque delay q0;", "gate h a { x a; }", "gate cx a, b { CX a, b; }",
        "gate rzz(th) a, b { cx a, b; }", "gate U(a, b, c) q { }", "gate CX a, b { }", "gate nop a { }",
        "gate barrier a { }"}) {
    EXPECT_EQ(RefuseText("qreg q[2];\n" + declaration + "\n").code, 1) << declaration;
  }
  EXPECT_EQ(RefuseText("qreg q[2];\ngate ecr a, b { }\ngate ecr a, b { }\n").code, 2);
  // Without a declaration the words outside qelib1.inc stay unknown, as before.
  EXPECT_EQ(RefuseText("qreg q[2];\nryy(0.5) q[0], q[1];").code, 22);
}

// Words qelib1.inc leaves free, like ecr and cs, may name registers and still act as gates: "ecr
// r[0], ecr[0]" applies ecr to qubit 0 and the ecr register's qubit at index 2. Names from qelib1
// and the core words are refused with 1.
TEST(QASM2Import, RegistersMayTakeGateWordsQelib1LeavesFree) {
  const auto circuit = Import("qreg r[2];\nqreg ecr[1];\ncreg cs[1];\nh r[1];\necr r[0], ecr[0];\n"
                              "rx(0.1) ecr[0];\nmeasure r[1] -> cs[0];\nif (cs == 1) x r;\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"h 1", "ecr 0 2", "rx 2", "measure 1 -> 0", "x 0 if cs==1", "x 1 if cs==1"}));
  for (const std::string name : {"h", "cx", "reset", "barrier", "U", "CX", "u0"}) {
    EXPECT_EQ(RefuseText("qreg " + name + "[1];").code, 1) << name;
  }
}

// Durations drop their fraction toward zero, 12.7 to 12 and -3.9 to -3; a register operand, no
// value or two values give 18, while 3000000000, an infinity or NaN gives 23.
TEST(QASM2Import, DelayTruncatesItsDurationToAnInteger) {
  const auto circuit = Import("qreg q[1];\ndelay(12.7) q[0];\ndelay(-3.9) q[0];");
  EXPECT_EQ(Calls(*circuit), (Strings{"delay 0", "delay 0"}));
  EXPECT_EQ(Params(*circuit), (std::vector<std::vector<double>>{{12.0}, {-3.0}}));
  for (const std::string statement : {"delay(5) q;", "delay q[0];", "delay(1, 2) q[0];"}) {
    EXPECT_EQ(RefuseText("qreg q[1];\n" + statement).code, 18) << statement;
  }
  for (const std::string statement : {"delay(3000000000) q[0];", "delay(1/0) q[0];", "delay(sqrt(-1)) q[0];"}) {
    EXPECT_EQ(RefuseText("qreg q[1];\n" + statement).code, 23) << statement;
  }
}

// An empty list with a blank is accepted for h, whose values are ignored, but ry() has no
// parameter and is refused with 18.
TEST(QASM2Import, GateParametersAreEvaluatedExpressions) {
  const auto circuit = Import("qreg q[1];\nrz(-7*pi/8) q[0];\nu3(pi, -pi/2, 2*pi/3) q[0];\nrx(sin(pi/6)) q[0];\n"
                              "h( ) q[0];");
  const auto params = Params(*circuit);
  EXPECT_DOUBLE_EQ(params[0][0], -7 * kPi / 8);
  EXPECT_DOUBLE_EQ(params[1][1], -kPi / 2);
  EXPECT_DOUBLE_EQ(params[1][2], 2 * kPi / 3);
  EXPECT_DOUBLE_EQ(params[2][0], std::sin(kPi / 6));
  EXPECT_EQ(RefuseText("qreg q[1];\nry() q[0];").code, 18) << "an empty list gives no parameter";
}

// g(0.5) gives rz(0.25) from theta/2, outer(0.5) calls inner(1.5) whose body gives rz(3.0), and
// g(1) gives rz(0.5); the conditioned call marks both gates of its expansion.
TEST(QASM2Import, UserGatesExpandWithTheirParametersAndQubits) {
  const std::string gates =
      "qreg q[3];\ncreg c[1];\ngate g(theta) a, b { cx a, b; rz(theta/2) b; }\n"
      "gate inner(alpha) a { rz(alpha*2) a; }\ngate outer(theta) a { inner(theta+1) a; }\n";
  const auto circuit = Import(gates + "g(0.5) q[0], q[1];\nouter(0.5) q[2];\ng(1) q[1], q[0];\n"
                                      "if (c == 1) g(0.5) q[0], q[1];\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"cx 0 1", "rz 1", "rz 2", "cx 1 0", "rz 0", "cx 0 1 if c==1",
                                      "rz 1 if c==1"}));
  const auto params = Params(*circuit);
  EXPECT_EQ(params[1], std::vector<double>{0.25});
  EXPECT_EQ(params[2], std::vector<double>{3.0});
  EXPECT_EQ(params[4], std::vector<double>{0.5});

  // A call with more or fewer qubits than the gate's arguments appends nothing.
  for (const char* call : {"g(1) q[1], q[0], q[2];", "g(1) q[1];"}) {
    // Wrapping the recording hook counts appended gates, showing that a qubit-count mismatch fails
    // with 23 before any gate of the body is appended.
    auto importer = qasm2_test::RecordingImporter();
    size_t appended = 0;
    const auto record = importer->gate_word_hook;
    importer->gate_word_hook = [&](QuantumCircuit& c, const GateWord& word, std::span<const int64_t> qubits,
                                   std::span<const double> values) {
      ++appended;
      return record(c, word, qubits, values);
    };
    EXPECT_THROW(importer->ImportText(gates + call, "", "append", false), RunTimeError) << call;
    EXPECT_EQ(importer->error_code, 23) << call;
    EXPECT_EQ(appended, 0u) << call;
  }

  // A wrong value count gives 25, too few qubits 23, register operands also 23 since user gates do
  // not broadcast, and an unknown name 24.
  EXPECT_EQ(RefuseText(gates + "g q[0], q[1];").code, 25);
  EXPECT_EQ(RefuseText(gates + "g(1, 2) q[0], q[1];").code, 25);
  EXPECT_EQ(RefuseText(gates + "g(0.5) q[0];").code, 23);
  EXPECT_EQ(RefuseText(gates + "g(0.5) q, q;").code, 23) << "user gates do not broadcast";
  EXPECT_EQ(RefuseText(gates + "foo q[0];").code, 24);
}

// The body's x q[1] reaches the global register, so fixed q[0] gives x on qubit 1 before h on
// qubit 0.
TEST(QASM2Import, GateBodiesTakeFormalsNamedLikeGateWordsAndGlobalQubits) {
  // As real files write it: formal qubits named c and t, a blank before "(".
  const auto circuit = Import(
      "qreg q[2];\ngate cu1fixed c,t {\nu1 (-3*pi/8) t;\ncx c,t;\n}\ngate ctu c,t {\ncu1fixed c,t;\n}\n"
      "gate fixed a { x q[1]; h a; }\n"
      "ctu q[0],q[1];\nfixed q[0];\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"u1 1", "cx 0 1", "x 1", "h 0"}));
  EXPECT_DOUBLE_EQ(Params(*circuit)[0][0], -3 * kPi / 8);
}

// A call before its gate's definition gives 24, an empty body included; once defined, an empty
// gate appends nothing.
TEST(QASM2Import, AGateIsKnownOnceItsDefinitionIsReached) {
  EXPECT_EQ(RefuseText("qreg q[1];\ng q[0];\ngate g a { x a; }").code, 24);
  EXPECT_EQ(RefuseText("qreg q[1];\nempty q[0];\ngate empty a { }").code, 24);
  EXPECT_EQ(Calls(*Import("qreg q[1];\ngate empty a { }\nempty q[0];\nx q[0];")), Strings{"x 0"});
  // A body may name a gate defined later; calling it works once both are reached.
  const std::string forward = "qreg q[1];\ngate first a { second a; }\n";
  EXPECT_EQ(RefuseText(forward + "first q[0];\ngate second a { x a; }").code, 24);
  EXPECT_EQ(Calls(*Import(forward + "gate second a { x a; }\nfirst q[0];")), Strings{"x 0"});
}

TEST(QASM2Import, RecursiveAndTooDeepGatesAreRefused) {
  // Gates a and b calling each other are refused as recursion with 35.
  EXPECT_EQ(RefuseText("qreg q[1];\ngate a x { b x; }\ngate b x { a x; }\na q[0];").code, 35);

  // chain defines g0 to g(n-1), each calling the next and the last applying x, then calls g0; 256
  // levels expand and 257 are refused with 35.
  auto chain = [](int gates) {
    std::string source = "qreg q[1];\n";
    for (int i = 0; i < gates; ++i) {
      // gate g<i> a { g<i+1> a; }, the last one applying x.
      source += "gate g";
      source += std::to_string(i);
      source += " a { ";
      if (i + 1 < gates) {
        source += 'g';
        source += std::to_string(i + 1);
        source += " a; }\n";
      } else {
        source += "x a; }\n";
      }
    }
    return source + "g0 q[0];\n";
  };
  EXPECT_EQ(Calls(*Import(chain(256))), Strings{"x 0"});
  EXPECT_EQ(RefuseText(chain(257)).code, 35);
}

// Declarations, comments and statements share lines freely; the later "OPENQASM 3.0;" and the lone
// ";" add no calls, and the opaque gate is never called.
TEST(QASM2Import, StatementsAroundDeclarationsCommentsAndGateBodiesAreRead) {
  const auto circuit = Import(
      "OPENQASM 2.0; include \"qelib1.inc\"; qreg q[2]; h q[0];\n"
      "creg c[2]; x q[1]; // a comment\n"
      "opaque magic(a) b;\n"
      "/* a block\n   comment */ y q[0];\n"
      "gate g a { z a; } g q[1];\n"
      "gate p2(theta) a { rz(theta) a; }\np2(1) q[0]; s q[0];\n"
      "OPENQASM 3.0;\n;\n");
  EXPECT_EQ(Calls(*circuit), (Strings{"h 0", "x 1", "y 0", "z 1", "rz 0", "s 0"}));
}

// One importer serves several imports: each result holds only its own source, gates of an earlier
// import are unknown to a later one (24), and quiet stays set after that failure.
TEST(QASM2Import, EachImportStartsFromACleanImporter) {
  auto importer = qasm2_test::RecordingImporter();
  const auto first = importer->ImportText("qreg q[2];\ngate g a { x a; }\ng q[1];", "", "append", false);
  const auto second = importer->ImportText("qreg q[1];\nh q[0];", "", "append", false);
  EXPECT_EQ(Calls(*first), Strings{"x 1"});
  EXPECT_EQ(second->num_qubits, 1u);
  EXPECT_EQ(Calls(*second), Strings{"h 0"});
  // The gates of the first import are not known to the next one.
  EXPECT_THROW(importer->ImportText("qreg q[1];\ng q[0];", "", "append", false), RunTimeError);
  EXPECT_EQ(importer->error_code, 24);
  EXPECT_TRUE(importer->quiet);
}

TEST(QASM2Import, RegisterTotalsAreBoundedBeforeAnyRegisterIsMade) {
  // refuse returns the text of a range_error or "(imported)"; any other exception leaves the
  // lambda and fails the test.
  auto refuse = [](const std::string& text) {
    try {
      qasm2_test::Import(text);
    } catch (const std::range_error& error) {
      return std::string(error.what());
    }
    return std::string("(imported)");
  };
  // 1001 qubits are refused where the 600 + 400 below import, and two registers of 2147483647 get
  // the same text; 1001 classical bits are refused likewise.
  EXPECT_EQ(refuse("qreg a[600];\nqreg b[401];"), "Invalid number of qubits passed.");
  EXPECT_EQ(refuse("qreg a[2147483647];\nqreg b[2147483647];"), "Invalid number of qubits passed.");
  EXPECT_EQ(refuse("qreg q[1];\ncreg c[1001];"), "Invalid number of classical bits passed.");
  // The declaration that passes the total is refused; nothing after it is read.
  EXPECT_EQ(refuse("qreg q[1];\ncreg c[1001];\ncreg c[1];"), "Invalid number of classical bits passed.");
  // The redeclared a comes after the total is passed, so the bound's text is reported rather than
  // a duplicate definition.
  EXPECT_EQ(refuse("qreg a[1000];\nqreg b[1];\nqreg a[1];"), "Invalid number of qubits passed.");
  EXPECT_EQ(Import("qreg a[600];\nqreg b[400];\ncreg c[1000];")->num_qubits, 1000u);
}

// The range_error thrown for a total still leaves error_code at 23.
TEST(QASM2Import, RegisterTotalsPastTheirBoundsKeepCode23) {
  auto importer = qasm2_test::RecordingImporter();
  EXPECT_THROW(importer->ImportText("qreg q[1];\ncreg a[600];\ncreg b[401];", "", "append", false), std::range_error);
  EXPECT_EQ(importer->error_code, 23);
}

TEST(QASM2Import, AnInterruptStopsTheReadingOfDeclarationsAndStatements) {
  std::string text = "qreg q[1];\n";
  // Five thousand gate definitions, each followed by its call, give both passes many places to
  // ask.
  for (int n = 0; n < 5000; ++n) text += "gate g" + std::to_string(n) + " a { }\ng" + std::to_string(n) + " q[0];\n";
  auto importer = qasm2_test::RecordingImporter();
  int asked = 0;
  // This check only counts its calls and never stops the import.
  importer->interrupt_check = [&asked] { return ++asked < 0; };
  ASSERT_NE(importer->ImportText(text, "", "append", false), nullptr);
  // Both the declarations and the walk over the statements ask.
  const int asks = asked;
  EXPECT_GE(asks, 8);
  // Stopping at the first ask and at the last ask of the counted run both throw QASMInterrupt;
  // with the check cleared the same text imports again.
  for (const int stop : {1, asks}) {
    asked = 0;
    importer->interrupt_check = [&asked, stop] { return ++asked == stop; };
    EXPECT_THROW(importer->ImportText(text, "", "append", false), QASMInterrupt) << stop;
  }
  importer->interrupt_check = {};
  EXPECT_EQ(importer->ImportText(text, "", "append", false)->num_qubits, 1u);
}

class QASM2FileImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the run's random seed and the test's name, so no two tests share files; lib
    // is made for the include tests.
    directory_ = std::filesystem::temp_directory_path() /
                 ("qasm2_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_ / "lib");
  }
  // Removes the directory with everything written into it.
  void TearDown() override { std::filesystem::remove_all(directory_); }
  // Binary mode writes "\r\n" and other bytes as given; the returned path is used for importing
  // and for comparing with reports.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path directory_;
};

// nested.inc in lib includes gates.inc from beside itself; main.qasm is read strictly, and its
// circuit takes the file's base name.
TEST_F(QASM2FileImport, IncludesAreFoundBesideTheIncluderOrOnTheIncludePath) {
  Write("lib/gates.inc", "gate flip a { x a; }\n");
  Write("lib/nested.inc", "include \"gates.inc\";\ngate twice a { flip a; flip a; }\n");
  const std::string main_file = Write("lib/main.qasm",
                                      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\ninclude \"nested.inc\";\n"
                                      "qreg q[1];\ntwice q[0];\n");
  auto importer = qasm2_test::RecordingImporter();
  const auto circuit = importer->ImportFile(main_file, "", "append", true);
  EXPECT_EQ(Calls(*circuit), (Strings{"x 0", "x 0"}));
  EXPECT_EQ(circuit->name, "main.qasm");

  // A text has no includer, so the second argument supplies the directory searched for includes.
  const auto from_text = importer->ImportText("include \"gates.inc\";\nqreg q[1];\nflip q[0];",
                                              (directory_ / "lib").string(), "append", false);
  EXPECT_EQ(Calls(*from_text), Strings{"x 0"});
  // Blanks inside the quotes vanish from the name.
  const auto spaced = importer->ImportText("include \"gates . inc\";\nqreg q[1];\nflip q[0];",
                                           (directory_ / "lib").string(), "append", false);
  EXPECT_EQ(Calls(*spaced), Strings{"x 0"});
}

TEST_F(QASM2FileImport, AFailureInsideAnIncludedFileNamesThatFile) {
  Write("bad.inc", "gate broken a { x a }\n\nqreg q[1 ;\n");
  auto importer = qasm2_test::RecordingImporter();
  try {
    importer->ImportText("include \"bad.inc\";\n", directory_.string(), "append", false);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(FirstLine(error.what()), "Error E11: Right square bracket expected. Found in line: 3 at character "
                                       "position: 10 in the file " + directory_.string() + "/bad.inc");
  }
}

// A report shows the line of the source it names, as that source holds it, and
// a file words a failure in its declarations apart.
TEST_F(QASM2FileImport, AReportShowsTheLineOfTheSourceItNames) {
  // The included line ends in "\r\n" and holds a two-byte character; the shown line keeps the
  // character, drops the line end, and its caret has 9 blanks for position 10.
  const std::string included = Write("gates.inc", "x q[0];\r\nfoo q[0]; // \xCF\x80\n");
  const std::string declared = Write("declared.qasm", "qreg q[1];\nqreg r;\n");
  struct ReportCase {
    std::string main_text;  // imported as a text; empty: declared is imported as a file
    std::string report;
  };
  // A statement-pass report reads "Found in line", while one from a file's declaration pass reads
  // only "in line".
  const std::vector<ReportCase> cases = {
      {"qreg q[1];\ninclude \"gates.inc\";\n",
       "Error E24: User-defined gate not found. Found in line: 2 at character position: 10 in the file " + included +
           "\nfoo q[0]; // \xCF\x80\n         ^\n"},
      {"", "Error E10: Left square bracket expected. in line: 2 at character position: 7 in the file " + declared +
               "\nqreg r;\n      ^\n"},
  };
  for (const ReportCase& c : cases) {
    auto importer = qasm2_test::RecordingImporter();
    try {
      if (c.main_text.empty()) importer->ImportFile(declared, "", "append", false);
      else importer->ImportText(c.main_text, directory_.string(), "append", false);
      ADD_FAILURE() << c.report;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.what(), c.report);
    }
  }
}

// Text that is not UTF-8 ends the source where its broken sequence starts.
TEST_F(QASM2FileImport, ABrokenUtf8SequenceIsReportedWhereItStarts) {
  const std::string path = Write("broken.qasm", "qreg q[2];\nh q[0]; \xC3(");
  const std::string included = Write("broken.inc", "qreg q[1];\n\x80");
  auto importer = qasm2_test::RecordingImporter();
  auto first_line = [&importer](auto&& import) {
    try {
      import();
    } catch (const RunTimeError& error) {
      return FirstLine(error.what());
    }
    return std::string("(imported)");
  };
  // A report from a file reads "in line", one from a text "Found in line"; in the included file
  // the position stands at the start of its second line.
  const std::string message = "Error E31: The provided file does not comply with the QASM 2.0 standard.";
  EXPECT_EQ(first_line([&] { importer->ImportFile(path, "", "append", false); }),
            message + " in line: 2 at character position: 10 in the file " + path);
  EXPECT_EQ(first_line([&] { importer->ImportText("qreg q[1];\nx q[0]; \xE2\x82", "", "append", false); }),
            message + " Found in line: 2 at character position: 10");
  EXPECT_EQ(first_line([&] { importer->ImportText("include \"" + included + "\";\n", "", "append", false); }),
            message + " Found in line: 2 at character position: 2 in the file " + included);
}

TEST_F(QASM2FileImport, FileReportsNameTheFileAndThePass) {
  const std::string declaration = Write("declaration.qasm", "qreg q[2];\nqreg q[1];\n");
  const std::string statement = Write("statement.qasm", "qreg q[2];\nfoo q[0];\n");
  auto importer = qasm2_test::RecordingImporter();
  auto first_line = [&importer](const std::string& path) {
    try {
      importer->ImportFile(path, "", "append", false);
    } catch (const RunTimeError& error) {
      return FirstLine(error.what());
    }
    return std::string("(imported)");
  };
  // Both reports name the file, and only the declaration's omits "Found".
  EXPECT_EQ(first_line(declaration),
            "Error E2: Duplicate definition. in line: 2 at character position: 6 in the file " + declaration);
  EXPECT_EQ(first_line(statement), "Error E24: User-defined gate not found. Found in line: 2 at character "
                                   "position: 10 in the file " + statement);
  // A file that cannot be opened gives code 89 and a plain message, and LoadFile without the
  // qelib1.inc include gives code 17.
  const std::string missing = (directory_ / "missing.qasm").string();
  try {
    importer->ImportFile(missing, "", "append", false);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Error: Unable to open the file " + missing + "\n");
    EXPECT_EQ(importer->error_code, 89);
  }
  const std::string no_include = Write("plain.qasm", "OPENQASM 2.0;\nqreg q[1];\n");
  try {
    importer->LoadFile(no_include, "", "append");
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Error: Default include file is not included.\n");
    EXPECT_EQ(importer->error_code, 17);
  }
}

// An include that cannot be opened and a file that includes itself both throw a message with no
// code, line or position.
TEST_F(QASM2FileImport, IncludesThatCannotBeOpenedOrNestTooDeepThrowPlainly) {
  auto importer = qasm2_test::RecordingImporter();
  try {
    importer->ImportText("include \"nowhere.inc\";\nqreg q[1];", "", "append", false);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Can't open the include file: nowhere.inc");
  }
  const std::string self = Write("self.inc", "include \"self.inc\";\n");
  try {
    importer->ImportText("include \"self.inc\";\nqreg q[1];", directory_.string(), "append", false);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Include nesting too deep: self.inc");
  }
}

}  // namespace
}  // namespace zentrix
