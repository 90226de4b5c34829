// Lexing and parsing an OpenQASM 3 program of 10^5 gate statements into its
// syntax tree (the same shape of program as openqasm3_load_benchmark.py).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "qasm/syntax/parser.hpp"

namespace zentrix {
namespace {

std::string GateProgram(int statements, int width) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> qubit(0, width - 1);
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(width) +
                     "] q;\ngate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n";
  for (int n = 0; n < statements; ++n) {
    const int i = qubit(random);
    const int j = (i + 1 + qubit(random) % (width - 1)) % width;
    const std::string pair = "q[" + std::to_string(i) + "], q[" + std::to_string(j) + "];\n";
    switch (n % 3) {
      case 0: text += "pair(" + std::to_string(n % 300 / 100.0) + ") " + pair; break;
      case 1: text += "cx " + pair; break;
      default: text += "rz(0.25) q[" + std::to_string(i) + "];\n"; break;
    }
  }
  return text;
}

void LexAndParseGateStatements(benchmark::State& state) {
  const std::string text = GateProgram(static_cast<int>(state.range(0)), 50);
  for (auto _ : state) {
    const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
    if (parsed.diagnostic) state.SkipWithError("the program was refused");
    benchmark::DoNotOptimize(parsed.tree);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LexAndParseGateStatements)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
