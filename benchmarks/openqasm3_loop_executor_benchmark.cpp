// A classical for loop of 10^5 passes of `acc = acc + i * 3 - 1;`, parsed and
// run by the tree executor.
#include <benchmark/benchmark.h>

#include <string>

#include "qasm/execution/program_executor.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {
namespace {

std::string LoopProgram(int64_t passes) {
  return "OPENQASM 3.0;\nint[64] acc = 0;\nfor int i in [0:" + std::to_string(passes - 1) +
         "] {\n  acc = acc + i * 3 - 1;\n}\n";
}

void TreeExecutorLoop(benchmark::State& state) {
  const std::string text = LoopProgram(state.range(0));
  for (auto _ : state) {
    const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
    if (parsed.diagnostic) state.SkipWithError("the program was refused");
    const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, {});
    if (result.diagnostic) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(result.globals);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TreeExecutorLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
