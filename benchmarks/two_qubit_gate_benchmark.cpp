// Two-qubit gate throughput of the CPU engine on random brickwork circuits:
// layers of random two-qubit unitaries on neighbouring qubits, deep enough for
// the bonds to reach their cap, in both precisions, with every decomposition
// by Jacobi or gesvd (run option "defaults") or by divide and conquer above
// 4096 elements. The "per_gate" column is the time per gate.
//
// CappedGateOverBareSplit compares, on a chain whose middle bonds are at the cap, one
// two-qubit gate in the middle with one bare decomposition (same routine, same routing)
// of the very pair that gate splits (merged, gate applied); "ratio" is the first over the second, the gate path's
// overhead beyond the decomposition it cannot avoid.
//
// Example: two_qubit_gate_benchmark --benchmark_filter='double>/qubits:24/cap:64'
#include <benchmark/benchmark.h>

#include <Eigen/QR>
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cpu/svd_split.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/thread_counts.hpp"

namespace zentrix {
namespace {

// Enough layers for a cap of 256 (2^8) to be reached in the middle of the chain.
constexpr int kLayers = 12;

template <class T>
std::vector<std::vector<std::complex<T>>> RandomUnitaries(size_t count, std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  std::vector<std::vector<std::complex<T>>> gates;
  for (size_t g = 0; g < count; ++g) {
    Eigen::Matrix4cd z;
    for (int i = 0; i < 16; ++i) z.data()[i] = {normal(rng), normal(rng)};
    const Eigen::Matrix4cd q = Eigen::HouseholderQR<Eigen::Matrix4cd>(z).householderQ();
    std::vector<std::complex<T>> data(16);
    for (int i = 0; i < 16; ++i) data[i] = std::complex<T>(q.data()[i]);
    gates.push_back(std::move(data));
  }
  return gates;
}

template <class T>
int ApplyGate(CpuCoreEngine<T>& engine, const std::vector<std::complex<T>>& gate, size_t low) {
  if constexpr (std::is_same_v<T, double>) {
    return engine.ApplyTwoQubitMatrixDouble(gate.data(), 4, 4, GateCu, low, low + 1);
  } else {
    return engine.ApplyTwoQubitMatrixFloat(gate.data(), 4, 4, GateCu, low, low + 1);
  }
}

template <class T>
void BrickworkCircuit(benchmark::State& state) {
  const auto qubits = static_cast<size_t>(state.range(0));
  const auto cap = static_cast<size_t>(state.range(1));
  RunSettings settings = RunSettings::LoadTimeDefaults(HardwareThreadCount());
  settings.backend_name = "cedar_zentrix";
  settings.defaults = state.range(2) != 0;
  std::mt19937_64 rng(2024);
  const auto gates = RandomUnitaries<T>(64, rng);

  size_t gatesPerCircuit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CpuCoreEngine<T> engine(qubits, 0, 0.0, settings);
    engine.InitializeState(cap, false, false, 0.0);
    state.ResumeTiming();
    size_t applied = 0;
    for (int layer = 0; layer < kLayers; ++layer) {
      for (size_t q = static_cast<size_t>(layer % 2); q + 1 < qubits; q += 2) {
        benchmark::DoNotOptimize(ApplyGate(engine, gates[applied % gates.size()], q));
        ++applied;
      }
    }
    gatesPerCircuit = applied;
  }
  state.counters["per_gate"] =
      benchmark::Counter(static_cast<double>(gatesPerCircuit), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

template <class T>
void CappedGateOverBareSplit(benchmark::State& state) {
  const auto qubits = static_cast<size_t>(state.range(0));
  const auto cap = static_cast<size_t>(state.range(1));
  RunSettings settings = RunSettings::LoadTimeDefaults(HardwareThreadCount());
  settings.backend_name = "cedar_zentrix";
  settings.defaults = state.range(2) != 0;
  std::mt19937_64 rng(2024);
  const auto gates = RandomUnitaries<T>(64, rng);
  CpuCoreEngine<T> engine(qubits, 0, 0.0, settings);
  engine.InitializeState(cap, false, false, 0.0);
  size_t applied = 0;
  for (int layer = 0; layer < kLayers; ++layer) {
    for (size_t q = static_cast<size_t>(layer % 2); q + 1 < qubits; q += 2) ApplyGate(engine, gates[applied++ % 64], q);
  }
  const size_t left = qubits / 2 - 1;
  const SplitRouting<T> routing{false, settings.defaults, nullptr, -1};
  using Clock = std::chrono::steady_clock;
  double gateSeconds = 0;
  double splitSeconds = 0;
  for (auto _ : state) {
    // The pair the next gate splits, merged and changed as the two-site update does it.
    const auto& gate = gates[applied % 64];
    const auto& chain = engine.State();
    QubitTensor<T> site = chain.tensors[left];
    site.MultiplyRowsByBond(chain.bonds[left - 1]);
    QubitTensor<T> pair = site.EmptyLike();
    QubitTensor<T>::MergePair(std::move(site), chain.bonds[left], chain.tensors[left + 1], pair);
    pair.MultiplyColumnsByBond(chain.bonds[left + 1]);
    pair.ApplyGateMatrix(Eigen::Map<const ComplexMatrix<T>>(gate.data(), 4, 4), {0, 2, 1, 3});
    QubitTensor<T> newLeft = pair.EmptyLike();
    QubitTensor<T> newRight = pair.EmptyLike();
    BondValues<T> bond;
    const auto splitStart = Clock::now();
    benchmark::DoNotOptimize(SplitPairBySvd(pair, newLeft, bond, newRight, routing));
    const auto gateStart = Clock::now();
    benchmark::DoNotOptimize(ApplyGate(engine, gate, left));
    ++applied;
    const auto gateEnd = Clock::now();
    splitSeconds += std::chrono::duration<double>(gateStart - splitStart).count();
    gateSeconds += std::chrono::duration<double>(gateEnd - gateStart).count();
  }
  state.counters["bond"] = static_cast<double>(engine.State().bonds[left].size());
  state.counters["ratio"] = gateSeconds / splitSeconds;
}

void Arguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"qubits", "cap", "jacobi"})
      ->ArgsProduct({{24, 32, 40}, {16, 64, 256}, {1, 0}})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

BENCHMARK(BrickworkCircuit<float>)->Apply(Arguments);
BENCHMARK(BrickworkCircuit<double>)->Apply(Arguments);
BENCHMARK(CappedGateOverBareSplit<double>)
    ->ArgNames({"qubits", "cap", "jacobi"})
    ->ArgsProduct({{24}, {64, 256}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zentrix

BENCHMARK_MAIN();
