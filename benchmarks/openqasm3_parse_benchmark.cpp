// Lexing and parsing a program of 10^5 gate statements into its syntax tree
// (the same shape of program as openqasm3_load_benchmark.py), in OpenQASM 3
// and in OpenQASM 2.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "qasm/syntax/parser.hpp"

namespace zentrix {
namespace {

// The program's header and declarations in either dialect; its statements
// read the same in both.
std::string ProgramHead(qasm_syntax::Dialect dialect, int width) {
  const std::string gate = "gate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n";
  if (dialect == qasm_syntax::Dialect::OpenQasm2) {
    return "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[" + std::to_string(width) + "];\n" + gate;
  }
  return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(width) + "] q;\n" + gate;
}

std::string GateProgram(int statements, int width, qasm_syntax::Dialect dialect = qasm_syntax::Dialect::OpenQasm3) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> qubit(0, width - 1);
  std::string text = ProgramHead(dialect, width);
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

// The same program written as OpenQASM 2, read into the same tree.
void LexAndParseQasm2GateStatements(benchmark::State& state) {
  const std::string text = GateProgram(static_cast<int>(state.range(0)), 50, qasm_syntax::Dialect::OpenQasm2);
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  for (auto _ : state) {
    const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, options);
    if (parsed.diagnostic) state.SkipWithError("the program was refused");
    benchmark::DoNotOptimize(parsed.tree);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LexAndParseQasm2GateStatements)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
