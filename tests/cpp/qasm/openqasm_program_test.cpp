// The pre-scan on its own, the checks of new names and def types, and what the
// runner leaves in the reader and the circuit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "openqasm_test_support.hpp"
#include "qasm/qasm_import_entry_points.hpp"

namespace zentrix {
namespace {

using openqasm_test::ReaderOver;

// The global bit variables and qubit entries the pre-scan recorded, as "name/size".
std::vector<std::string> Declared(const OpenQASM& reader) {
  std::vector<std::string> names;
  for (const QubitRegisterEntry& entry : reader.scopes.front().qubitRegisters) {
    names.push_back("q:" + entry.name + "/" + std::to_string(entry.size));
  }
  for (const auto& variable : reader.scopes.front().variables) {
    names.push_back(variable->name + "/" + std::to_string(variable->elementCount));
  }
  return names;
}

struct PrescanCase {
  const char* source;
  std::vector<std::string> declared;
};

TEST(OpenQASMPrescan, DeclarationsAfterSingleStatementBodiesAreStillSeen) {
  const PrescanCase cases[] = {
      {"qubit q; bit c; for int i in [0:1] if (c) { x q; } bit[2] d;", {"q:q/1", "c/1", "d/2"}},
      {"qubit q; bit c; for int i in [0:1] x q; bit[2] d;", {"q:q/1", "c/1", "d/2"}},
      {"qubit q; bit c; if (c) x q; bit[3] ee;", {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) x q; else y q; bit[3] ee;", {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) x q; else if (c) y q; else z q; bit[3] ee;", {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) if (c) x q; else y q; bit[3] ee;", {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; for int i in {0, 1} while (c) x q; bit ee;", {"q:q/1", "c/1", "ee/1"}},
      {"qubit q; bit c; while (c) { x q; } switch (c) { case 0 { } } box { x q; } bit ee;", {"q:q/1", "c/1", "ee/1"}},
      {"const int n = 3; qubit[n] q; qreg r2[2 * n]; creg c2[n]; output bit[n + 1] o; input bit ib; input float f;",
       {"q:q/3", "q:r2/6", "c2/3", "o/4", "ib/1"}},
      {"qubit q; const int m = measure q; bit[2] b = measure q; def f(int a) -> float[32] { return a; } bit g;",
       {"q:q/1", "b/2", "g/1"}},
      {"qubit[0] e; qubit E; print(\"(\", 1); bit k; // bit not;\n/* bit none; */ bit j;",
       {"q:e/0", "q:E/1", "k/1", "j/1"}},
  };
  for (const PrescanCase& c : cases) {
    auto reader = ReaderOver(c.source);
    ASSERT_TRUE(reader->PrescanProgram()) << c.source << " code " << reader->errorCode;
    // Only the constants stay beside the registers; leave them out.
    std::vector<std::string> declared;
    for (const std::string& name : Declared(*reader)) {
      if (name.rfind("n/", 0) != 0) declared.push_back(name);
    }
    EXPECT_EQ(declared, c.declared) << c.source;
    EXPECT_EQ(reader->errorCode, 0) << c.source;
  }
}

TEST(OpenQASMPrescan, GateSignaturesAreRecordedAndCpIsPassedOver) {
  auto reader = ReaderOver("gate g(a, b) q0, q1 { x q0; }\ngate cp(t) a, b { }\ngate h2 a { h a; }\nqubit q;");
  ASSERT_TRUE(reader->PrescanProgram());
  ASSERT_EQ(reader->userGates.size(), 2u);
  EXPECT_EQ(reader->userGates[0].name, "g");
  EXPECT_EQ(reader->userGates[0].parameterNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reader->userGates[0].qubitNames, (std::vector<std::string>{"q0", "q1"}));
  EXPECT_EQ(reader->userGates[1].name, "h2");
}

TEST(OpenQASMPrescan, FailuresCarryTheirCodes) {
  const std::pair<const char*, int32_t> cases[] = {
      {"OPENQASM 2.0;", 32}, {"OPENQASM 3", 9},     {"qubit[-1] q;", 12},   {"qreg q[2;", 11},
      {"qreg q 2;", 39},     {"qubit 5;", 40},       {"qubit q; qubit q;", 2}, {"bit[2] 5;", 1},
      {"bit c = 1", 9},      {"include 5;", 13},    {"include \"\";", 14},  {"defcal x q { }", 103},
      {"gate g { }", 4},     {"gate g(a b) q { }", 7}, {"gate g(a) q { ", 6}, {"def f { }", 4},
      {"def f() -> qubit { }", 42}, {"print 5;", 4}, {"for qubit i in [0:1] { }", 18}, {"box [1] x q;", 8},
  };
  for (const auto& [source, code] : cases) {
    auto reader = ReaderOver(source);
    EXPECT_FALSE(reader->PrescanProgram()) << source;
    EXPECT_EQ(reader->errorCode, code) << source;
  }
  // A source without any statement fails without a code; a failing const does not stop the pass.
  auto empty = ReaderOver(" // nothing\n/* at all */\n");
  EXPECT_FALSE(empty->PrescanProgram());
  EXPECT_EQ(empty->errorCode, 0);
  auto failingConst = ReaderOver("const bit b; qubit q; bit c;");
  EXPECT_TRUE(failingConst->PrescanProgram());
  EXPECT_EQ(failingConst->errorCode, 67);
  EXPECT_EQ(Declared(*failingConst), (std::vector<std::string>{"q:q/1", "c/1"}));
}

TEST(OpenQASMDeclarations, NewNamesClashWithGatesSubroutinesAndRegisters) {
  auto reader = ReaderOver("");
  reader->userGates.Add(QASMUserGate{"g", {}, {}, {}});
  reader->subroutines.Add(SubroutineDefinition{"f", {}, {}, QASMDataType::None, 64});
  reader->scopes.front().qubitRegisters.Add(QubitRegisterEntry{"q", 1, nullptr, false, {}});
  openqasm_test::Declare(*reader, 0, QASMDataType::Int, "n");
  EXPECT_FALSE(reader->IsVariableNameFree("g"));
  EXPECT_EQ(reader->errorCode, 107);
  EXPECT_FALSE(reader->IsVariableNameFree("f"));
  EXPECT_EQ(reader->errorCode, 108);
  EXPECT_FALSE(reader->IsVariableNameFree("q"));
  EXPECT_EQ(reader->errorCode, 109);
  EXPECT_FALSE(reader->IsVariableNameFree("n___0"));
  EXPECT_EQ(reader->errorCode, 2);
  // One level down a global name may be shadowed; inside a subroutine a qubit name too.
  reader->scopes.emplace_back();
  EXPECT_TRUE(reader->IsVariableNameFree("n"));
  reader->scopes.back().isSubroutineScope = true;
  EXPECT_TRUE(reader->IsVariableNameFree("q"));
}

TEST(OpenQASMDeclarations, DefTypesAndTheirDesignators) {
  struct Case {
    const char* source;  // the type keyword first
    bool ok;
    uint32_t type;
    int32_t code;
  };
  const Case cases[] = {
      {"float x", true, 4, 0},           {"float[32] x", true, 3, 0},    {"float[64] x", true, 4, 0},
      {"complex[float] x", true, 6, 0},  {"complex[float[32]] x", true, 5, 0}, {"complex[int] x", false, 6, 46},
      {"int[12] x", false, 1, 21},       {"int[16] x", true, 1, 0},      {"angle[65] x", false, 8, 21},
      {"bit[7] x", true, 0, 0},          {"qubit x", false, 0, 42},      {"{", true, 9, 0},
  };
  for (const Case& c : cases) {
    auto reader = ReaderOver(c.source);
    QASMToken token = reader->ReadToken();
    uint32_t type = 0;
    uint64_t width = 0;
    EXPECT_EQ(reader->ParseTypeDesignator(nullptr, token, type, width), c.ok) << c.source;
    EXPECT_EQ(type, c.type) << c.source;
    if (!c.ok) EXPECT_EQ(reader->errorCode, c.code) << c.source;
  }
}

TEST(OpenQASMRunner, EachRunStartsFromACleanReader) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;
  const std::string program = "qubit[2] q;\nbit[2] c;\nint n = 1;\n";
  auto first = reader.RunProgramText(program, "", "", false, {}, 0.0);
  auto second = reader.RunProgramText(program, "", "", false, {}, 0.0);
  EXPECT_EQ(first->num_qubits, second->num_qubits);
  EXPECT_EQ(reader.scopes.size(), 1u);
  EXPECT_EQ(reader.scopes.front().qubitRegisters.size(), 1u);
  EXPECT_EQ(reader.scopes.front().variables.size(), 2u);  // c and n of the statement pass
  auto other = reader.RunProgramText("qubit[3] r3;\n", "", "", false, {}, 0.0);
  EXPECT_EQ(other->num_qubits, 3u);
  EXPECT_EQ(reader.scopes.front().qubitRegisters.size(), 1u);
  // The first circuit keeps its registers.
  EXPECT_EQ(first->num_qubits, 2u);
  EXPECT_EQ(first->num_clbits, 2u);
}

TEST(OpenQASMRunner, AnOpenQasm3TextKeepsItsReaderInTheCircuit) {
  std::unique_ptr<QuantumCircuit> circuit;
  ::testing::internal::CaptureStdout();
  circuit = CircuitFromQasmText("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\n", 0.5);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(circuit);
  ASSERT_TRUE(circuit->qasm_program);
  EXPECT_EQ(circuit->qasm_program->GetLanguageName(), "OpenQASM 3");
  EXPECT_EQ(circuit->global_phase, 0.5);
  EXPECT_EQ(circuit->num_qubits, 2u);
}

}  // namespace
}  // namespace zentrix
