// Programs from a small grammar of the language, and edits of real programs
// (token deletions, duplications, swaps, byte flips, and the character edits of
// the readers' other fuzz tests), run through the parser, the executor and the
// circuit side: every run ends, nothing crashes or throws, and every refusal
// carries a numbered code of the table. Fixed seeds and a bounded count, so
// that the test stays within seconds under the sanitizers; long loops are
// interrupted as a load is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "circuit/quantum_circuit.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/executor_test_support.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/execution/program_generator.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/source_mutation.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::execution_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The OpenQASM 3 examples and one program that uses most statement forms.
std::vector<std::string> Seeds() {
  std::vector<std::string> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples")) {
    if (entry.path().extension() == ".qasm") sources.push_back(ReadFile(entry.path()));
  }
  sources.push_back(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nint acc = 0;\n"
      "def f(int n) -> int { return n * 2; }\ngate g(t) a, b { cx a, b; rz(t) b; }\n"
      "for int i in [0:3] { acc += f(i); if (acc > 3) { break; } }\n"
      "switch (acc) { case 4 { x q[0]; } default { } }\nctrl @ g(0.5) q[0], q[1];\n"
      "c = measure q;\nwhile (acc < 10) { acc += 1; }\nprint(acc);\n");
  return sources;
}

// The seeds and a few OpenQASM 2 circuits, refused or read as the dialects agree.
std::vector<std::string> SeedsWithOpenQasm2() {
  std::vector<std::string> sources = Seeds();
  for (const char* name : {"bell_n4/bell_n4.qasm", "teleportation_n3/teleportation_n3.qasm", "qft_n4/qft_n4.qasm"}) {
    sources.push_back(ReadFile(fs::path(ZENTRIX_CORPUS_DIR) / "qasmbench/small" / name));
  }
  return sources;
}

// A refusal's code: one of the numbered texts, "No error." excepted.
void ExpectNumbered(const qasm_syntax::SyntaxDiagnostic& failure, const std::string& text, const char* stage) {
  EXPECT_GT(failure.code, 0) << stage << " failure without a code:\n" << text;
  EXPECT_LT(failure.code, static_cast<int32_t>(QASMErrorMessages.size())) << stage << ":\n" << text;
}

// One program through the whole front end; true when it ran to a circuit.
bool RunsOrIsRefusedWithACode(const std::string& text) {
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  if (parsed.diagnostic) {
    ExpectNumbered(*parsed.diagnostic, text, "parse");
    return false;
  }
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions options;
  int checks = 0;
  options.interrupt_check = [&checks] { return ++checks > 8; };
  options.print = [](const std::string&) {};
  options.warn = [](const std::string&) {};
  side.Attach(options);
  try {
    const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
    if (result.diagnostic) {
      ExpectNumbered(*result.diagnostic, text, "run");
      return false;
    }
    const auto circuit = side.TakeCircuit(result, "", 8);
    if (!circuit) ExpectNumbered(circuit.failure(), text, "circuit");
    return circuit.ok();
  } catch (const QASMInterrupt&) {
    return false;  // a long loop, stopped as a load is stopped
  }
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

TEST(ExecutorFuzz, GeneratedProgramsRunOrAreRefusedWithACode) {
  std::mt19937 random(20261215);
  qasm_test::ProgramGenerator generator(random);
  int ran = 0;
  for (int n = 0; n < 400; ++n) {
    std::string text = generator.Program();
    // Every fourth program takes an edit, to reach the refusals of near misses.
    if (n % 4 == 3) text = qasm_test::EditTokens(text, random);
    ran += RunsOrIsRefusedWithACode(text) ? 1 : 0;
  }
  // The grammar yields mostly runnable programs: a fault that refuses them all shows.
  EXPECT_GT(ran, 20);
}

TEST(ExecutorFuzz, EditedProgramsRunOrAreRefusedWithACode) {
  const std::vector<std::string> sources = SeedsWithOpenQasm2();
  std::mt19937 random(20261216);
  int ran = 0;
  for (int round = 0; round < 12; ++round) {
    for (const std::string& source : sources) {
      std::string text = source;
      for (int edits = std::uniform_int_distribution<int>(1, 3)(random); edits > 0; --edits) {
        text = round % 3 == 0 ? qasm_test::Mutate(std::move(text), random) : qasm_test::EditTokens(text, random);
      }
      ran += RunsOrIsRefusedWithACode(text) ? 1 : 0;
    }
  }
  EXPECT_GT(ran, 10);
}

}  // namespace
}  // namespace zentrix::execution_test
