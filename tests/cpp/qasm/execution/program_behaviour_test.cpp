// Whole programs through the tree front end: the registers a program declares
// (whatever statement forms come before), its definitions, the refusals of
// malformed declarations and definitions, new names that clash with older
// ones, and runs that start afresh.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/program_outcome.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_import_entry_points.hpp"

namespace zentrix::execution_test::program_behaviour {
namespace {

// The global qubit and bit registers a run declared, as "q:name/size" and
// "name/size", and its code.
std::pair<int32_t, std::vector<std::string>> Declared(const std::string& text) {
  qasm_execution::ExecutionOptions options;
  options.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
  options.measure = [](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) {
    return qasm_execution::Checked<qasm::ClassicalValue>(
        qasm::ClassicalValue::BitRegister(BitArray{std::vector<uint8_t>(qubits.size(), 0)}));
  };
  options.inputs = {{"f", {"0.5"}}};
  const ProgramOutcome outcome = RunProgram(text, std::move(options));
  std::vector<std::string> names;
  for (const auto& reg : outcome.result.qubitRegisters) names.push_back("q:" + reg.name + "/" + std::to_string(reg.size));
  for (const auto& reg : outcome.result.bit_registers) names.push_back(reg.name + "/" + std::to_string(reg.size));
  return {outcome.code, names};
}

TEST(ProgramBehaviour, DeclarationsAfterSingleStatementBodiesAreDeclared) {
  struct Case {
    const char* source;
    int32_t code;
    std::vector<std::string> declared;  // up to the end, or up to the refusal
  };
  const Case cases[] = {
      {"qubit q; bit c; for int i in [0:1] if (c) { x q; } bit[2] d;", 0, {"q:q/1", "c/1", "d/2"}},
      {"qubit q; bit c; for int i in [0:1] x q; bit[2] d;", 0, {"q:q/1", "c/1", "d/2"}},
      {"qubit q; bit c; if (c) x q; bit[3] ee;", 0, {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) x q; else y q; bit[3] ee;", 0, {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) x q; else if (c) y q; else z q; bit[3] ee;", 0, {"q:q/1", "c/1", "ee/3"}},
      {"qubit q; bit c; if (c) if (c) x q; else y q; bit[3] ee;", 0, {"q:q/1", "c/1", "ee/3"}},
      // A switch on a bit is refused (the language switches on integers only).
      {"qubit q; bit c; while (c) { x q; } switch (c) { case 0 { } } box { x q; } bit ee;", 42, {"q:q/1", "c/1"}},
      {"qubit q; const int m = measure q; bit[2] b = measure q; def f(int a) -> float[32] { return a; } bit g;", 0,
       {"q:q/1", "b/2", "g/1"}},
      {"qubit[0] e; qubit E; print(\"(\", 1); bit k; // bit not;\n/* bit none; */ bit j;", 0,
       {"q:e/0", "q:E/1", "k/1", "j/1"}},
  };
  for (const Case& c : cases) {
    const auto [code, declared] = Declared(c.source);
    EXPECT_EQ(code, c.code) << c.source;
    EXPECT_EQ(declared, c.declared) << c.source;
  }
  // The tree's codes: a while loop's body is braced (E8, as a Python test
  // pins), and inputs given no value are refused (E101).
  const std::pair<const char*, int32_t> treeCodes[] = {
      {"qubit q; bit c; for int i in {0, 1} while (c) x q; bit ee;", 8},
      {"const int n = 3; qubit[n] q; qreg r2[2 * n]; creg c2[n]; output bit[n + 1] o; input bit ib; input float f;",
       101},
  };
  for (const auto& [source, code] : treeCodes) EXPECT_EQ(Declared(source).first, code) << source;
}

TEST(ProgramBehaviour, GateDefinitionsAreCalledByTheirSignature) {
  const std::string definitions = "qubit[2] q;\ngate g(a, b) q0, q1 { rx(a + b) q1; }\ngate cp(t) a, b { }\n"
                                  "gate h2 a { h a; }\n";
  EXPECT_EQ(BuildCircuit(definitions + "g(1, 2) q[0], q[1];\nh2 q[1];").gates, "rx(3) 1; h 1");
  // A definition named like a built-in whose body does not compute it is the
  // program's own gate (the language's rule): this cp does nothing.
  EXPECT_EQ(BuildCircuit(definitions + "cp(0.5) q[0], q[1];").gates, "");
}

TEST(ProgramBehaviour, MalformedDeclarationsAndDefinitionsCarryTheirCodes) {
  const std::pair<const char*, int32_t> cases[] = {
      {"OPENQASM 2.0;", 32},  {"qubit[-1] q;", 12},  {"qreg q[2;", 11},         {"qreg q 2;", 39},
      {"qubit 5;", 40},       {"bit[2] 5;", 1},      {"include 5;", 13},        {"defcal x q { }", 103},
      {"gate g(a b) q { }", 7}, {"gate g(a) q { ", 6}, {"def f { }", 4},        {"print 5;", 4},
      {"for qubit i in [0:1] { }", 18}, {"box [1] x q;", 8}, {"const bit b; qubit q; bit c;", 67},
      // A gate acts on at least one qubit; a subroutine returns a classical
      // value; an empty include name names no file.
      {"gate g { }", 4}, {"def f() -> qubit { }", 42}, {"include \"\";", 14},
  };
  for (const auto& [source, code] : cases) EXPECT_EQ(Coded(RunProgram(source)), "E" + std::to_string(code)) << source;
  // The tree's codes where the reader's came from how it walked the tokens:
  // input that ends inside a statement is the end of the file's E6 (the
  // reader: E9), and a redeclared qubit the qubit name's own E109 (the reader: E2).
  const std::pair<const char*, int32_t> treeCodes[] = {
      {"OPENQASM 3", 6}, {"bit c = 1", 6}, {"qubit q; qubit q;", 109},
  };
  for (const auto& [source, code] : treeCodes) EXPECT_EQ(Coded(RunProgram(source)), "E" + std::to_string(code)) << source;
}

TEST(ProgramBehaviour, NewNamesClashWithGatesSubroutinesRegistersAndVariables) {
  const std::pair<const char*, const char*> cases[] = {
      {"gate g a { }\nint g;", "E107"},
      {"def f() { }\nint f;", "E108"},
      {"qubit q;\nint q;", "E109"},
      {"int n;\nint n;", "E2"},
      // One level down a global name may be shadowed; inside a subroutine a qubit name too.
      {"int n = 1;\n{ int n = 2; print(n); }", "ok 2"},
      {"qubit q;\ndef f() { int q = 3; print(q); }\nf();", "ok 3"},
  };
  for (const auto& [source, outcome] : cases) EXPECT_EQ(Coded(RunProgram(source)), outcome) << source;
}

TEST(ProgramBehaviour, SubroutineReturnTypesAndTheirDesignators) {
  const std::pair<const char*, const char*> cases[] = {
      {"float", "ok"},           {"float[32]", "ok"},    {"float[64]", "ok"},   {"complex[float]", "ok"},
      {"complex[float[32]]", "ok"}, {"complex[int]", "E46"}, {"int[16]", "ok"},
      // Any width of int is a type of the language (the reader took only 8, 16, 32 and 64).
      {"int[12]", "ok"},      {"bit[7]", "ok"},       {"qubit", "E42"},
  };
  for (const auto& [type, outcome] : cases) {
    const std::string program = std::string("def f() -> ") + type + " { return 1; }\nf();";
    const std::string coded = Coded(RunProgram(program));
    EXPECT_EQ(coded.substr(0, coded.find(' ')), outcome) << program;
  }
  // A width past 64 is a number out of range (E23; the reader: E21).
  EXPECT_EQ(Coded(RunProgram("def f() -> angle[65] { return 1; }\nf();")).substr(0, 3), "E23");
  // A subroutine without a return type.
  EXPECT_EQ(Coded(RunProgram("def f() { print(1); }\nf();")), "ok 1");
}

TEST(ProgramBehaviour, EachRunStartsAfresh) {
  RunSettings settings;
  settings.quiet = true;
  const std::string program = "qubit[2] q;\nbit[2] c;\nint n = 1;\n";
  auto first = RunProgramTextThroughTree(program, "", "", false, {}, 0.0, settings, {}, true);
  auto second = RunProgramTextThroughTree(program, "", "", false, {}, 0.0, settings, {}, true);
  EXPECT_EQ(first->num_qubits, second->num_qubits);
  auto other = RunProgramTextThroughTree("qubit[3] r3;\n", "", "", false, {}, 0.0, settings, {}, true);
  EXPECT_EQ(other->num_qubits, 3u);
  // The first circuit keeps its registers.
  EXPECT_EQ(first->num_qubits, 2u);
  EXPECT_EQ(first->num_clbits, 2u);
}

TEST(ProgramBehaviour, AnOpenQasm3TextKeepsItsReaderInTheCircuit) {
  ::testing::internal::CaptureStdout();
  const std::unique_ptr<QuantumCircuit> circuit =
      CircuitFromQasmText("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\n", 0.5);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(circuit);
  ASSERT_TRUE(circuit->qasm_program);
  EXPECT_EQ(circuit->qasm_program->GetLanguageName(), "OpenQASM 3");
  EXPECT_EQ(circuit->global_phase, 0.5);
  EXPECT_EQ(circuit->num_qubits, 2u);
}

}  // namespace
}  // namespace zentrix::execution_test::program_behaviour
