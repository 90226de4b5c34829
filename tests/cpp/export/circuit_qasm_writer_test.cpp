/*
 * Tests the circuit-to-OpenQASM writer by building small circuits with the shared test helpers,
 * writing them in the OpenQASM 2 and 3 dialects, and comparing either whole texts or the sections
 * that Definitions and Instructions cut out. The cases cover register declarations, custom gate
 * definitions and their numbering, blocks written in place, conditions, and identifier renaming
 * and refusal. They also cover the standalone definitions of gates the standard include files
 * lack, and printing and file output. One test checks every OpenQASM 2 definition body against
 * reference matrices from a data file: it imports the written definition and multiplies its gates'
 * matrices with ApplyInstruction. CapturedOutput redirects the library printer into a static
 * string for the output test.
 */
#include "export/circuit_qasm_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "circuit/gate_method_test_support.hpp"
#include "export/export_test_support.hpp"
#include "circuit/instruction_names.hpp"
#include "export/openqasm3_gate_definitions.hpp"
#include "export/qasm2_gate_definitions.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm2.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/qelib1_gates.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {
namespace {

using namespace export_test;

// Shorthands that write a whole circuit in one dialect; nearly every expectation below compares
// strings they return.
std::string Qasm2(const QuantumCircuit& circuit) { return WriteCircuitQasm(circuit, QasmDialect::OpenQasm2); }
std::string Qasm3(const QuantumCircuit& circuit) { return WriteCircuitQasm(circuit, QasmDialect::OpenQasm3); }

// The part between the register declarations and "// Instructions".
std::string Definitions(const std::string& text) {
  // The search includes the blank line before the heading, so the returned section starts with
  // "\n\n// Custom gate definitions\n" and keeps the blank line after the last "}\n"; a circuit
  // with no custom gates yields "", which is what the cases without definitions expect.
  const size_t start = text.find("\n\n// Custom gate definitions\n");
  if (start == std::string::npos) return "";
  // The length runs up to, not including, the newline that starts "// Instructions", so the
  // section ends with the "\n\n" after the last definition.
  return text.substr(start, text.find("\n// Instructions\n") - start);
}

// Every writer output shown carries this heading, so the text after it is the instruction list
// alone, one statement per line.
std::string Instructions(const std::string& text) {
  const std::string heading = "\n// Instructions\n";
  return text.substr(text.find(heading) + heading.size());
}

// Both dialects write the same instruction lines; only the header differs, with OpenQASM 3 opening
// with a comment that names the circuit and using qubit[n]/bit[n] in place of qreg/creg.
TEST(CircuitQasmWriter, BellCircuitInBothDialects) {
  auto circuit = Circuit(2, 2, "bell");
  Add(*circuit, {Op(GateH, {0}), Op(GateCx, {0, 1}), Op(GateMeasure, {0}, {}, {0}), Op(GateMeasure, {1}, {}, {1})});
  const std::string instructions =
      "\n// Instructions\nh q[0];\ncx q[0], q[1];\nmeasure q[0] -> c[0];\nmeasure q[1] -> c[1];\n";
  EXPECT_EQ(
      Qasm2(*circuit),
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n\n// Register definitions\nqreg q[2];\ncreg c[2];\n" + instructions);
  EXPECT_EQ(Qasm3(*circuit),
            "/*\nCircuit: bell\n*/\nOPENQASM 3;\ninclude \"stdgates.inc\";\n\n// Register definitions\n"
            "qubit[2] q;\nbit[2] c;\n" +
                instructions);
  EXPECT_EQ(Qasm2(*circuit), Qasm2(*circuit));  // writing changes nothing
}

// With no classical bits the writer declares no classical register at all, and the instruction
// section is empty.
TEST(CircuitQasmWriter, RegisterDeclarations) {
  auto empty = Circuit(1, 0, "bare");
  EXPECT_EQ(Qasm2(*empty),
            "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n\n// Register definitions\nqreg q[1];\n\n// Instructions\n");
  EXPECT_EQ(Qasm3(*empty),
            "/*\nCircuit: bare\n*/\nOPENQASM 3;\ninclude \"stdgates.inc\";\n\n// Register definitions\n"
            "qubit[1] q;\n\n// Instructions\n");

  // Ancillas follow the quantum registers; an output register is declared so in OpenQASM 3 only.
  auto output = std::make_shared<ClassicalRegister>(1, "out");
  // An output register is written as "output bit[...]" in OpenQASM 3 and as an ordinary creg in
  // OpenQASM 2.
  output->is_output = true;
  QuantumCircuit circuit({std::make_shared<QuantumRegister>(1, "q"), std::make_shared<QuantumRegister>(2, "r")},
                         {std::make_shared<AncillaRegister>(2, "anc")},
                         {output, std::make_shared<ClassicalRegister>(3, "c")}, "regs", 0.0);
  // Quantum registers keep their given order, the ancilla register follows them, and the classical
  // registers follow in their given order.
  EXPECT_NE(Qasm2(circuit).find("qreg q[1];\nqreg r[2];\nqreg anc[2];\ncreg out[1];\ncreg c[3];\n\n"),
            std::string::npos);
  // "r" is a gate word of the OpenQASM 3 reader: numbered there.
  EXPECT_NE(Qasm3(circuit).find("qubit[1] q;\nqubit[2] r_1;\nqubit[2] anc;\noutput bit[1] out;\nbit[3] c;\n\n"),
            std::string::npos);
}

// The first and last mcrx blocks carry the same angle pi/2, so they share mcrx_1; the 0.5 block
// differs and becomes mcrx_2, while the single blk keeps its plain name.
TEST(CircuitQasmWriter, SameNamedBlocksWithDifferentValuesAreNumbered) {
  auto circuit = Circuit(2, 0);
  auto mcrx = [](double angle) { return Block("mcrx", {0, 1}, {angle}, {Op(GateCrx, {0, 1}, {angle})}); };
  Add(*circuit,
      {mcrx(kPi / 2), mcrx(0.5), Block("blk", {0, 1}, {}, {Op(GateH, {0}), Op(GateCx, {0, 1})}), mcrx(kPi / 2)});
  const std::string text = Qasm2(*circuit);
  // Each definition declares its value as the formal p0 but writes the block's own literal value
  // in the body. pi/2 is written symbolically, other values in 17-digit scientific form.
  EXPECT_EQ(Definitions(text),
            "\n\n// Custom gate definitions\n"
            "gate mcrx_1 (p0) q_a, q_b {\ncrx(pi/2) q_a, q_b;\n}\n\n"
            "gate mcrx_2 (p0) q_a, q_b {\ncrx(5.00000000000000000e-01) q_a, q_b;\n}\n\n"
            "gate blk q_a, q_b {\nh q_a;\ncx q_a, q_b;\n}\n\n");
  EXPECT_EQ(Instructions(text),
            "mcrx_1(pi/2) q[0], q[1];\nmcrx_2(5.00000000000000000e-01) q[0], q[1];\nblk q[0], q[1];\n"
            "mcrx_1(pi/2) q[0], q[1];\n");
  // The OpenQASM 3 writer produces exactly the same definitions and calls for these blocks.
  EXPECT_EQ(Definitions(Qasm3(*circuit)), Definitions(text));
  EXPECT_EQ(Instructions(Qasm3(*circuit)), Instructions(text));
}

// Table-driven: each case adds its blocks to a four-qubit circuit, writes OpenQASM 2, and compares
// both cut-out sections; SCOPED_TRACE labels any failure with the case's sentence.
TEST(CircuitQasmWriter, DefinitionCases) {
  const struct {
    const char* what;
    std::vector<InstructionPtr> blocks;
    std::string definitions;
    std::string instructions;
  } cases[] = {
      {"the library's blocks of standard names get no definition",
       {LibraryBlock("CCX", {0, 1, 2}, {}, {Op(GateH, {2})}),
        LibraryBlock("Cu1", {0, 1}, {kPi}, {Op(GateCp, {0, 1}, {kPi})}), LibraryBlock("C3SQRTX", {0, 1, 2, 3}, {}, {})},
       "",
       "ccx q[0], q[1], q[2];\ncu1(pi) q[0], q[1];\nc3sqrtx q[0], q[1], q[2], q[3];\n"},
      {"a user's blocks of those names are defined under names no reader knows",
       {Block("ccx", {0, 1, 2}, {}, {Op(GateH, {2})}), Block("cu1", {0, 1}, {kPi}, {Op(GateCp, {0, 1}, {kPi})})},
       "\n\n// Custom gate definitions\ngate ccx_1 q_a, q_b, q_c {\nh q_c;\n}\n\n"
       "gate cu1_1 (p0) q_a, q_b {\ncp(pi) q_a, q_b;\n}\n\n",
       "ccx_1 q[0], q[1], q[2];\ncu1_1(pi) q[0], q[1];\n"},
      {"ccz is defined",
       {Block("CCZ", {0, 1, 2}, {}, {Op(GateH, {2}), Op(GateCcx, {0, 1, 2}), Op(GateH, {2})})},
       "\n\n// Custom gate definitions\ngate ccz q_a, q_b, q_c {\nh q_c;\nccx q_a, q_b, q_c;\nh q_c;\n}\n\n",
       "ccz q[0], q[1], q[2];\n"},
      {"a standard block still defines the blocks inside it",
       {LibraryBlock("ccx", {0, 1, 2}, {}, {Block("foo", {1, 2}, {}, {Op(GateCx, {1, 2})})})},
       "\n\n// Custom gate definitions\ngate foo q_b, q_c {\ncx q_b, q_c;\n}\n\n",
       "ccx q[0], q[1], q[2];\n"},
      {"values within 1e-9 share a definition",
       {Block("foo", {0}, {1.0}, {Op(GateX, {0})}), Block("foo", {0}, {1.0 + 1e-10}, {Op(GateX, {0})})},
       "\n\n// Custom gate definitions\ngate foo (p0) q_a {\nx q_a;\n}\n\n",
       "foo(1.00000000000000000e+00) q[0];\nfoo(" + Scientific(1.0 + 1e-10) + ") q[0];\n"},
      {"values 1e-8 apart do not",
       {Block("foo", {0}, {1.0}, {Op(GateX, {0})}), Block("foo", {0}, {1.0 + 1e-8}, {Op(GateX, {0})})},
       "\n\n// Custom gate definitions\ngate foo_1 (p0) q_a {\nx q_a;\n}\n\ngate foo_2 (p0) q_a {\nx q_a;\n}\n\n",
       "foo_1(1.00000000000000000e+00) q[0];\nfoo_2(" + Scientific(1.0 + 1e-8) + ") q[0];\n"},
      {"letter case is ignored in matching; an OpenQASM 2 name starts lower-case",
       {Block("MyGate", {0}, {0.0}, {Op(GateX, {0})}), Block("mygate", {0}, {0.0}, {Op(GateX, {0})})},
       "\n\n// Custom gate definitions\ngate myGate (p0) q_a {\nx q_a;\n}\n\n",
       "myGate(0.00000000000000000e+00) q[0];\nmyGate(0.00000000000000000e+00) q[0];\n"},
      {"unbound parameters are declared as formals in their order and passed by name",
       {[] {
         // Only theta is used in the body, yet both names in param_names become formals, p0 and
         // p1, and the call passes them by name.
         InstructionPtr block = Block("blk", {0}, {}, {Named(GateRxParam, {0}, {"theta"})});
         block->param_names = {"theta", "phi"};
         return block;
       }()},
       "\n\n// Custom gate definitions\ngate blk (p0, p1) q_a {\nrx(p0) q_a;\n}\n\n",
       "blk(theta, phi) q[0];\n"},
      {"a name given twice or a number among them is no formal",
       {[] {
         InstructionPtr block = Block("blk", {0}, {}, {Named(GateRxParam, {0}, {"t"})});
         // Of "t", "0", "t" only the first "t" survives: the repeat and the numeric entry are
         // dropped, leaving one formal p0 and the call blk(t).
         block->param_names = {"t", "0", "t"};
         return block;
       }()},
       "\n\n// Custom gate definitions\ngate blk (p0) q_a {\nrx(p0) q_a;\n}\n\n",
       "blk(t) q[0];\n"},
      {"one gate on other qubits shares its definition",
       {Block("pair", {0, 1}, {}, {Op(GateCx, {0, 1})}), Block("pair", {2, 1}, {}, {Op(GateCx, {2, 1})})},
       "\n\n// Custom gate definitions\ngate pair q_a, q_b {\ncx q_a, q_b;\n}\n\n",
       "pair q[0], q[1];\npair q[2], q[1];\n"},
      {"same name and values but other bodies are apart",
       {Block("pauli", {0, 1}, {}, {Op(GateX, {0}), Op(GateY, {1})}),
        Block("pauli", {0, 1}, {}, {Op(GateZ, {0}), Op(GateZ, {1})})},
       "\n\n// Custom gate definitions\ngate pauli_1 q_a, q_b {\nx q_a;\ny q_b;\n}\n\n"
       "gate pauli_2 q_a, q_b {\nz q_a;\nz q_b;\n}\n\n",
       "pauli_1 q[0], q[1];\npauli_2 q[0], q[1];\n"},
      {"and so are blocks over other qubit counts",
       {Block("mcx", {0, 1, 2}, {}, {Op(GateCcx, {0, 1, 2})}), Block("mcx", {0, 1}, {}, {Op(GateCx, {0, 1})})},
       "\n\n// Custom gate definitions\ngate mcx_1 q_a, q_b, q_c {\nccx q_a, q_b, q_c;\n}\n\n"
       "gate mcx_2 q_a, q_b {\ncx q_a, q_b;\n}\n\n",
       "mcx_1 q[0], q[1], q[2];\nmcx_2 q[0], q[1];\n"},
      {"nested blocks are defined first and called by their own numbers",
       {Block("outer", {0, 1}, {}, {Block("inner", {1}, {0.5}, {Op(GateRx, {1}, {0.5})})}),
        Block("outer", {0, 1}, {}, {Block("inner", {1}, {0.25}, {Op(GateRx, {1}, {0.25})})})},
       "\n\n// Custom gate definitions\n"
       "gate inner_1 (p0) q_b {\nrx(5.00000000000000000e-01) q_b;\n}\n\n"
       "gate outer_2 q_a, q_b {\ninner_1(5.00000000000000000e-01) q_b;\n}\n\n"
       "gate inner_3 (p0) q_b {\nrx(2.50000000000000000e-01) q_b;\n}\n\n"
       "gate outer_4 q_a, q_b {\ninner_3(2.50000000000000000e-01) q_b;\n}\n\n",
       "outer_2 q[0], q[1];\nouter_4 q[0], q[1];\n"},
      {"blocks calling one nested definition with values written apart are apart",
       {Block("outer", {0, 1}, {}, {Block("inner", {1}, {1.0}, {Op(GateX, {1})})}),
        Block("outer", {0, 1}, {}, {Block("inner", {1}, {1.0 + 1e-10}, {Op(GateX, {1})})})},
       "\n\n// Custom gate definitions\n"
       "gate inner (p0) q_b {\nx q_b;\n}\n\n"
       "gate outer_2 q_a, q_b {\ninner(1.00000000000000000e+00) q_b;\n}\n\n"
       "gate outer_3 q_a, q_b {\ninner(" + Scientific(1.0 + 1e-10) + ") q_b;\n}\n\n",
       "outer_2 q[0], q[1];\nouter_3 q[0], q[1];\n"},
  };
  // A fresh circuit per case keeps names and definition numbers from leaking between cases.
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    auto circuit = Circuit(4, 0);
    Add(*circuit, item.blocks);
    const std::string text = Qasm2(*circuit);
    EXPECT_EQ(Definitions(text), item.definitions);
    EXPECT_EQ(Instructions(text), item.instructions);
  }
}

// Even when a block carries classical bits, its gate definition and its call list qubits only, in
// both dialects.
TEST(CircuitQasmWriter, BlocksCalledAsGatesTakeQubitsOnly) {
  auto circuit = Circuit(2, 2);
  InstructionPtr unitary = Block("bell", {0, 1}, {}, {Op(GateH, {0}), Op(GateCx, {0, 1})});
  unitary->clbits = {0, 1};  // a circuit's to_gate block carries its classical bits
  Add(*circuit, {unitary});
  for (const QasmDialect dialect : {QasmDialect::OpenQasm2, QasmDialect::OpenQasm3}) {
    const std::string text = WriteCircuitQasm(*circuit, dialect);
    EXPECT_NE(text.find("gate bell q_a, q_b {\n"), std::string::npos) << text;
    EXPECT_EQ(Instructions(text), "bell q[0], q[1];\n");
  }
}

// No gate body may measure, reset or test a bit: such a block is its
// instructions, in place, its gate blocks still called as gates.
TEST(CircuitQasmWriter, BlocksThatMeasureResetOrTestBitsAreWrittenInPlace) {
  // Nesting: outer holds meas, which measures and holds the pure pair block, plus a reset; test
  // holds a conditioned gate. Every block that measures, resets or tests is expanded, but pair
  // stays defined and called.
  auto circuit = Circuit(2, 2);
  const ClassicalRegister& c = *circuit->classical_registers.front();
  InstructionPtr inner = Block("pair", {0, 1}, {}, {Op(GateCx, {0, 1})});
  InstructionPtr measuring = Block("meas", {0, 1}, {}, {Op(GateH, {0}), Op(GateMeasure, {0}, {}, {1}), inner});
  InstructionPtr outer = Block("outer", {0, 1}, {}, {measuring, Op(GateReset, {1})});
  // The x inside test is conditioned on register c equalling 2, so test is written in place as
  // that single conditioned statement.
  InstructionPtr testing = Block("test", {1}, {}, {OnRegister(Op(GateX, {1}), c, 2)});
  Add(*circuit, {outer, testing});
  for (const QasmDialect dialect : {QasmDialect::OpenQasm2, QasmDialect::OpenQasm3}) {
    const std::string text = WriteCircuitQasm(*circuit, dialect);
    EXPECT_EQ(Definitions(text), "\n\n// Custom gate definitions\ngate pair q_a, q_b {\ncx q_a, q_b;\n}\n\n");
    EXPECT_EQ(Instructions(text),
              "h q[0];\nmeasure q[0] -> c[1];\npair q[0], q[1];\nreset q[1];\nif (c == 2) x q[1];\n");
  }
}

// A condition on a block written in place tests once what it tested before the block.
TEST(CircuitQasmWriter, ConditionsOfBlocksWrittenInPlace) {
  auto circuit = Circuit(2, 2);
  const ClassicalRegister& c = *circuit->classical_registers.front();
  // The whole block is conditioned on c == 1, and its own measure writes c[0], a bit of the tested
  // register.
  InstructionPtr block = OnRegister(Block("meas", {0, 1}, {}, {Op(GateX, {1}), Op(GateMeasure, {1}, {}, {0})}), c, 1);
  Add(*circuit, {block});
  // OpenQASM 3 wraps the expanded body in a single braced if, so the test is evaluated once before
  // the measure changes c.
  EXPECT_EQ(Instructions(Qasm3(*circuit)), "if (c == 1) {\nx q[1];\nmeasure q[1] -> c[0];\n}\n");
  // OpenQASM 2 repeats the test on each statement: only where nothing inside writes or tests a tested bit.
  EXPECT_THROW(Qasm2(*circuit), RunTimeError);
  // Measuring into c[1] instead, and conditioning on clbit 0 alone (value still 1 from
  // OnRegister), leaves no statement touching the tested bit, so OpenQASM 2 can repeat "if (c[0]
  // == 1)" on each line.
  block->nested.back()->clbits = {1};
  block->condition.kind = ConditionOnClbit;
  block->condition.clbit = 0;
  EXPECT_EQ(Instructions(Qasm2(*circuit)), "if (c[0] == 1) x q[1];\nif (c[0] == 1) measure q[1] -> c[1];\n");
  // The added statement tests the whole register c, which includes the tested bit c[0], so
  // OpenQASM 2 refuses again.
  block->nested.push_back(OnRegister(Op(GateX, {0}), c, 3));
  EXPECT_THROW(Qasm2(*circuit), RunTimeError);
}

// OpenQASM 3 reads a register wider than 64 bits as no integer: it is compared with a bit string.
TEST(CircuitQasmWriter, ConditionsOnRegistersWiderThan64Bits) {
  // 65 bits puts the register just past what a 64-bit integer holds.
  auto wide = std::make_shared<ClassicalRegister>(65, "w");
  QuantumCircuit circuit({std::make_shared<QuantumRegister>(1, "q")}, {}, {wide}, "wide", 0.0);
  // OnRegister gives the low word 5; high_words supplies the bits above 64.
  InstructionPtr x = OnRegister(Op(GateX, {0}), *wide, 5);
  x->condition.high_words = {1};  // 2^64 + 5
  Add(circuit, {x});
  // The bit string has one character per bit, 65 in all: the high word's 1 first, then 61 zeros,
  // then 101 for the low value 5.
  EXPECT_EQ(Instructions(Qasm3(circuit)), "if (w == \"1" + std::string(61, '0') + "101\") x q[0];\n");
  // OpenQASM 2 writes the same value as a single decimal integer.
  EXPECT_EQ(Instructions(Qasm2(circuit)), "if (w == 18446744073709551621) x q[0];\n");
}

TEST(CircuitQasmWriter, NamesThatAreNoIdentifiersAreRefused) {
  // Returns the refusal message, or "(accepted)" when the writer returns normally, so expectations
  // can compare messages directly.
  auto refusal = [](const QuantumCircuit& circuit, QasmDialect dialect) -> std::string {
    try {
      WriteCircuitQasm(circuit, dialect);
    } catch (const RunTimeError& error) {
      return error.what();
    }
    return "(accepted)";
  };
  for (const QasmDialect dialect : {QasmDialect::OpenQasm2, QasmDialect::OpenQasm3}) {
    // A hyphen makes the register name no identifier in either dialect, and the message quotes it.
    QuantumCircuit circuit({std::make_shared<QuantumRegister>(1, "my-reg")}, {}, {}, "x", 0.0);
    EXPECT_EQ(refusal(circuit, dialect), "Invalid name for OpenQASM output: my-reg");
    // Labels with a space, an empty label and a semicolon are refused even when the block sits
    // inside another block.
    for (const char* label : {"bad name", "", "x;y"}) {
      auto blocks = Circuit(2, 0);
      Add(*blocks, {Block("ok", {0}, {}, {Block(label, {0}, {}, {})})});
      EXPECT_EQ(refusal(*blocks, dialect), std::string("Invalid name for OpenQASM output: ") + label);
    }
    auto fine = Circuit(2, 1);
    // A leading underscore, mixed case and a digit are all accepted.
    Add(*fine, {Block("_Ok9", {0}, {}, {Op(GateH, {0})})});
    EXPECT_EQ(refusal(*fine, dialect).find("Invalid"), std::string::npos);
  }
  // A name starting with a digit is no OpenQASM 3 identifier; OpenQASM 2 output prefixes it.
  QuantumCircuit digits({std::make_shared<QuantumRegister>(1, "q")}, {}, {std::make_shared<ClassicalRegister>(1, "1c")},
                        "x", 0.0);
  EXPECT_EQ(refusal(digits, QasmDialect::OpenQasm3), "Invalid name for OpenQASM output: 1c");
  // OpenQASM 2 prefixes "r_" to a register name starting with a digit, giving r_1c.
  EXPECT_NE(Qasm2(digits).find("creg r_1c[1];\n"), std::string::npos);
}

// OpenQASM 2 lower-cases a name's first letter and numbers the result if it then clashes: "Q"
// meets "q", "H" meets gate h, "C" becomes c.
TEST(CircuitQasmWriter, NamesAreIdentifiersOfTheDialectThatDoNotClash) {
  auto reg = [](const char* name) { return std::make_shared<QuantumRegister>(1, name); };
  QuantumCircuit circuit({reg("Q"), reg("q"), reg("H"), reg("2x"), reg("r"), reg("ryy")}, {},
                         {std::make_shared<ClassicalRegister>(2, "C")}, "names", 0.0);
  Add(circuit, {Block("Gms", {0, 1}, {0.5}, {Op(GateRxx, {0, 1}, {0.5})}), Block("Bell", {0}, {}, {Op(GateH, {0})}),
                Block("cx", {0}, {}, {Op(GateX, {0})}), Block("9lives", {0}, {}, {Op(GateX, {0})}),
                Block("ecr", {0}, {}, {Op(GateX, {0})}),
                OnRegister(Op(GateRyy, {4, 5}, {0.5}), *circuit.classical_registers[0], 1)});
  const std::string text = Qasm2(circuit);
  // "q" keeps its name, so "Q" is numbered; "r" stays a register name; "ryy" clashes
  // with the gate the text defines.
  EXPECT_NE(text.find("\n// Register definitions\nqreg q_1[1];\nqreg q[1];\nqreg h_1[1];\nqreg r_2x[1];\n"
                      "qreg r[1];\nqreg ryy_1[1];\ncreg c[2];\n"),
            std::string::npos)
      << text;
  // Blocks Gms and Bell are just lower-cased; the block named cx clashes with a gate and the block
  // named ecr with a gate word of the writer's, so both gain "_1"; "9lives" gets the "g_" prefix.
  EXPECT_EQ(Instructions(text),
            "gms(5.00000000000000000e-01) q_1[0], q[0];\nbell q_1[0];\ncx_1 q_1[0];\ng_9lives q_1[0];\necr_1 q_1[0];\n"
            "if (c == 1) ryy(5.00000000000000000e-01) r[0], ryy_1[0];\n");
  // Each renamed block must appear with its new name in its own definition header.
  for (const char* header : {"gate gms (p0) q_a, q_b {", "gate bell q_a {", "gate cx_1 q_a {", "gate g_9lives q_a {",
                             "gate ecr_1 q_a {"}) {
    EXPECT_NE(text.find(header), std::string::npos) << header;
  }
  // OpenQASM 3 keeps identifiers of any case as they are (and refuses "2x") and numbers
  // the words of the language, blocks included.
  EXPECT_THROW(Qasm3(circuit), RunTimeError);
  // OpenQASM 3 is case-sensitive, so "Q" and "q" both stay; "input", "pi" and "for" are language
  // words and get numbered.
  QuantumCircuit plain({reg("Q"), reg("q"), reg("input"), reg("pi"), reg("pi_1")}, {},
                       {std::make_shared<ClassicalRegister>(1, "for")}, "plain", 0.0);
  Add(plain, {Block("Gms", {0, 1}, {0.5}, {Op(GateRxx, {0, 1}, {0.5})}), Block("cx", {2}, {}, {Op(GateX, {2})}),
              OnRegister(Op(GateH, {3}), *plain.classical_registers[0], 1)});
  const std::string qasm3 = Qasm3(plain);
  // "pi" becomes pi_2 rather than pi_1 because another register already holds the name pi_1.
  EXPECT_NE(qasm3.find("qubit[1] Q;\nqubit[1] q;\nqubit[1] input_1;\nqubit[1] pi_2;\nqubit[1] pi_1;\nbit[1] for_1;\n"),
            std::string::npos)
      << qasm3;
  // The block named cx clashes with the stdgates.inc gate, so it is cx_1; "Gms" keeps its capital.
  EXPECT_EQ(Instructions(qasm3),
            "Gms(5.00000000000000000e-01) Q[0], q[0];\ncx_1 input_1[0];\nif (for_1 == 1) h pi_2[0];\n");
  // Formal qubit names follow the circuit qubits the block first acts on: qubit 2 gives q_c.
  EXPECT_NE(qasm3.find("gate cx_1 q_c {"), std::string::npos) << qasm3;
}

// ecr and ryy at the top level, a named and a numeric ryy, and dcx used only inside a block all
// need definitions qelib1.inc lacks.
TEST(CircuitQasmWriter, GatesOutsideQelib1AreDefinedOnceAfterTheInclude) {
  auto circuit = Circuit(3, 0);
  Add(*circuit, {Op(GateEcr, {0, 1}), Named(GateRyyParam, {1, 2}, {"theta"}), Op(GateRyy, {0, 2}, {0.5}),
                 Block("blk", {0, 1}, {}, {Op(GateDcx, {0, 1}), Op(GateEcr, {1, 0})}), Op(GateH, {0})});
  const std::string text = Qasm2(*circuit);
  const std::string head = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // In table order, each once, whether used at the top level or inside a block.
  std::string expected = head;
  // Concatenating each kind's definition text in table order (dcx, ecr, ryy) must reproduce
  // exactly what follows the include, ahead of the register heading.
  for (Gates opcode : {GateDcx, GateEcr, GateRyy}) expected += Qasm2DefinitionText(GateKindOf(opcode));
  expected += "\n// Register definitions\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  // The unbound ryy parameter is passed by its name, theta, and the block is still called as a
  // gate.
  EXPECT_EQ(Instructions(text), "ecr q[0], q[1];\nryy(theta) q[1], q[2];\nryy(5.00000000000000000e-01) q[0], q[2];\n"
                                "blk q[0], q[1];\nh q[0];\n");
  // OpenQASM 3 text defines the same three after its include, since stdgates.inc lacks them too.
  const std::string head3 = "OPENQASM 3;\ninclude \"stdgates.inc\";\n";
  const std::string text3 = Qasm3(*circuit);
  // expected without the OpenQASM 2 head is the three definitions plus the register heading; it
  // must follow the OpenQASM 3 include unchanged.
  EXPECT_NE(text3.find(head3 + expected.substr(head.size())), std::string::npos) << text3;
}

// The words a body calls: each statement's gate, after its modifiers.
std::vector<std::string> CalledWords(std::string_view body) {
  std::vector<std::string> words;
  std::istringstream statements{std::string(body)};
  std::string statement;
  while (std::getline(statements, statement, ';')) {
    size_t at = statement.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    for (size_t sign = statement.find(" @ ", at); sign != std::string::npos; sign = statement.find(" @ ", at)) {
      at = sign + 3;
    }
    words.push_back(statement.substr(at, statement.find_first_of(" (", at) - at));
  }
  return words;
}

// Checks each OpenQASM 3 standalone definition: its name is not a stdgates.inc name and not
// repeated, and its signature starts with "gate name" followed by a space or '('.
TEST(CircuitQasmWriter, OpenQasm3DefinitionsNameGatesStdgatesLacksInItsTerms) {
  std::vector<std::string> names;
  for (const StandaloneDefinition& definition : OpenQasm3Definitions()) {
    const std::string name(definition.name);
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsStdgatesName(name));
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0);
    names.push_back(name);
    const std::string signature(definition.signature);
    ASSERT_TRUE(signature.rfind("gate " + name + " ", 0) == 0 || signature.rfind("gate " + name + "(", 0) == 0);
    // Parameters whose names sort in their order: some readers bind them by sorted name.
    const size_t open = signature.find('(');
    if (open != std::string::npos) {
      std::vector<std::string> parameters;
      // The text between '(' and ')' is split at commas, with std::ws skipping the spaces before
      // each parameter name.
      std::istringstream list(signature.substr(open + 1, signature.find(')') - open - 1));
      for (std::string parameter; std::getline(list >> std::ws, parameter, ',');) parameters.push_back(parameter);
      EXPECT_TRUE(std::is_sorted(parameters.begin(), parameters.end())) << signature;
    }
    // No definition needs another: each calls stdgates.inc gates, U and gphase only.
    // (A body computed from the values, rv's, is rz ry rz.)
    const std::string body(definition.body);
    for (const std::string& word : CalledWords(body)) {
      EXPECT_TRUE(IsStdgatesName(word) || word == "U" || word == "gphase") << word;
    }
  }
  // The kinds each writer call may meet that stdgates.inc lacks, and the library's blocks called by name.
  for (const char* name : {"sxdg", "r", "rv", "u", "u0", "cs", "csdg", "csx", "ct", "cu1", "cu3", "dcx", "ecr", "iswap",
                           "rxx", "ryy", "rzx", "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

// A library block under a library name is called by that name: only rccx's own definition is
// written, and iswap inside its body is not. sxdg, used in a written body, is defined directly
// after the include.
TEST(CircuitQasmWriter, OpenQasm3DefinesTheGatesOfWrittenBodiesOnly) {
  auto circuit = Circuit(3, 0);
  // A library block of a library name is called by it: its body, and the gates in it, are not written.
  InstructionPtr rccx = LibraryBlock("rccx", {0, 1, 2}, {}, {Op(GateIswap, {0, 1})});
  Add(*circuit, {rccx, Block("blk", {0, 1}, {}, {Op(GateSxdg, {1}), Op(GateCx, {0, 1})}), Op(GateH, {2})});
  const std::string text = Qasm3(*circuit);
  EXPECT_NE(text.find("include \"stdgates.inc\";\ngate sxdg a {"), std::string::npos) << text;
  EXPECT_NE(text.find("\ngate rccx a, b, c {"), std::string::npos) << text;
  EXPECT_EQ(text.find("gate iswap"), std::string::npos) << text;
  EXPECT_NE(text.find("gate blk q_a, q_b {\nsxdg q_b;\ncx q_a, q_b;\n}"), std::string::npos) << text;
}

// For every kind with an OpenQASM 2 definition, the name must be outside qelib1.inc and the
// signature must begin with "gate name".
TEST(CircuitQasmWriter, EveryDefinitionNamesAGateQelib1Lacks) {
  for (const GateKind* row : Qasm2DefinedKinds()) {
    const std::string text(row->qasm2_definition.signature);
    const std::string name(row->qasm_name);
    EXPECT_FALSE(IsQelib1GateName(name)) << name;
    EXPECT_TRUE(text.rfind("gate " + name + "(", 0) == 0 || text.rfind("gate " + name + " ", 0) == 0) << text;
  }
  // Rows sharing a name (a kind and its parameterised form) share its definition.
  for (const GateKind& row : GateKinds) {
    if (row.qasm2_definition.form == Qasm2Body::None) continue;
    const auto& defined = Qasm2DefinedKinds();
    const auto same = std::find_if(defined.begin(), defined.end(),
                                   [&](const GateKind* d) { return d->qasm_name == row.qasm_name; });
    ASSERT_NE(same, defined.end()) << row.qasm_name;
    EXPECT_EQ((*same)->qasm2_definition.form, row.qasm2_definition.form);
    EXPECT_EQ((*same)->qasm2_definition.signature, row.qasm2_definition.signature);
    EXPECT_EQ((*same)->qasm2_definition.body, row.qasm2_definition.body);
  }
}

TEST(CircuitQasmWriter, DefinitionsKeepTheirOrderWithDelayLast) {
  std::vector<std::string> names;
  for (const GateKind* row : Qasm2DefinedKinds()) names.emplace_back(row->qasm_name);
  // The defined kinds in their expected order, with delay last.
  EXPECT_EQ(names, (std::vector<std::string>{"r", "rv", "cs", "csdg", "ct", "dcx", "ecr", "iswap", "ryy", "rzx", "ccz",
                                             "unitary", "delay"}));
}

// Reads tests/data/qasm2_definition_matrices.txt (make_qasm2_definition_matrices.py).
struct DefinitionReference {
  std::string name;
  std::vector<double> args;
  int qubits = 0;
  std::vector<std::complex<double>> matrix;  // row by row
};

// Lines that are blank or start with '#' are skipped; each remaining line becomes one reference
// row.
std::vector<DefinitionReference> ReadDefinitionReferences() {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/qasm2_definition_matrices.txt");
  // EXPECT rather than ASSERT: with no file the loop reads nothing, and the test's final loop then
  // reports every defined kind as lacking a reference.
  EXPECT_TRUE(file.good());
  std::vector<DefinitionReference> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DefinitionReference row;
    size_t count = 0;
    fields >> row.name >> count;
    row.args.resize(count);
    for (double& arg : row.args) fields >> arg;
    fields >> row.qubits;
    // A 2^n by 2^n matrix has 1 << 2n entries: 16 for two qubits.
    row.matrix.resize(size_t{1} << (2 * row.qubits));
    for (std::complex<double>& entry : row.matrix) {
      double re = 0, im = 0;
      fields >> re >> im;
      entry = {re, im};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Multiplies the columns of unitary (dimension 2^n, qubit 0 the low bit) by an
// instruction's matrix, blocks through their bodies.
void ApplyInstruction(const Instruction& instruction, std::vector<std::vector<std::complex<double>>>& columns) {
  // Composite instructions are applied through their nested instructions in order, so a block
  // contributes the product of its body's matrices.
  if (instruction.IsComposite()) {
    for (const InstructionPtr& nested : instruction.nested) ApplyInstruction(*nested, columns);
    return;
  }
  const auto& m = instruction.matrix;
  const size_t k = instruction.qubits.size();
  // A matrix whose size does not fit the operand count stops this call; ASSERT in a void function
  // returns from it.
  ASSERT_EQ(static_cast<size_t>(m.rows()), size_t{1} << k) << GetInstructionQasmName(instruction);
  for (std::vector<std::complex<double>>& column : columns) {
    std::vector<std::complex<double>> out(column.size());
    for (size_t index = 0; index < column.size(); ++index) {
      size_t local = 0;  // the gate's basis index of this amplitude
      // Example: a gate on qubits {2, 0} at index 5 (binary 101) takes bit 2 as local bit 0 and
      // bit 0 as local bit 1, giving local 3.
      for (size_t j = 0; j < k; ++j) local |= ((index >> instruction.qubits[j]) & 1u) << j;
      for (size_t other = 0; other < (size_t{1} << k); ++other) {
        size_t source = index;
        for (size_t j = 0; j < k; ++j) {
          const size_t bit = size_t{1} << instruction.qubits[j];
          source = ((other >> j) & 1u) ? (source | bit) : (source & ~bit);
        }
        out[index] += m(static_cast<Eigen::Index>(local), static_cast<Eigen::Index>(other)) * column[source];
      }
    }
    column = std::move(out);
  }
}

TEST(CircuitQasmWriter, EachDefinitionBodyHasQiskitsMatrixOfTheGate) {
  // The gate methods' matrices are built in double precision while this scope lives, matching the
  // 1e-12 tolerance below.
  const testing::PrecisionScope double_precision(true);  // the gate methods' matrices in double
  const std::vector<DefinitionReference> references = ReadDefinitionReferences();
  std::vector<std::string> checked;
  for (const DefinitionReference& reference : references) {
    SCOPED_TRACE(reference.name);
    // Every reference row must name a kind the writer defines; checked records them for the final
    // coverage loop.
    const auto found = std::find_if(Qasm2DefinedKinds().begin(), Qasm2DefinedKinds().end(),
                                    [&](const GateKind* d) { return d->qasm_name == reference.name; });
    ASSERT_NE(found, Qasm2DefinedKinds().end());
    const GateKind* row = *found;
    checked.push_back(reference.name);
    // The definition as the writer emits it for one instruction of the gate.
    auto circuit = Circuit(reference.qubits, 0);
    std::vector<int64_t> operands;
    for (int i = 0; i < reference.qubits; ++i) operands.push_back(i);
    // The unitary's eight arguments are the four complex entries of its 2x2 matrix.
    if (row->opcode == GateUnitary) {  // its arguments are the matrix's entries, (re, im) row by row
      const auto& a = reference.args;
      circuit->unitary({a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}, {a[6], a[7]}, 0, "");
    } else if (row->qasm2_definition.form == Qasm2Body::SpecialUnitary) {
      // A special-unitary body is produced by calling rv with the three reference arguments.
      circuit->rv(reference.args[0], reference.args[1], reference.args[2], 0, "");
    } else {
      Add(*circuit, {Op(row->opcode, operands, reference.args)});
    }
    // Writing a one-instruction circuit makes the writer emit the gate's definition in the header.
    const std::string text = Qasm2(*circuit);
    const std::string head = "\ngate " + reference.name;
    const size_t start = text.find(head);
    ASSERT_NE(start, std::string::npos) << text;
    // Copies from "gate" through the end of that line, newline included.
    std::string definition = text.substr(start + 1, text.find('\n', start + 1) - start);
    // Called under another name, the body is expanded instead of the built-in gate applied.
    definition.insert(5 + reference.name.size(), "_body");
    std::string call = reference.name + "_body";
    // Values go out in the same scientific form the writer uses; the unitary call is written with
    // qubits only.
    if (!reference.args.empty() && row->opcode != GateUnitary) {
      call += "(";
      for (size_t i = 0; i < reference.args.size(); ++i) call += (i ? ", " : "") + Scientific(reference.args[i]);
      call += ")";
    }
    for (int i = 0; i < reference.qubits; ++i) call += (i ? ", q[" : " q[") + std::to_string(i) + "]";
    qasm2 importer;
    importer.quiet = true;
    const auto imported = importer.ImportText("OPENQASM 2.0;\ninclude \"qelib1.inc\";\n" + definition + "qreg q[" +
                                                  std::to_string(reference.qubits) + "];\n" + call + ";\n",
                                              "", "append", true);
    // Start from the identity, whose columns are the basis states, then multiply in each imported
    // instruction in order.
    const size_t dimension = size_t{1} << reference.qubits;
    std::vector<std::vector<std::complex<double>>> columns(dimension, std::vector<std::complex<double>>(dimension));
    for (size_t c = 0; c < dimension; ++c) columns[c][c] = 1.0;
    for (const InstructionPtr& instruction : imported->instruction_list) ApplyInstruction(*instruction, columns);
    for (size_t r = 0; r < dimension; ++r) {
      for (size_t c = 0; c < dimension; ++c) {
        // columns[c][r] is matrix entry (r, c), compared with the row-major reference entry r *
        // dimension + c; the modulus of the difference must be within 1e-12, with no allowance for
        // global phase.
        EXPECT_NEAR(std::abs(columns[c][r] - reference.matrix[r * dimension + c]), 0.0, 1e-12) << r << "," << c;
      }
    }
  }
  // Every defined kind must have been checked against some reference row.
  for (const GateKind* row : Qasm2DefinedKinds()) {
    EXPECT_NE(std::find(checked.begin(), checked.end(), row->qasm_name), checked.end())
        << "no reference for " << row->qasm_name;
  }
}

TEST(CircuitQasmWriter, CircuitNameCannotCloseTheComment) {
  auto circuit = Circuit(1, 0, "a*/b*/*/");
  EXPECT_EQ(Qasm3(*circuit).substr(0, 28), "/*\nCircuit: a* /b* /* /\n*/\nO");
}

// Captures what the library prints for the duration of a test.
class CapturedOutput {
 public:
  // Clears the shared static text and installs a printer that appends every printed piece to it
  // and returns true.
  CapturedOutput() {
    text().clear();
    InstallUserPrinter([](std::string_view printed) {
      text() += printed;
      return true;
    });
  }
  // Uninstalls the printer; since text() is one static string, only one capture should be alive at
  // a time.
  ~CapturedOutput() { InstallUserPrinter(nullptr); }
  static std::string& text() {
    static std::string captured;
    return captured;
  }
};

// Reads a whole file back as a string for comparison with the written text.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "nan" and "inf" are no numbers either reader takes back: a value that is not
// finite, at the top or inside a block, is refused by name; large finite values are written.
TEST(CircuitQasmWriter, ValuesThatAreNotFiniteAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case pairs an instruction with the gate name the message must quote; for the block, the
  // name is that of the inner ry, not the block.
  const std::vector<std::pair<InstructionPtr, std::string>> cases = {
      {Op(GateRx, {0}, {nan}), "rx"},
      {Op(GateP, {1}, {-inf}), "p"},
      {Op(GateCu, {0, 1}, {0.1, inf, 0.3, 0.4}), "cu"},
      {Block("inner", {1}, {}, {Op(GateRy, {1}, {nan})}), "ry"},
  };
  for (const auto& [instruction, name] : cases) {
    for (const QasmDialect dialect : {QasmDialect::OpenQasm2, QasmDialect::OpenQasm3}) {
      auto circuit = Circuit(2, 2);
      // An ordinary H goes first, so the refusal must come from the faulty instruction wherever it
      // stands.
      Add(*circuit, {Op(GateH, {0}), instruction});
      try {
        WriteCircuitQasm(*circuit, dialect);
        ADD_FAILURE() << "wrote " << name;
      } catch (const RunTimeError& error) {
        EXPECT_EQ(std::string(error.what()), "Invalid value for OpenQASM output: " + name);
      }
    }
  }
  // A huge finite value such as 1e300 is still written.
  auto large = Circuit(1, 0);
  Add(*large, {Op(GateRx, {0}, {1e300})});
  EXPECT_NE(Qasm2(*large).find("rx("), std::string::npos);
  EXPECT_NE(Qasm3(*large).find("rx("), std::string::npos);
}

TEST(CircuitQasmWriter, PrintingAndFiles) {
  // The process id keeps the folder apart from runs of other processes.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zentrix_writer_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto circuit = Circuit(2, 2, "io");
  Add(*circuit, {Op(GateH, {0})});
  const std::string text = Qasm2(*circuit);

  CapturedOutput output;
  // With printing off and no path, ExportCircuitQasm returns the text and prints nothing.
  EXPECT_EQ(ExportCircuitQasm(*circuit, QasmDialect::OpenQasm2, false, ""), text);
  EXPECT_EQ(CapturedOutput::text(), "");

  // With printing on and a path it returns "", prints the text plus a newline, and writes the text
  // alone to the file.
  EXPECT_EQ(ExportCircuitQasm(*circuit, QasmDialect::OpenQasm2, true, (folder / "a.qasm").string()), "");
  EXPECT_EQ(CapturedOutput::text(), text + "\n");
  EXPECT_EQ(FileText(folder / "a.qasm"), text);

  // An existing file is replaced.
  std::ofstream(folder / "b.qasm") << std::string(5000, 'x');
  // Printing off with a path returns the text as well as writing it.
  EXPECT_EQ(ExportCircuitQasm(*circuit, QasmDialect::OpenQasm3, false, (folder / "b.qasm").string()), Qasm3(*circuit));
  EXPECT_EQ(FileText(folder / "b.qasm"), Qasm3(*circuit));

  // A path whose directory does not exist and a path that is a directory both fail to open, with
  // the same message.
  for (const std::filesystem::path& unwritable : {folder / "missing" / "c.qasm", folder}) {
    try {
      ExportCircuitQasm(*circuit, QasmDialect::OpenQasm2, false, unwritable.string());
      ADD_FAILURE() << "accepted " << unwritable;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "Unable to open file for writing circuit");
    }
  }

  // A refused circuit prints and writes nothing.
  CapturedOutput::text().clear();
  // The space in "no good" makes the block name invalid, so the write is refused before anything
  // is printed or any file is created.
  Add(*circuit, {Block("no good", {0}, {}, {})});
  EXPECT_THROW(ExportCircuitQasm(*circuit, QasmDialect::OpenQasm2, true, (folder / "d.qasm").string()), RunTimeError);
  EXPECT_EQ(CapturedOutput::text(), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "d.qasm"));
  // Removes the temporary folder and every file the test wrote.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zentrix
