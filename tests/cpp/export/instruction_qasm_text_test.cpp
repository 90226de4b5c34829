/*
 * Tests the instruction text writers. WriteQasmInstruction turns each instruction of a list into
 * one OpenQASM statement line, taking block call names from a CustomGateRegistry filled beforehand
 * with Record. WriteCustomGateBody writes a gate body in which operands become formal names.
 * FormatInstruction gives the progress form, one statement without a line end that prints unitary
 * matrices in full. Positive pi fractions such as pi/2 print symbolically, other values in
 * Scientific form, and a qubit or bit outside the circuit raises RunTimeError naming the index.
 */
#include "export/instruction_qasm_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>

#include "export/custom_gate_registry.hpp"
#include "export/export_test_support.hpp"
#include "export/instruction_progress_text.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {
namespace {

using namespace export_test;

// Builds a one-qubit unitary instruction with a 2x2 matrix set from four entries; the resize comes
// first because Eigen's comma initializer must fill a matrix of exactly the listed size.
InstructionPtr Unitary(std::complex<double> a, std::complex<double> b, std::complex<double> c, std::complex<double> d,
                       int64_t qubit) {
  InstructionPtr instruction = Op(GateUnitary, {qubit});
  instruction->matrix.resize(2, 2);
  instruction->matrix << a, b, c, d;  // row by row: (0,0), (0,1), (1,0), (1,1)
  return instruction;
}

// Writes one instruction through the list writer with its default dialect and options, which give
// the OpenQASM 2 form the unitary case below relies on.
std::string Lines(const CustomGateRegistry& registry, const QuantumCircuit& circuit, InstructionPtr instruction) {
  InstructionList list;
  list.push_back(std::move(instruction));
  return WriteQasmInstruction(registry, list, circuit);
}

// OpenQASM 3 writes each entry as "%.17g%+.17gim": the signs of zeros and the
// least and greatest magnitudes kept.
TEST(InstructionQasmText, OpenQasm3WritesUnitaryEntriesAsComplexValuesOf17Digits) {
  auto circuit = Circuit(1, 0);
  CustomGateRegistry registry;
  // Each entry hits one edge: a plain value, a negative zero real part, the smallest subnormal
  // with a negative zero imaginary part, and the largest finite double as an imaginary part.
  const std::complex<double> entries[] = {{0.6, 0.8}, {-0.0, 0.0}, {5e-324, -0.0}, {0.1, -1.7976931348623157e308}};
  InstructionList list;
  list.push_back(Unitary(entries[0], entries[1], entries[2], entries[3], 0));
  std::string expected = "unitary(";
  // The expected text is printed with the same format, so the test does not depend on typed-out
  // digits; the address check drops the separator before the first entry, giving "unitary(a, b, c,
  // d) q[0];".
  for (const std::complex<double>& entry : entries) {
    char text[80];
    std::snprintf(text, sizeof text, "%.17g%+.17gim", entry.real(), entry.imag());
    expected += std::string(&entry == entries ? "" : ", ") + text;
  }
  EXPECT_EQ(WriteQasmInstruction(registry, list, *circuit, {}, QasmDialect::OpenQasm3), expected + ") q[0];\n");
}

TEST(InstructionQasmText, StatementLinesInRegisterForm) {
  auto circuit = Circuit(3, 3);
  const ClassicalRegister& c = *circuit->classical_registers[0];
  CustomGateRegistry registry;
  // Two blk definitions, so the second is called blk_2.
  InstructionPtr first_blk = Block("blk", {0, 1}, {0.1}, {Op(GateCx, {0, 1})});
  InstructionPtr second_blk = Block("blk", {0, 1}, {kPi / 4}, {Op(GateCx, {0, 1})});
  registry.Record(*first_blk, "blk", "first");
  registry.Record(*second_blk, "blk", "second");
  InstructionPtr measure = Op(GateMeasure, {0, 1}, {}, {0, 1});

  // Each case pairs an instruction with its exact line, trailing newline included. -pi/2 is not
  // written symbolically and prints like any plain value, a register condition of 2^63 prints as
  // its full unsigned decimal, and a barrier with no qubits still writes "barrier ;".
  const struct {
    InstructionPtr instruction;
    std::string line;
  } cases[] = {
      {Op(GateH, {0}), "h q[0];\n"},
      {Op(GateCx, {0, 1}), "cx q[0], q[1];\n"},
      {Op(GateRz, {2}, {kPi / 2}), "rz(pi/2) q[2];\n"},
      {Named(GateRxParam, {0}, {"theta"}), "rx(theta) q[0];\n"},
      {measure, "measure q[0], q[1] -> c[0], c[1];\n"},
      {OnRegister(Op(GateX, {0}), c, 1), "if (c == 1) x q[0];\n"},
      {OnClbit(Op(GateX, {0}), 2, 1), "if (c[2] == 1) x q[0];\n"},
      // OpenQASM 2 calls a unitary by the gate the text defines for its matrix.
      {Unitary(0, 1, 1, 0, 1), "unitary q[1];\n"},
      {second_blk, "blk_2(pi/4) q[0], q[1];\n"},
      // Edge cases: only four values fit; values win over names; plain numbers in full.
      {Op(GateU, {0}, {kPi, kPi / 2, kPi / 4, kPi / 8, kPi / 16}), "u(pi, pi/2, pi/4, pi/8) q[0];\n"},
      {[] {
         InstructionPtr both = Op(GateRx, {1}, {0.25});
         both->param_names = {"theta"};
         return both;
       }(),
       "rx(" + Scientific(0.25) + ") q[1];\n"},
      {Op(GateP, {0}, {-kPi / 2}), "p(" + Scientific(-kPi / 2) + ") q[0];\n"},
      {OnRegister(Op(GateX, {0}), c, uint64_t{1} << 63), "if (c == 9223372036854775808) x q[0];\n"},
      {Op(GateBarrier, {}), "barrier ;\n"},
      // Only the identity's standard name is readable elsewhere.
      {Op(GateI, {2}), "id q[2];\n"},
  };
  // Each line is written from its own one-instruction list, but all share one registry, so the
  // blk_2 suffix comes from the two Record calls, not from which instructions were written
  // earlier.
  for (const auto& item : cases) EXPECT_EQ(Lines(registry, *circuit, item.instruction), item.line);

  // An empty list yields an empty string, not a lone newline.
  InstructionList empty;
  EXPECT_EQ(WriteQasmInstruction(registry, empty, *circuit), "");

}

// MyGate and mygate differ only in letter case, so both get numeric suffixes, _1 and _3, matching
// their places among the three Record calls. Lone has no clash and keeps its bare name. 0.5 and
// 0.75 are not pi fractions, so they print as 17-digit scientific numbers.
TEST(InstructionQasmText, BlockCallNames) {
  auto circuit = Circuit(3, 0);
  CustomGateRegistry registry;
  InstructionPtr my_gate = Block("MyGate", {0}, {0.5}, {Op(GateX, {0})});
  InstructionPtr lone = Block("Lone", {0}, {0.5}, {Op(GateX, {0})});
  InstructionPtr other = Block("mygate", {0}, {0.75}, {Op(GateX, {0})});
  registry.Record(*my_gate, "MyGate", "x");
  registry.Record(*lone, "Lone", "x");
  registry.Record(*other, "mygate", "x");
  EXPECT_EQ(Lines(registry, *circuit, my_gate), "MyGate_1(5.00000000000000000e-01) q[0];\n");
  EXPECT_EQ(Lines(registry, *circuit, other), "mygate_3(7.50000000000000000e-01) q[0];\n");
  EXPECT_EQ(Lines(registry, *circuit, lone), "Lone(5.00000000000000000e-01) q[0];\n");
  // The library's blocks of standard-library names are called by their lower-case name.
  EXPECT_EQ(Lines(registry, *circuit, LibraryBlock("Rccx", {0, 1, 2}, {}, {})), "rccx q[0], q[1], q[2];\n");
  EXPECT_EQ(Lines(registry, *circuit, LibraryBlock("CCX", {0, 1, 2}, {}, {})), "ccx q[0], q[1], q[2];\n");
}

TEST(InstructionQasmText, GateBodiesUseFormalOperands) {
  // Eleven qubits make index 10 valid. Each decimal digit of an operand index becomes a letter
  // counted from a, so qubit 0 is q_a, qubit 1 q_b, qubit 10 q_ba and clbit 2 c_c.
  auto circuit = Circuit(11, 3);
  CustomGateRegistry registry;
  InstructionList body;
  body.push_back(Op(GateCx, {0, 1}));
  body.push_back(Op(GateH, {10}));
  body.push_back(Op(GateMeasure, {10}, {}, {2}));
  body.push_back(OnClbit(Op(GateX, {0}), 1, 1));  // a condition still names the circuit's bit
  EXPECT_EQ(WriteCustomGateBody(registry, body, *circuit),
            "cx q_a, q_b;\nh q_ba;\nmeasure q_ba -> c_c;\nif (c[1] == 1) x q_a;\n");
}

TEST(InstructionQasmText, BitsOutsideEveryRegisterAreRefused) {
  // The circuit has three qubits and three bits, so 7, 5 and 9 are all outside; a condition's bit
  // is checked like an operand bit.
  auto circuit = Circuit(3, 3);
  CustomGateRegistry registry;
  const struct {
    InstructionPtr instruction;
    const char* message;
  } cases[] = {
      {Op(GateH, {7}), "Invalid Qubit Index: 7"},
      {Op(GateMeasure, {0}, {}, {5}), "Invalid Classical Bit Index: 5"},
      {OnClbit(Op(GateX, {0}), 9, 1), "Invalid Classical Bit Index: 9"},
  };
  for (const auto& item : cases) {
    try {
      Lines(registry, *circuit, item.instruction);
      // Reached only when the writer returns normally; an exception other than RunTimeError
      // propagates and fails the test by itself.
      ADD_FAILURE() << "accepted";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), item.message);
    }
  }
}

// Progress text matches the QASM statements but ends at the semicolon. It uses no registry, so
// block labels get no suffix while standard-name labels are lowercased, and it writes the identity
// as i rather than id. A unitary's matrix is printed inline with six decimals as real+j imaginary,
// keeping the +j before a negative part such as -0.5.
TEST(InstructionProgressText, PlainNamesWithoutLineEnd) {
  auto circuit = Circuit(3, 3);
  const ClassicalRegister& c = *circuit->classical_registers[0];
  const struct {
    InstructionPtr instruction;
    std::string text;
  } cases[] = {
      {Op(GateH, {0}), "h q[0];"},
      {Op(GateMeasure, {1}, {}, {1}), "measure q[1] -> c[1];"},
      {OnRegister(Op(GateX, {0}), c, 3), "if (c == 3) x q[0];"},
      {Named(GateRzParam, {2}, {"phi"}), "rz(phi) q[2];"},
      {OnClbit(Op(GateX, {0}), 1, 1), "if (c[1] == 1) x q[0];"},
      {Op(GateU, {0}, {kPi, kPi, kPi, kPi, kPi}), "u(pi, pi, pi, pi) q[0];"},
      {Block("blk", {0, 1}, {kPi / 4}, {}), "blk(pi/4) q[0], q[1];"},
      {Block("Ccx", {0, 1, 2}, {}, {}), "ccx q[0], q[1], q[2];"},
      {Op(GateI, {1}), "i q[1];"},
      {Unitary(0, 1, 1, 0, 1),
       "unitary([[0.000000+j0.000000, 1.000000+j0.000000], [1.000000+j0.000000, 0.000000+j0.000000]]) q[1];"},
      {Unitary({0, -0.5}, 0, 0, {0.25, 0.5}, 2),
       "unitary([[0.000000+j-0.500000, 0.000000+j0.000000], [0.000000+j0.000000, 0.250000+j0.500000]]) q[2];"},
  };
  for (const auto& item : cases) EXPECT_EQ(FormatInstruction(*item.instruction, *circuit), item.text);
  // Qubit 3 is one past the last of the three qubits.
  EXPECT_THROW(FormatInstruction(*Op(GateH, {3}), *circuit), RunTimeError);

  // An element of 200 integer digits (1e200 is stored as 9.99...e199) is written in full.
  const std::string huge = FormatInstruction(*Unitary(1e200, 0, 0, 1, 0), *circuit);
  // The decimal point must sit right after the ten characters of "unitary([[" plus the 200 integer
  // digits, so the value is in fixed notation with no exponent.
  const size_t point = huge.find('.');
  EXPECT_EQ(point, std::string("unitary([[").size() + 200);
  EXPECT_EQ(huge.substr(point),
            ".000000+j0.000000, 0.000000+j0.000000], [0.000000+j0.000000, 1.000000+j0.000000]]) q[0];");
}

}  // namespace
}  // namespace zentrix
