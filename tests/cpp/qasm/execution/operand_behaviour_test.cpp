// Operands as statements name them: qubits of registers and of aliases
// (aliases of aliases included), and bits of registers and bit aliases that
// measurements write.
#include <gtest/gtest.h>

#include <string>

#include "qasm/execution/program_outcome.hpp"

namespace zentrix::execution_test::operand_behaviour {
namespace {

// Qubits q = 0..2 and r = 3..4; bits c = 0..1 and d = 2.
const std::string kFixture =
    "qubit[3] q;\nqubit[2] r;\nbit[2] c;\nbit[1] d;\nlet s = r[1] ++ q[0:1];\nlet t = s[2] ++ s[0];\n"
    "let e = c[1] ++ d;\n";

std::string Outcome(const BuiltCircuit& built, const std::string& made) {
  return built.code == 0 ? made : "E" + std::to_string(built.code);
}

TEST(OperandBehaviour, QubitsOfRegistersAndAliases) {
  const std::pair<const char*, const char*> cases[] = {
      {"q[0]", "x 0"}, {"q[2]", "x 2"}, {"r[1]", "x 4"}, {"s[0]", "x 4"}, {"s[2]", "x 1"},
      {"t[0]", "x 1"}, {"t[1]", "x 4"}, {"q[3]", "E41"}, {"s[3]", "E41"}, {"t[2]", "E41"},
  };
  for (const auto& [operand, made] : cases) {
    const BuiltCircuit built = BuildCircuit(kFixture + "x " + operand + ";");
    EXPECT_EQ(Outcome(built, built.gates), made) << operand;
  }
}

TEST(OperandBehaviour, BitsOfRegistersAndAliases) {
  const std::pair<const char*, const char*> cases[] = {
      {"c[0]", "0->0"}, {"c[1]", "0->1"}, {"d[0]", "0->2"}, {"e[0]", "0->1"}, {"e[1]", "0->2"},
      {"c[2]", "E41"},  {"d[1]", "E41"},  {"e[2]", "E41"},  {"nothing", "E28"},
  };
  for (const auto& [operand, measured] : cases) {
    const BuiltCircuit built = BuildCircuit(kFixture + "measure q[0] -> " + operand + ";");
    EXPECT_EQ(Outcome(built, built.measured), measured) << operand;
  }
}

}  // namespace
}  // namespace zentrix::execution_test::operand_behaviour
