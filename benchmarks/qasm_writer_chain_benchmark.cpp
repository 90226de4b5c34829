// Time to write a doubling chain of nested blocks (each block calls the block
// below it twice, so depth d holds 2^d gates in d definitions) as OpenQASM 3 and
// OpenQASM 2: every pass over the blocks must stay linear in their number. Beside
// it, many calls of one block at the top level: the work of each call line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_compose.hpp"
#include "circuit/circuit_to_gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_qasm_writer.hpp"

namespace zentrix {
namespace {

std::unique_ptr<QuantumCircuit> TwoQubitCircuit(const std::string& name) {
  return std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(2, "q")}, std::vector<AncillaRegisterPtr>{},
      std::vector<ClassicalRegisterPtr>{}, name, 0.0);
}

std::unique_ptr<QuantumCircuit> DoublingChain(int64_t depth) {
  std::unique_ptr<QuantumCircuit> inner = TwoQubitCircuit("leaf");
  inner->h(QubitSelection(uint64_t{0}));
  for (int64_t level = 0; level < depth; ++level) {
    std::unique_ptr<QuantumCircuit> outer = TwoQubitCircuit("level" + std::to_string(level));
    const std::unique_ptr<Gate> gate = BuildCompositeGate(*inner, {}, "");
    AppendGate(*outer, *gate, {0, 1}, {});
    AppendGate(*outer, *gate, {1, 0}, {});
    inner = std::move(outer);
  }
  return inner;
}

void WriteDoublingChain(benchmark::State& state, QasmDialect dialect) {
  const std::unique_ptr<QuantumCircuit> chain = DoublingChain(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WriteCircuitQasm(*chain, dialect));
  state.SetItemsProcessed(state.iterations() * (int64_t{1} << state.range(0)));
}

// `calls` calls of one two-qubit block (h, cx) on three qubits in turn.
std::unique_ptr<QuantumCircuit> ManyCalls(int64_t calls) {
  std::unique_ptr<QuantumCircuit> block = TwoQubitCircuit("pair");
  block->h(QubitSelection(uint64_t{0}));
  block->cx(0, 1);
  const std::unique_ptr<Gate> gate = BuildCompositeGate(*block, {}, "");
  auto circuit = std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(3, "q")}, std::vector<AncillaRegisterPtr>{},
      std::vector<ClassicalRegisterPtr>{}, "calls", 0.0);
  for (int64_t k = 0; k < calls; ++k) AppendGate(*circuit, *gate, {k % 3, (k + 1) % 3}, {});
  return circuit;
}

void WriteManyCalls(benchmark::State& state, QasmDialect dialect) {
  const std::unique_ptr<QuantumCircuit> circuit = ManyCalls(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WriteCircuitQasm(*circuit, dialect));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OpenQasm3(benchmark::State& state) { WriteDoublingChain(state, QasmDialect::OpenQasm3); }
void OpenQasm2(benchmark::State& state) { WriteDoublingChain(state, QasmDialect::OpenQasm2); }

BENCHMARK(OpenQasm3)->DenseRange(8, 16, 4)->Arg(18)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenQasm2)->DenseRange(8, 16, 4)->Arg(18)->Unit(benchmark::kMillisecond);

void CallsOpenQasm3(benchmark::State& state) { WriteManyCalls(state, QasmDialect::OpenQasm3); }
void CallsOpenQasm2(benchmark::State& state) { WriteManyCalls(state, QasmDialect::OpenQasm2); }

BENCHMARK(CallsOpenQasm3)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(CallsOpenQasm2)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
