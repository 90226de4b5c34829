// Time to bind 10^4 parameterised gates from a dictionary of 10^4 names: the
// lookup must stay linear in the number of names, not names x dictionary size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/parameter_binding.hpp"
#include "circuit/parameter_vector.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {
namespace {

constexpr int64_t kQubits = 20;

std::unique_ptr<QuantumCircuit> MakeParameterisedCircuit(const ParameterVector& angles) {
  auto circuit = std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(static_cast<int32_t>(kQubits), "q")},
      std::vector<AncillaRegisterPtr>{}, std::vector<ClassicalRegisterPtr>{}, "bench", 0.0);
  const std::vector<Parameter> parameters = angles.Elements();
  for (size_t n = 0; n < parameters.size(); ++n) {
    const auto qubit = static_cast<uint64_t>(n % kQubits);
    // Alternate one- and two-qubit kinds so both builders are timed.
    if (n % 2 == 0) {
      circuit->rx(parameters[n], qubit);
    } else {
      circuit->crz(parameters[n], qubit, (qubit + 1) % kQubits);
    }
  }
  return circuit;
}

void BindParameterisedGates(benchmark::State& state) {
  const int64_t gates = state.range(0);
  const ParameterVector angles("theta", gates);
  const std::unique_ptr<QuantumCircuit> circuit = MakeParameterisedCircuit(angles);
  ParameterValuePairs pairs;
  for (int64_t n = 0; n < gates; ++n) pairs.emplace_back(angles.At(static_cast<int32_t>(n)).name, 0.001 * n);

  for (auto _ : state) {
    state.PauseTiming();
    InstructionList fresh(circuit->instruction_list);
    state.ResumeTiming();
    AssignParametersInList(fresh, ParameterValues(pairs));
    benchmark::DoNotOptimize(fresh.back());
  }
  state.SetItemsProcessed(state.iterations() * gates);
}

BENCHMARK(BindParameterisedGates)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
