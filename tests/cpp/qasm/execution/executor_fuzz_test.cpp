// Random edits of real programs run through the parser and the executor:
// every run ends, nothing crashes, and every failure has a numbered code of
// the table. Fixed seed, bounded count; long loops are interrupted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/qasm_messages.hpp"
#include "qasm/execution/executor_test_support.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/source_mutation.hpp"

namespace zentrix::execution_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Seeds() {
  std::vector<std::string> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples")) {
    if (entry.path().extension() != ".qasm") continue;
    std::ifstream stream(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    sources.push_back(text.str());
  }
  sources.push_back(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nint acc = 0;\n"
      "def f(int n) -> int { return n * 2; }\ngate g(t) a, b { cx a, b; rz(t) b; }\n"
      "for int i in [0:3] { acc += f(i); if (acc > 3) { break; } }\n"
      "switch (acc) { case 4 { x q[0]; } default { } }\nctrl @ g(0.5) q[0], q[1];\n"
      "c = measure q;\nwhile (acc < 10) { acc += 1; }\nprint(acc);\n");
  return sources;
}

TEST(ExecutorFuzz, EditedProgramsRunOrFailWithACode) {
  const std::vector<std::string> sources = Seeds();
  std::mt19937 random(20261215);
  int ran = 0;
  for (int round = 0; round < 40; ++round) {
    for (const std::string& source : sources) {
      std::string text = source;
      for (int edits = std::uniform_int_distribution<int>(1, 4)(random); edits > 0; --edits) {
        text = qasm_test::Mutate(std::move(text), random);
      }
      const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
      if (parsed.diagnostic) continue;
      int checks = 0;
      qasm_execution::ExecutionOptions options;
      options.interrupt_check = [&checks] { return ++checks > 64; };
      options.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
      options.measure = [](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) {
        return qasm_execution::Checked<qasm::ClassicalValue>(
            qasm::ClassicalValue::BitRegister(BitArray{std::vector<uint8_t>(qubits.size(), 1)}));
      };
      try {
        const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, options);
        if (result.diagnostic) {
          EXPECT_GT(result.diagnostic->code, 0) << text;
          EXPECT_LT(result.diagnostic->code, static_cast<int32_t>(QASMErrorMessages.size())) << text;
        }
        ++ran;
      } catch (const QASMInterrupt&) {
        ++ran;  // a long loop, stopped as a load is stopped
      }
    }
  }
  EXPECT_GT(ran, 100);
}

}  // namespace
}  // namespace zentrix::execution_test
