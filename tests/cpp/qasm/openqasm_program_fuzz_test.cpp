// Whole programs through the runner: mutated corpus examples and random
// declaration programs end in a circuit or a numbered report, never in a crash
// or a report without a code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"
#include "openqasm_test_support.hpp"
#include "source_mutation.hpp"

namespace zentrix {
namespace {

using openqasm_test::ExampleSources;

// Runs the program; a refusal must name a numbered code other than 0.
void RunWithoutCrash(const std::string& program) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;  // the report goes into the exception only
  std::vector<InputParam> inputs{{"n", {"3"}}, {"f", {"0.5"}}, {"b", {"1", "0"}}};
  try {
    std::unique_ptr<QuantumCircuit> circuit = reader.RunProgramText(program, "", "", false, inputs, 0.0);
    ASSERT_TRUE(circuit);
  } catch (const std::range_error&) {
    // register totals beyond the bounds
  } catch (const RunTimeError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.find("Error E0:"), std::string::npos) << text << "\nin\n" << program;
    EXPECT_EQ(reader.errorCode == 0 && text.rfind("Error E", 0) == 0, false) << text;
  }
}

std::string RandomDeclaration(std::mt19937& random) {
  static const std::vector<std::string> kTypes = {
      "int", "uint", "float", "angle", "bool", "bit", "creg", "const int", "const float", "input int",
      "input float", "input bit[2]", "output bit", "array[int, 2]", "array[float[64], 2, 2]", "array[bool,",
      "int[", "float[64]", "angle[8]", "uint[-1]", "bit[0]", "bit[16777217]", "complex", "const", "array[int, 1e9]"};
  static const std::vector<std::string> kNames = {"n", "f", "b", "v1", "v2", "q", "x", "e", "v1___0", ""};
  static const std::vector<std::string> kValues = {
      "", " = 1", " = -2.5", " = pi / 2", " = n + 1", " = {1, 2}", " = {{1, 2}, {3, 4}}", " = measure q",
      " = measure q[0]", " = \"01\"", " = (1", " = 1e308 * 10", " = 0/0", " = true", " = v1", " ="};
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  return pick(kTypes) + " " + pick(kNames) + pick(kValues) + ";\n";
}

TEST(OpenQASMProgramFuzz, MutatedExamplesRunWithoutACrash) {
  const std::vector<std::string> seeds = ExampleSources({".qasm"});
  ASSERT_FALSE(seeds.empty());
  for (const std::string& seed : seeds) RunWithoutCrash(seed);
  std::mt19937 random(20261215);
  for (int run = 0; run < 2000; ++run) {
    std::string text = seeds[static_cast<size_t>(run) % seeds.size()];
    const int edits = std::uniform_int_distribution<int>(1, 4)(random);
    for (int edit = 0; edit < edits; ++edit) text = qasm_test::Mutate(std::move(text), random);
    RunWithoutCrash(text);
  }
}

TEST(OpenQASMProgramFuzz, RandomDeclarationProgramsRunWithoutACrash) {
  std::mt19937 random(7);
  for (int run = 0; run < 2000; ++run) {
    std::string program = run % 3 == 0 ? "" : "OPENQASM 3;\nqubit[2] q;\n";
    const int statements = std::uniform_int_distribution<int>(1, 6)(random);
    for (int k = 0; k < statements; ++k) program += RandomDeclaration(random);
    if (run % 2 == 0) program += "print(n, \" \", f, b, 1.5);\n";
    RunWithoutCrash(program);
  }
}

// Random assignments over variables of every type, selections and operators.
TEST(OpenQASMProgramFuzz, RandomAssignmentProgramsRunWithoutACrash) {
  static const std::vector<std::string> kDeclarations = {
      "int[8] n = 5;\n", "uint un = 7;\n", "float fl = 0.5;\n", "float[64] fd;\n", "angle an = pi;\n",
      "bool bo;\n", "bit[4] cb = \"0101\";\n", "complex zc;\n", "array[int, 2, 3] ia;\n",
      "array[float[64], 3] fa = {1, 2, 3};\n", "array[angle, 2] aa;\n", "array[complex[float[64]], 2] ca;\n",
      "const int k = 2;\n", "array[bool, 2] ba;\n", "array[uint[8], 4] ua;\n"};
  static const std::vector<std::string> kTargets = {
      "n", "un", "fl", "fd", "an", "bo", "cb", "zc", "ia", "fa", "aa", "ca", "k", "ba", "ua", "n[{0, 7}]",
      "n[{9}]", "un[0:3]", "an[{63}]", "cb[0]", "cb[1:2]", "cb[{3, 0}]", "cb[{}]", "ia[1]", "ia[0, 1]",
      "ia[0][{1}]", "fa[0:1]", "fa[-1]", "fa[5]", "ca[1]", "ba[0]", "ua[1:0]", "nothing", "q"};
  static const std::vector<std::string> kOperators = {"=", "+=", "-=", "*=", "/=", "&=", "|=", "^=",
                                                      "<<=", ">>=", "%=", "**=", "==", ""};
  static const std::vector<std::string> kValues = {
      "1", "-1", "0", "2.5", "1e308 * 10", "0/0", "\"1\"", "\"0110\"", "{1, 0}", "{1, 2, 3}",
      "{{1, 2, 3}, {4, 5, 6}}", "{}", "ia[0]", "fa", "fa ++ fa", "-fa", "aa", "ca ++ ca", "n + 1", "cb",
      "measure q", "(1", "pi", "1im", "9223372036854775807", "-9223372036854775808", "un"};
  std::mt19937 random(108);
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  for (int run = 0; run < 3000; ++run) {
    std::string program = "OPENQASM 3;\nqubit[2] q;\n";
    for (const std::string& declaration : kDeclarations) program += declaration;
    const int statements = std::uniform_int_distribution<int>(1, 5)(random);
    for (int k = 0; k < statements; ++k) program += pick(kTargets) + " " + pick(kOperators) + " " + pick(kValues) + ";\n";
    if (run % 2 == 0) program += "print(n, un, fl, an, cb, fa);\n";
    RunWithoutCrash(program);
  }
}

// A random statement of nested control flow, at most depth levels deep.
std::string RandomControlStatement(std::mt19937& random, int depth) {
  static const std::vector<std::string> kConditions = {"1", "0", "n > 2", "i == 1", "b", "m[0]", "f(n) > 1",
                                                       "(1", "1im", "k"};
  static const std::vector<std::string> kSimple = {
      "x q[0];", "cx q[0], q[1];", "rz(i * 0.5) q[1];", "n += 1;", "break;", "continue;", "end;", "return;",
      "g(q[0]);", "n = f(n);", "const int k = n;", "bit[2] c; measure q -> c;", "m = measure q;", "}", "{",
      "h q[n];", "f(1, 2);", "g q[0], q[1];", ";", "array[int, 2] a = {n, 1};"};
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  if (depth <= 0) return pick(kSimple) + "\n";
  const auto body = [&] {
    std::string text = "{\n";
    const int count = std::uniform_int_distribution<int>(0, 3)(random);
    for (int k = 0; k < count; ++k) text += RandomControlStatement(random, depth - 1);
    return text + "}\n";
  };
  switch (std::uniform_int_distribution<int>(0, 8)(random)) {
    case 0: return "if (" + pick(kConditions) + ") " + body() + "else " + RandomControlStatement(random, depth - 1);
    case 1: return "if (" + pick(kConditions) + ") " + RandomControlStatement(random, depth - 1);
    case 2: return "for int i in [" + pick({"0:2", "2:-1:0", "-3:3", "3:1", "0", "{1, 2}"}) + "] " + body();
    case 3: return "for int i in {0, n} " + RandomControlStatement(random, depth - 1);
    case 4: return "while (n < " + pick({"3", "5", "0"}) + ") { n += 1; " + body() + "}\n";
    case 5: return "switch (n) { case 0, 1 " + body() + "default " + body() + "}\n";
    case 6: return "box " + body();
    case 7: return body();
    default: return pick(kSimple) + "\n";
  }
}

// Random programs of nested blocks, branches, loops and subroutine calls.
TEST(OpenQASMProgramFuzz, RandomControlFlowProgramsRunWithoutACrash) {
  std::mt19937 random(33);
  for (int run = 0; run < 1500; ++run) {
    std::string program =
        "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] m;\nint n = 0;\nint i = 1;\nbool b = true;\n"
        "def f(int a) -> int { if (a > 3) { return a; } return a + 1; }\n"
        "def g(qubit t) { x t; }\n";
    const int statements = std::uniform_int_distribution<int>(1, 4)(random);
    for (int k = 0; k < statements; ++k) program += RandomControlStatement(random, 4);
    RunWithoutCrash(program);
  }
}

}  // namespace
}  // namespace zentrix
