// Classical loops of 10^5 passes, parsed and run by the tree executor: a for loop of
// `acc = acc + i * 3 - 1;`, one whose body branches, and a while loop of shifts.
#include <benchmark/benchmark.h>

#include <string>

#include "qasm/execution/program_executor.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {
namespace {

// The range bound is passes - 1 because OpenQASM 3 ranges include both ends, so [0:99999] runs
// 100000 passes.
std::string LoopProgram(int64_t passes) {
  return "OPENQASM 3.0;\nint[64] acc = 0;\nfor int i in [0:" + std::to_string(passes - 1) +
         "] {\n  acc = acc + i * 3 - 1;\n}\n";
}

std::string BranchingLoopProgram(int64_t passes) {
  return "OPENQASM 3.0;\nint[64] acc = 0;\nfor int i in [0:" + std::to_string(passes - 1) +
         "] {\n  if (i % 3 == 0) { acc += i; } else { acc -= 1; }\n}\n";
}

std::string WhileLoopProgram(int64_t passes) {
  // Unlike the for loops, the bound here is passes itself, because `i < passes` stops before it.
  return "OPENQASM 3.0;\nint[64] acc = 0;\nint[64] i = 0;\nwhile (i < " + std::to_string(passes) +
         ") {\n  acc = acc ^ (i << 3) ^ (i >> 2);\n  i += 1;\n}\n";
}

// Parsing is inside the timed loop, so each iteration times both parsing the text and running the
// tree.
void RunLoop(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
    if (parsed.diagnostic) state.SkipWithError("the program was refused");
    const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, {});
    if (result.diagnostic) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(result.globals);
  }
  // Each loop pass counts as one item, so the reported rate is passes per second, parse time
  // included.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void TreeExecutorLoop(benchmark::State& state) { RunLoop(state, LoopProgram(state.range(0))); }
void TreeExecutorBranchingLoop(benchmark::State& state) { RunLoop(state, BranchingLoopProgram(state.range(0))); }
void TreeExecutorWhileLoop(benchmark::State& state) { RunLoop(state, WhileLoopProgram(state.range(0))); }
BENCHMARK(TreeExecutorLoop)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeExecutorBranchingLoop)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeExecutorWhileLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
