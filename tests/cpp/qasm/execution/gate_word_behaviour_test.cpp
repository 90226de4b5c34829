// The library's gate words as programs call them: what each appends to the
// circuit or the code of its refusal, the global phase, and that every gate
// followed by its inverse multiplies out to the identity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "circuit/gate_method_test_support.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/program_outcome.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "transforms/transform_test_support.hpp"

namespace zentrix::execution_test::gate_word_behaviour {
namespace {

// Circuit qubits 0-2 are a register a, 3-5 b, 6 c.
const std::string kRegisters = "qubit[3] a;\nqubit[3] b;\nqubit c;\n";

std::string Appended(const std::string& statements) {
  const BuiltCircuit built = BuildCircuit(kRegisters + statements);
  return built.code == 0 ? built.gates : "E" + std::to_string(built.code);
}

TEST(GateWordBehaviour, AppendsOrRefuses) {
  const ::zentrix::testing::PrecisionScope precision(true);
  const std::pair<const char*, const char*> cases[] = {
      // Direct gates.
      {"cx a, b;", "cx 0 3; cx 1 4; cx 2 5"},
      {"CX a[0], b[0];", "cx 0 3"},
      {"cx a, b[0:1];", "E73"},
      {"ccx a[0:1], b[0:1], c;", "E73"},
      {"cx(0.5) a[0], b[0];", "E88"},
      {"inv @ ct a[0], b[0];", "E95"},
      {"inv @ c3sqrtx a[0], a[1], a[2], b[0];", "E95"},
      {"inv @ rc3x a[0], a[1], a[2], b[0];", "E95"},
      {"let t = c ++ b[2];\nccx a[0:1], b[0:1], t;", "ccx 0 3 6; ccx 1 4 5"},
      {"cswap a[2], a[0], a[1];", "cswap 2 0 1"},
      {"inv @ cx a[0], b[0];", "cx 0 3"},
      // Statement words.
      {"gphase(0.5) a[0];", "E73"},
      {"let r = a[2] ++ a[0];\nreset r;", "reset 2; reset 0"},
      {"barrier a, b;", "barrier 0; barrier 1; barrier 2; barrier 3; barrier 4; barrier 5"},
      // Fixed one-qubit gates: every listed qubit.
      {"h a;", "h 0; h 1; h 2"},
      {"h a[0], b[1];", "h 0; h 4"},
      {"h(0.5) a[0], b[1];", "h 0; h 4"},
      {"id a[1];", "i 1"},
      {"inv @ t a[0];", "tdg 0"},
      {"inv @ sdg a[0];", "s 0"},
      {"inv @ sxdg a[0];", "sx 0"},
      {"inv @ h a[0];", "h 0"},
      // One operand.
      {"rx(0.5) a[0], b[0];", "E73"},
      {"rx a[0];", "E88"},
      {"rx(0.5, 1) a[0];", "E88"},
      {"rx(0.5) a[0:1];", "rx(0.5) 0; rx(0.5) 1"},
      {"u3(1, 2, 3) a[0];", "u(1,2,3) 0"},
      {"U(1, 2, 3) a[0];", "u(1,2,3) 0"},
      {"phase(0.25) a[2];", "p(0.25) 2"},
      // Two operands.
      {"crx(0.5) a, b;", "crx(0.5) 0 3; crx(0.5) 1 4; crx(0.5) 2 5"},
      {"crx(0.5) a, b[0:1];", "E73"},
      {"cp(0.5) a[0], b[0:1];", "E73"},
      {"cs(0.5) a[0], b[0];", "E88"},
      {"cu(1, 2, 3) a[0], b[0];", "E88"},
      // Inverses.
      {"inv @ u3(1, 2, 3) a[0];", "u(-1,-3,-2) 0"},
      {"inv @ u(1, 2, 3) a[0];", "u(-1,-3,-2) 0"},
      {"inv @ u2(1, 2) a[0];", "u(-1.5708,-2,-1) 0"},
      {"inv @ r(1, 2) a[0];", "r(-1,2) 0"},
      {"inv @ rv(1, 2, 3) a[0];", "rv(-1,-2,-3) 0"},
      {"inv @ cu(1, 2, 3, 4) a[0], b[0];", "cu(-1,-3,-2,-4) 0 3"},
      {"inv @ cu3(1, 2, 3) a[0], b[0];", "cu3(-1,-3,-2) 0 3"},
      {"inv @ cs a[0], b[0];", "csdg 0 3"},
      {"inv @ rzz(0.5) a[0], b[0];", "rzz(-0.5) 0 3"},
      {"inv @ iswap a[0], b[0];", "h 3; cx 3 0; cx 0 3; h 0; sdg 3; sdg 0"},
      {"inv @ csx a[0], b[0];", "h 3; mcphase(4.71239) 0 3; h 3"},
      {"inv @ dcx a[0:1], b[0:1];", "cx 3 0; cx 0 3; cx 4 1; cx 1 4"},
  };
  for (const auto& [statements, appended] : cases) EXPECT_EQ(Appended(statements), appended) << statements;
  // Modifiers belong to gates: one on reset is an invalid modifier sequence
  // (E90; the reader: E95, which names inverses only).
  EXPECT_EQ(Appended("inv @ reset a[0];"), "E90");
}

TEST(GateWordBehaviour, GlobalPhaseAddsItsAngle) {
  const BuiltCircuit built = BuildCircuit(kRegisters + "gphase(0.5);\ngphase(0.25);");
  ASSERT_EQ(built.code, 0);
  EXPECT_DOUBLE_EQ(built.circuit->global_phase, 0.75);
  EXPECT_TRUE(built.circuit->instruction_list.empty());
}

// Each gate word then its "inv @" form gives the identity up to a global
// phase, computed from the circuit by a dense simulation; the words without
// an inverse are refused with E95.
TEST(GateWordBehaviour, EveryGateThenItsInverseIsTheIdentity) {
  const ::zentrix::testing::PrecisionScope precision(true);
  const char* const angles[] = {"0.7", "-1.3", "2.1", "0.4"};
  int checked = 0;
  for (const GateWord& word : GateWords()) {
    if (word.route != GateRoute::Operands && word.route != GateRoute::OnEachQubit) continue;
    const std::string name(word.name);
    SCOPED_TRACE(name);
    const size_t operands = WordQubitCount(word);
    const size_t values = WordValueCount(word);
    std::string call = name;
    for (size_t k = 0; k < values; ++k) call += std::string(k == 0 ? "(" : ", ") + angles[k];
    if (values > 0) call += ")";
    // Operands in an order that is not the circuit's, to catch a swapped pair.
    for (size_t k = 0; k < operands; ++k) call += (k == 0 ? " q[" : ", q[") + std::to_string(operands - 1 - k) + "]";
    const std::string declared = "qubit[" + std::to_string(operands) + "] q;\n";
    const BuiltCircuit forward = BuildCircuit(declared + call + ";");
    ASSERT_EQ(forward.code, 0);
    const BuiltCircuit both = BuildCircuit(declared + call + ";\ninv @ " + call + ";");
    if (name == "c3sqrtx" || name == "rc3x" || name == "ct") {
      EXPECT_EQ(both.code, 95);
      continue;
    }
    ASSERT_EQ(both.code, 0);
    const ::zentrix::testing::Dense gate = ::zentrix::testing::CircuitUnitary(*forward.circuit);
    const ::zentrix::testing::Dense product = ::zentrix::testing::CircuitUnitary(*both.circuit);
    const ::zentrix::testing::Dense identity = ::zentrix::testing::Dense::Identity(product.rows(), product.cols());
    EXPECT_NEAR(std::abs(product(0, 0)), 1.0, 1e-12);
    EXPECT_LT(::zentrix::testing::MaxDifference(product, product(0, 0) * identity), 1e-12);
    // The forward gate itself is not the identity, but for id and u0.
    if (name != "id" && name != "u0") {
      EXPECT_GT(::zentrix::testing::MaxDifference(gate, gate(0, 0) * identity), 1e-3);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 54);  // 57 gate words (cnot, cphase and p among them), three of them refused
}

}  // namespace
}  // namespace zentrix::execution_test::gate_word_behaviour
