// The OpenQASM 2 import over the program's tree: what the walk appends for
// each kind of statement, and the refusal code and place of each fault.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../qasm2_test_support.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2/tree_import.hpp"
#include "qasm/syntax/parser.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"

namespace zentrix::qasm2_import {
namespace {

using qasm2_test::Calls;
using qasm2_test::Params;

constexpr const char* kHeader = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\n";

struct Imported {
  qasm_syntax::ParsedProgram parsed;
  ImportOutcome outcome;
};

// A hook that records each gate word as one labelled instruction.
GateWordHook Recorder() {
  qasm2 importer;
  qasm2_test::RecordGateWords(importer);
  return importer.gate_word_hook;
}

Imported ImportSource(const std::string& body) {
  Imported imported;
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  imported.parsed = qasm_syntax::ParseProgramText(kHeader + body, options);
  EXPECT_FALSE(imported.parsed.diagnostic) << "E" << imported.parsed.diagnostic->code << " in " << body;
  if (imported.parsed.tree) imported.outcome = ImportTree(*imported.parsed.tree, ImportSettings{}, Recorder());
  return imported;
}

TEST(Qasm2TreeImport, StatementsAppendTheirGatesInSourceOrder) {
  const Imported imported = ImportSource(
      "gate g(t) a, b { cx a, b; rz(t/2) b; }\n"
      "h q;\ng(0.5) q[0], q[1];\nU(pi/2, 0, pi) q[1];\nbarrier q[0], q;\nreset q[1];\n"
      "measure q -> c;\nif (c == 1) x q[0];\nif (c == 2) measure q[1] -> c[0];\n");
  ASSERT_FALSE(imported.outcome.failure) << imported.outcome.failure->code;
  ASSERT_TRUE(imported.outcome.circuit);
  const QuantumCircuit& circuit = *imported.outcome.circuit;
  const std::vector<std::string> expected = {"h 0",         "h 1",         "cx 0 1",          "rz 1",
                                             "u 1",         "barrier 0 0 1", "reset 1",       "measure 0 -> 0",
                                             "measure 1 -> 1", "x 0 if c==1", "measure 1 -> 0 if c==2"};
  EXPECT_EQ(Calls(circuit), expected);
  const std::vector<std::vector<double>> params = Params(circuit);
  EXPECT_DOUBLE_EQ(params[3][0], 0.25);
  ASSERT_EQ(params[4].size(), 3u);
  EXPECT_DOUBLE_EQ(params[4][0], std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(params[4][2], std::numbers::pi);
}

TEST(Qasm2TreeImport, EachFaultIsRefusedWithItsCodeAtItsPlace) {
  struct Case {
    const char* body;
    int32_t code;
    uint32_t line;      // of the main source, 5 being the first after the header
    uint64_t position;  // as the report names it: after the statement, or after the token at fault
  };
  const Case cases[] = {
      {"foo q[0];\n", qasm_code::kUserGateNotFound, 5, 10},
      {"gate g(t) a { rz(t) a; }\ng q[0];\n", qasm_code::kParameterListMismatch, 6, 8},
      {"gate g a, b { cx a, b; }\ng q[0];\n", qasm_code::kNumberOutOfRange, 6, 8},
      {"x q[2];\n", qasm_code::kNumberOutOfRange, 5, 6},
      {"cx q, q[0];\n", qasm_code::kUndefinedOrInvalidParameter, 5, 12},
      {"creg q[1];\n", qasm_code::kDuplicateDefinition, 5, 6},
      {"if (c == 9) x q[0];\n", qasm_code::kInvalidClassicalBit, 5, 20},
      {"gate g a { g a; }\n", qasm_code::kInvalidInstruction, 5, 13},
  };
  for (const Case& c : cases) {
    const Imported imported = ImportSource(c.body);
    ASSERT_TRUE(imported.outcome.failure) << c.body;
    EXPECT_FALSE(imported.outcome.circuit) << c.body;
    EXPECT_EQ(imported.outcome.failure->code, c.code) << c.body;
    const qasm_syntax::Qasm2ReportPlace place = qasm_syntax::Qasm2ReportColumn(imported.outcome.failure->span);
    EXPECT_EQ(place.line, c.line) << c.body;
    EXPECT_EQ(place.position, c.position) << c.body;
  }
}

TEST(Qasm2TreeImport, AnExpansionIsChargedOnceForEveryExpansionItLiesWithin) {
  // g0 a { h a; } and gN a { gN-1 a; gN-1 a; } up to g3, then a gate of words only.
  std::string source = "qreg q[1];\ngate g0 a { h a; }\n";
  for (int level = 1; level <= 3; ++level) {
    const std::string inner = "g" + std::to_string(level - 1) + " a; ";
    source += "gate g" + std::to_string(level) + " a { " + inner + inner + "}\n";
  }
  source += "gate flat a { h a; x a; barrier a, a; }\n";
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(source, options);
  ASSERT_TRUE(parsed.tree);
  Declarations declarations;
  ASSERT_FALSE(CollectDeclarations(parsed.tree->statements, declarations));
  QuantumCircuit circuit({std::make_shared<QuantumRegister>(1, "q")}, {}, {}, "", 0.0);
  TreeWalker walker(declarations, circuit);
  ASSERT_FALSE(walker.Walk(parsed.tree->statements));
  // g0: itself and one h; gN: itself and two gN-1, each element once more per enclosing expansion.
  uint64_t elements = 2;
  uint64_t charge = 2;
  for (size_t level = 0; level <= 3; ++level) {
    const TreeWalker::ExpansionCharge found = walker.ChargeOf(*declarations.gates[level].definition);
    EXPECT_EQ(found.elements, elements) << level;
    EXPECT_EQ(found.charge, charge) << level;
    elements = 1 + 2 * elements;
    charge = elements + 2 * charge;
  }
  const TreeWalker::ExpansionCharge flat = walker.ChargeOf(*declarations.gates.back().definition);
  EXPECT_EQ(flat.elements, 5u);  // itself, h, x and the barrier over two qubits
  EXPECT_EQ(flat.charge, 5u);
}

}  // namespace
}  // namespace zentrix::qasm2_import
