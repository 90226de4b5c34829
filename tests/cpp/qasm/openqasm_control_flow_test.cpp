// OpenQASM 3 control flow and subroutines where Python cannot look: measured
// bits read through a recording mid-circuit stand-in, the scoped registers of
// blocks and subroutines, and deep nesting on a thread with an 8 MiB stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "openqasm_test_support.hpp"

namespace zentrix {
namespace {

const std::string kHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nqubit anc;\n";

struct Outcome {
  bool ok = false;
  int32_t code = 0;
  int x_on_r = 0;                      // x gates applied to anc (circuit qubit 3)
  std::vector<int64_t> measured_into;  // classical bit of every measurement
};

// Runs the program; with ones, as a backend run whose measurements give those outcomes.
Outcome RunQasm(const std::string& body, const char* ones = nullptr) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;
  Outcome outcome;
  if (ones != nullptr) {
    auto runner = std::make_shared<openqasm_test::RecordingRunner>();
    runner->ones = ones;
    reader.runBackend = runner;
  }
  reader.gate_call_hook = [&](QuantumCircuit&, const CircuitGate& gate, std::span<const int64_t> qubits,
                            std::span<const double>) {
    if (gate.Name() == "x" && qubits.size() == 1 && qubits[0] == 3) ++outcome.x_on_r;
    return true;
  };
  try {
    auto circuit = reader.RunProgramText(kHeader + body, "", "", false, {}, 0.0);
    outcome.ok = true;
    for (const InstructionPtr& instruction : circuit->instruction_list) {
      if (!instruction->clbits.empty()) outcome.measured_into.push_back(instruction->clbits[0]);
    }
  } catch (const RunTimeError&) {
  }
  outcome.code = reader.errorCode;
  return outcome;
}

TEST(OpenQASMControlFlow, MeasuredBitsAreReadAfterTheCircuitSoFarRuns) {
  struct Case {
    const char* body;
    const char* ones;
    int x_on_r;
  };
  const Case cases[] = {
      {"bit[3] m = measure q;\nfor bit b in m { if (b) x anc; }\n", "101", 2},
      {"bit[3] m = measure q;\nfor bit b in m[{2}] { if (b) x anc; }\n", "001", 1},
      {"def f(bit[3] v) { for int i in [0:2] { if (v[i]) x anc; } }\nbit[3] m = measure q;\nf(m);\n", "111", 3},
      {"def f(bit[3] v) { for int i in [0:2] { if (v[i]) x anc; } }\nbit[3] m = measure q;\nf(m);\n", "010", 1},
  };
  for (const Case& c : cases) {
    const Outcome run = RunQasm(c.body, c.ones);
    EXPECT_TRUE(run.ok) << c.body << " E" << run.code;
    EXPECT_EQ(run.x_on_r, c.x_on_r) << c.body;
    // Without a backend the outcomes cannot be had.
    const Outcome loaded = RunQasm(c.body);
    EXPECT_FALSE(loaded.ok) << c.body;
    EXPECT_EQ(loaded.code, 83) << c.body;
  }
}

TEST(OpenQASMControlFlow, AWrittenBackBitNoLongerWaitsForItsMeasurement) {
  // The body measures into m[0]; the write-back of v then replaces that bit, so
  // reading it needs no run of the circuit and loads succeeds.
  const Outcome run = RunQasm(
      "bit[2] m;\ndef set(mutable array[bit, 2] v) { measure q[0] -> m[0]; v[0] = 1; }\nset(m);\nif (m[0]) x anc;\n");
  EXPECT_TRUE(run.ok) << "E" << run.code;
  EXPECT_EQ(run.x_on_r, 1);
  // Without the write-back the bit waits for its outcome.
  const Outcome pending = RunQasm("bit[2] m;\ndef set() { measure q[0] -> m[0]; }\nset();\nif (m[0]) x anc;\n");
  EXPECT_EQ(pending.code, 83);
}

TEST(OpenQASMControlFlow, BitVariablesNamedLikeAGlobalRegisterNeverMeasureIntoIt) {
  // c is the global register of classical bits 0 and 1.
  struct Case {
    const char* body;
    int32_t code;  // 0: runs, measuring only past c
  };
  const Case cases[] = {
      {"{ bit[2] c; measure q[0:1] -> c; }\n", 0},
      {"{ bit[1] c; c[0] = measure q[1]; }\n", 0},
      {"def f() { bit[2] c; c = measure q[0:1]; }\nf();\nf();\n", 0},
      {"for int i in [0:1] { bit[2] c; measure q[1:2] -> c; }\n", 0},
      {"def f(mutable array[bit, 2] c) { measure q[0:1] -> c; }\nf(c);\n", 22},
      {"def f(mutable array[bit, 2] c) { c = measure q[0:1]; }\nf(c);\n", 22},
      {"for bit c in {0, 1} { measure q[0] -> c; }\n", 56},
      {"{ bit[3] c; measure q -> c[0:1]; }\n", 58},
  };
  for (const Case& c : cases) {
    const Outcome run = RunQasm(std::string("bit[2] c;\n") + c.body);
    EXPECT_EQ(run.ok, c.code == 0) << c.body;
    EXPECT_EQ(run.code, c.code) << c.body;
    for (const int64_t clbit : run.measured_into) EXPECT_GE(clbit, 2) << c.body;
  }
}

// Runs body on a thread whose stack is 8 MiB, as a program's main thread has.
void OnEightMiBStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, size_t{8} << 20);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(OpenQASMControlFlow, DeepNestingEndsInE48WithinAnEightMiBStack) {
  Outcome recursion, unbounded, statementRecursion, chain, braces;
  OnEightMiBStack([&] {
    recursion = RunQasm(
        "def down(int n) -> int { int acc = 0; if (n > 0) { acc = down(n - 1) + 1; } return acc; }\n"
        "for int k in [1:down(60)] { x anc; }\n");
    unbounded = RunQasm("def up(int n) -> int { int acc = 0; if (n > 0) { acc = up(n + 1); } return acc; }\nint v = up(1);\n");
    statementRecursion = RunQasm("def up(int n) { up(n + 1); }\nup(0);\n");
    std::string program = "int v = 99999;\n";
    for (int i = 0; i < 100000; ++i) program += "if (v == " + std::to_string(i) + ") x anc; else\n";
    program += "x q[0];\n";
    chain = RunQasm(program);
    braces = RunQasm(std::string(100000, '{') + std::string(100000, '}'));
  });
  EXPECT_TRUE(recursion.ok) << "E" << recursion.code;
  EXPECT_EQ(recursion.x_on_r, 60);
  EXPECT_EQ(unbounded.code, 48);
  EXPECT_EQ(statementRecursion.code, 48);
  EXPECT_TRUE(chain.ok) << "E" << chain.code;
  EXPECT_EQ(chain.x_on_r, 1);
  EXPECT_EQ(braces.code, 48);
}

}  // namespace
}  // namespace zentrix
