// The tree executor's own rules: scopes, loops at scale, shared trees,
// the measurement hook, and the refusals the language asks for.
#include <gtest/gtest.h>

#include <thread>

#include "qasm/cpu_seconds.hpp"
#include "qasm/execution/executor_test_support.hpp"

namespace zentrix::execution_test {
namespace {

using qasm::ClassicalValue;
using qasm_execution::ExecuteProgram;
using qasm_execution::ExecutionOptions;
using qasm_execution::ExecutionResult;

std::shared_ptr<const qasm_syntax::SyntaxTree> Tree(const std::string& text) {
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  EXPECT_FALSE(parsed.diagnostic) << text;
  return parsed.tree;
}

// "E<code>@<line> <printed>" of one run.
// Warnings are compared with today's reader by the differential test.
std::string Executed(const std::string& text, ExecutionOptions options = {}) {
  if (!options.warn) options.warn = [](const std::string&) {};
  const ExecutionResult result = ExecuteProgram(Tree(text), std::move(options));
  const int32_t code = result.diagnostic ? result.diagnostic->code : 0;
  const uint32_t line = result.diagnostic ? result.diagnostic->span.line : 0;
  return "E" + std::to_string(code) + "@" + std::to_string(line) + " " + result.printed;
}

struct Case {
  const char* program;
  const char* outcome;
};

// Scope rules of the language: gates and subroutines see global constants
// only; blocks see everything around them and may shadow it.
TEST(TreeExecutor, ScopesFollowTheLanguage) {
  const Case cases[] = {
      {"int a = 1;\ndef f() -> int { return a; }\nint b = f();", "E18@2 "},
      {"const int a = 4;\ndef f() -> int { return a + 1; }\nint b = f();\nprint(b);", "E0@0 5"},
      {"int a = 1;\ndef f(int a) -> int { return a * 10; }\nprint(f(3));", "E0@0 30"},
      {"int a = 1;\nif (true) { int a = 2; print(a); }\nprint(a);", "E0@0 21"},
      {"int a = 1;\nfor int i in [0:1] { a += i; int t = i; }\nprint(t);", "E18@3 "},
      // Each pass of a body declares its names afresh.
      {"int acc = 0;\nfor int i in [0:3] { int t = i * 2; acc += t; }\nprint(acc);", "E0@0 12"},
      {"int i = 0;\nint acc = 0;\nwhile (i < 3) { int t = i; i += 1; if (t > 0) { int u = t; acc += u; } }\nprint(acc);",
       "E0@0 3"},
      {"def f(mutable array[int[8], #dim = 1] v) { v[0] = 9; }\narray[int[8], 2] a = {1, 2};\nf(a);\nprint(a);",
       "E0@0 {9 ,2}"},
      {"def f(readonly array[int[8], #dim = 1] v) { v[0] = 9; }\narray[int[8], 2] a = {1, 2};\nf(a);", "E56@1 "},
      {"def f(int n) -> int { return f(n + 1); }\nint x = f(0);", "E48@1 "},
      {"def f(int n) -> int { if (n > 1) { end; } return n; }\nprint(f(1));\nprint(f(2));\nprint(3);", "E0@0 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Executed(c.program), c.outcome) << c.program;
}

// The circuit's bounds hold for the registers a program declares; the
// report is the caller's range error, carried as the failure's text.
TEST(TreeExecutor, RegisterTotalsKeepTheCircuitBounds) {
  const std::pair<const char*, const char*> cases[] = {
      {"qubit[600] a;\nqubit[401] b;", "Invalid number of qubits passed."},
      {"bit[1000] c;\nbit d;", "Invalid number of classical bits passed."},
  };
  for (const auto& [program, detail] : cases) {
    const ExecutionResult result = ExecuteProgram(Tree(program), {});
    ASSERT_TRUE(result.diagnostic) << program;
    EXPECT_EQ(result.diagnostic->detail, detail);
    EXPECT_EQ(result.diagnostic->span.line, 2u);
  }
  EXPECT_FALSE(ExecuteProgram(Tree("qubit[600] a;\nqubit[400] b;\nbit[1000] c;"), {}).diagnostic);
}

// A step of 0 names no range: refused in loops and in slices.
TEST(TreeExecutor, RangesAreTheIntegersTheyName) {
  const Case cases[] = {
      {"int n = 0;\nfor int i in [0:0:5] { n += 1; }", "E23@2 "},
      {"bit[4] c;\nbit[2] d = c[0:0:2];", "E112@2 "},
      {"int n = 0;\nfor int i in [5:-2:0] { n = n * 10 + i; }\nprint(n);", "E0@0 531"},
      {"bit[4] c = \"1010\";\nbit[4] d = c[3:-1:0];\nprint(d);", "E0@0 {0101}"},
      {"bit[4] c = \"1010\";\nprint(c[-1]);", "E0@0 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Executed(c.program), c.outcome) << c.program;
}

// A loop walks its body's nodes again: 10^5 passes and 10^5 names in one
// scope stay quick, in CPU time, which a busy machine does not stretch.
TEST(TreeExecutor, LoopsAndScopesScale) {
  const double start = qasm_test::ProcessCpuSeconds();
  const ExecutionResult loop =
      ExecuteProgram(Tree("int acc = 0;\nfor int i in [0:99999] { acc = acc + i * 3 - 1; }"), {});
  ASSERT_FALSE(loop.diagnostic);
  // 3 * (0 + ... + 99999) - 100000
  EXPECT_EQ(loop.globals.at("acc").AsInt(), int64_t{3} * 99999 * 100000 / 2 - 100000);
  std::string names;
  for (int k = 0; k < 100000; ++k) names += "int v" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
  names += "int last = v99999 + v0;\n";
  const ExecutionResult declared = ExecuteProgram(Tree(names), {});
  ASSERT_FALSE(declared.diagnostic);
  EXPECT_EQ(declared.globals.at("last").AsInt(), 99999);
  EXPECT_LT(qasm_test::ProcessCpuSeconds() - start, 10.0);
}

// Runs share the tree and nothing else.
TEST(TreeExecutor, RunsShareOneTree) {
  const auto tree = Tree("int acc = 0;\nfor int i in [1:2000] { acc += i % 7; }\nprint(acc);");
  std::vector<std::string> printed(4);
  std::vector<std::thread> workers;
  for (size_t k = 0; k < printed.size(); ++k) {
    workers.emplace_back([&, k] {
      ExecutionOptions quiet;
      quiet.warn = [](const std::string&) {};
      printed[k] = ExecuteProgram(tree, std::move(quiet)).printed;
    });
  }
  for (std::thread& worker : workers) worker.join();
  int64_t expected = 0;
  for (int i = 1; i <= 2000; ++i) expected += i % 7;
  for (const std::string& text : printed) EXPECT_EQ(text, std::to_string(expected));
}

// measure, where a value is read, asks the quantum side for its bits: bit i
// of the answer belongs to the i-th qubit listed.
TEST(TreeExecutor, MeasuredValuesComeFromTheQuantumSide) {
  std::vector<std::vector<int64_t>> asked;
  ExecutionOptions options;
  options.measure = [&](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) {
    asked.emplace_back(qubits.begin(), qubits.end());
    BitArray bits;
    for (const int64_t q : qubits) bits.bits.push_back(q == 1 ? 1 : 0);  // qubit 1 reads 1
    if (bits.bits.size() == 1) return qasm_execution::Checked<ClassicalValue>(ClassicalValue::Bit(bits.bits[0] != 0));
    return qasm_execution::Checked<ClassicalValue>(ClassicalValue::BitRegister(bits));
  };
  const std::string program =
      "qubit[3] q;\nbit[3] c = measure q;\nbit b;\nmeasure q[1] -> b;\n"
      "int n = c;\nif (b) { print(n); }\nc[0] = measure q[1];\nprint(c);";
  EXPECT_EQ(Executed(program, options), "E0@0 2{011}");
  const std::vector<std::vector<int64_t>> expected = {{0, 1, 2}, {1}, {1}};
  EXPECT_EQ(asked, expected);
  // Without a quantum side the measured value is not known.
  EXPECT_EQ(Executed(program), "E83@5 ");
  // measure q; without a bit is refused where it is reached, with a quantum
  // side or without: the circuit could not record its collapse.
  asked.clear();
  EXPECT_EQ(Executed("qubit[3] q;\nmeasure q[2];\nmeasure q;\nprint(1);", options), "E64@2 ");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Executed("qubit[3] q;\nmeasure q;\nprint(1);"), "E64@2 ");
}

}  // namespace
}  // namespace zentrix::execution_test

namespace zentrix::execution_test {
namespace {

// The gates handed to the quantum side, modifiers first: "ctrl@inv@rz(0.5) 0 2".
std::string HandedGates(const std::string& program) {
  std::string calls;
  ExecutionOptions options;
  options.gate = [&](const qasm_execution::GateApplication& gate) -> qasm_execution::Checked<bool> {
    static constexpr const char* kNames[] = {"inv", "pow", "ctrl", "negctrl"};
    std::string text;
    for (const auto& modifier : gate.modifiers) {
      text += kNames[static_cast<int>(modifier.kind)];
      if (modifier.count != 1) text += "(" + std::to_string(modifier.count) + ")";
      text += "@";
    }
    std::vector<int64_t> qubits;
    for (const auto& operand : gate.operands) qubits.insert(qubits.end(), operand.begin(), operand.end());
    Append(calls, text + GateText(gate.name, gate.parameters, qubits));
    return true;
  };
  const ExecutionResult result = ExecuteProgram(Tree("OPENQASM 3.0;\nqubit[3] q;\n" + program), std::move(options));
  return (result.diagnostic ? "E" + std::to_string(result.diagnostic->code) + " " : std::string()) + calls;
}

// A program gate under modifiers is its body with every gate modified: the
// controls go to each gate, an inverse runs the body backwards with each
// gate inverted, pow(k) repeats it (the language's gate modifier rules).
TEST(TreeExecutor, ModifiedProgramGatesModifyTheirBodies) {
  const std::string g = "gate g(t) a, b { cx a, b; rz(t) b; }\n";
  const Case cases[] = {
      {"ctrl @ g(0.5) q[0], q[1], q[2];", "ctrl@cx 0 1 2; ctrl@rz(0.5) 0 2"},
      {"negctrl @ g(0.5) q[2], q[0], q[1];", "negctrl@cx 2 0 1; negctrl@rz(0.5) 2 1"},
      {"inv @ g(0.5) q[0], q[1];", "inv@rz(0.5) 1; inv@cx 0 1"},
      {"pow(2) @ g(0.5) q[1], q[0];", "cx 1 0; rz(0.5) 0; cx 1 0; rz(0.5) 0"},
      {"ctrl @ inv @ g(0.5) q[0], q[1], q[2];", "ctrl@inv@rz(0.5) 0 2; ctrl@inv@cx 0 1 2"},
      {"g(0.5) q[0:1], q[2];", "cx 0 2; rz(0.5) 2; cx 1 2; rz(0.5) 2"},
      {"g(0.5) q[0];", "E23 "},  // the reader's code for another number of qubits than the gate's
      {"g q[0], q[1];", "E25 "},
      {"g(0.5) q[0:1], q[0:2];", "E75 "},
      {"inv @ h q[0];\nbarrier q;\nreset q[1];", "inv@h 0; barrier 0 1 2; reset 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(HandedGates(g + c.program), c.outcome) << c.program;
}

}  // namespace
}  // namespace zentrix::execution_test
