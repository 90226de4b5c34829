// Control flow and subroutines as a program observes them: measured bits read
// through the quantum side, bit names that shadow a global register, and deep
// nesting on a thread with an 8 MiB stack, as a program's main thread has.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/execution/program_outcome.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/stack_thread.hpp"

namespace zentrix::execution_test::control_flow_behaviour {
namespace {

using qasm::ClassicalValue;
using qasm_execution::Checked;
using qasm_execution::ExecutionOptions;
using qasm_execution::GateApplication;

const std::string kHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nqubit anc;\n";

struct Counted {
  ProgramOutcome outcome;
  int x_on_anc = 0;  // x gates applied to anc (qubit 3)
};

// Runs the program; with ones, measuring qubit i gives ones[i].
Counted RunCounting(const std::string& body, const char* ones = nullptr) {
  Counted counted;
  ExecutionOptions options;
  options.gate = [&](const GateApplication& gate) -> Checked<bool> {
    for (const auto& operand : gate.operands) {
      if (gate.name == "x" && operand.size() == 1 && operand[0] == 3) ++counted.x_on_anc;
    }
    return true;
  };
  if (ones != nullptr) {
    const std::string outcomes = ones;
    options.measure = [outcomes](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) -> Checked<ClassicalValue> {
      BitArray bits;
      for (const int64_t qubit : qubits) bits.bits.push_back(outcomes[static_cast<size_t>(qubit)] == '1' ? 1 : 0);
      if (bits.bits.size() == 1) return ClassicalValue::Bit(bits.bits[0] != 0);
      return ClassicalValue::BitRegister(bits);
    };
  }
  counted.outcome = RunProgram(kHeader + body, std::move(options));
  return counted;
}

TEST(ControlFlowBehaviour, MeasuredBitsAreReadFromTheQuantumSide) {
  struct Case {
    const char* body;
    const char* ones;
    int x_on_anc;
  };
  const Case cases[] = {
      {"bit[3] m = measure q;\nfor bit b in m { if (b) x anc; }\n", "101", 2},
      {"bit[3] m = measure q;\nfor bit b in m[{2}] { if (b) x anc; }\n", "001", 1},
      {"def f(bit[3] v) { for int i in [0:2] { if (v[i]) x anc; } }\nbit[3] m = measure q;\nf(m);\n", "111", 3},
      {"def f(bit[3] v) { for int i in [0:2] { if (v[i]) x anc; } }\nbit[3] m = measure q;\nf(m);\n", "010", 1},
  };
  for (const Case& c : cases) {
    const Counted run = RunCounting(c.body, c.ones);
    EXPECT_EQ(run.outcome.code, 0) << c.body;
    EXPECT_EQ(run.x_on_anc, c.x_on_anc) << c.body;
    // Without a quantum side the outcomes cannot be had.
    EXPECT_EQ(RunCounting(c.body).outcome.code, 83) << c.body;
  }
}

// A subroutine reaches no global bit: neither through an array of bits
// (bit is no array base type) nor by its name (only constants are visible
// inside a subroutine). The reader let both write back into m.
TEST(ControlFlowBehaviour, ASubroutineWritesNoGlobalBit) {
  EXPECT_EQ(RunCounting("bit[2] m;\ndef set(mutable array[bit, 2] v) { v[0] = 1; }\nset(m);\n"
                        "if (m[0]) x anc;\n")
                .outcome.code,
            42);
  EXPECT_EQ(RunCounting("bit[2] m;\ndef set() { measure q[0] -> m[0]; }\nset();\nif (m[0]) x anc;\n").outcome.code,
            28);
}

// The code of a refused program (0: built) and the circuit bits measured into.
std::pair<int32_t, std::vector<int64_t>> MeasuredInto(const std::string& text) {
  InstallUserWarner([](std::string_view) { return true; });
  RunSettings settings;
  settings.quiet = true;
  std::pair<int32_t, std::vector<int64_t>> seen;
  try {
    const auto circuit = RunProgramTextThroughTree(text, "", "", false, {}, 0.0, settings, {}, true);
    for (const InstructionPtr& instruction : circuit->instruction_list) {
      if (!instruction->clbits.empty()) seen.second.push_back(instruction->clbits[0]);
    }
  } catch (const std::exception& error) {
    std::smatch match;
    const std::string report = error.what();
    seen.first = std::regex_search(report, match, std::regex("Error E([0-9]+)")) ? std::stoi(match[1]) : -1;
  }
  InstallUserWarner(nullptr);
  return seen;
}

TEST(ControlFlowBehaviour, BitVariablesNamedLikeAGlobalRegisterNeverMeasureIntoIt) {
  // c is the global register of circuit bits 0 and 1.
  struct Case {
    const char* body;
    int32_t code;  // 0: runs, measuring only past c
  };
  const Case cases[] = {
      {"{ bit[2] c; measure q[0:1] -> c; }\n", 0},
      {"{ bit[1] c; c[0] = measure q[1]; }\n", 0},
      {"def f() { bit[2] c; c = measure q[0:1]; }\nf();\nf();\n", 0},
      {"for int i in [0:1] { bit[2] c; measure q[1:2] -> c; }\n", 0},
      // bit is no array base type (the reader: E22).
      {"def f(mutable array[bit, 2] c) { measure q[0:1] -> c; }\nf(c);\n", 42},
      {"def f(mutable array[bit, 2] c) { c = measure q[0:1]; }\nf(c);\n", 42},
      // As many bits as qubits, wherever the bits live.
      {"{ bit[3] c; measure q -> c[0:1]; }\n", 58},
      // The language lets a loop body assign its loop variable (the reader: E56).
      {"for bit c in {0, 1} { measure q[0] -> c; }\n", 0},
  };
  for (const Case& c : cases) {
    const auto [code, clbits] = MeasuredInto(kHeader + "bit[2] c;\n" + c.body);
    EXPECT_EQ(code, c.code) << c.body;
    for (const int64_t clbit : clbits) EXPECT_GE(clbit, 2) << c.body;
  }
}

// Runs body on a thread whose stack is 8 MiB.
void OnEightMiBStack(const std::function<void()>& body) { qasm_test::OnStackOf(size_t{8} << 20, body); }

TEST(ControlFlowBehaviour, DeepNestingEndsInE48WithinAnEightMiBStack) {
  Counted recursion, unbounded, statementRecursion, chain, walkedChain, braces;
  OnEightMiBStack([&] {
    recursion = RunCounting(
        "def down(int n) -> int { int acc = 0; if (n > 0) { acc = down(n - 1) + 1; } return acc; }\n"
        "for int k in [1:down(60)] { x anc; }\n");
    unbounded =
        RunCounting("def up(int n) -> int { int acc = 0; if (n > 0) { acc = up(n + 1); } return acc; }\nint v = up(1);\n");
    statementRecursion = RunCounting("def up(int n) { up(n + 1); }\nup(0);\n");
    std::string program = "int v = 99999;\n";
    for (int i = 0; i < 100000; ++i) program += "if (v == " + std::to_string(i) + ") x anc; else\n";
    program += "x q[0];\n";
    chain = RunCounting(program);
    // A word printed as itself has the whole program walked for the names it declares.
    walkedChain = RunCounting(program + "print(hello);\n");
    braces = RunCounting(std::string(100000, '{') + std::string(100000, '}'));
  });
  // Every level of the calls' bodies counts toward the one bound of nesting:
  // 60 nested calls of four levels each pass it (E48; the reader ran them).
  EXPECT_EQ(recursion.outcome.code, 48);
  EXPECT_EQ(unbounded.outcome.code, 48);
  EXPECT_EQ(statementRecursion.outcome.code, 48);
  EXPECT_EQ(chain.outcome.code, 0);
  EXPECT_EQ(chain.x_on_anc, 1);
  EXPECT_EQ(walkedChain.outcome.code, 0);
  EXPECT_EQ(walkedChain.x_on_anc, 1);
  EXPECT_EQ(braces.outcome.code, 48);
}

}  // namespace
}  // namespace zentrix::execution_test::control_flow_behaviour
