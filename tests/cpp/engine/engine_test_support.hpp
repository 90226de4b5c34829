#pragma once
// Shared set-up of the CPU engine tests: engines made from explicit settings
// (never the process-wide ones) and gate matrices in the engine's precision.
#include <complex>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/cpu/cpu_core_engine.hpp"
#include "foundation/run_settings.hpp"
#include "dense_reference.hpp"

namespace zentrix::testing {

inline RunSettings EngineRunSettings(const std::string& backend = "cedar_zentrix", bool jacobiAlways = false) {
  RunSettings settings;
  settings.backend_name = backend;
  settings.defaults = jacobiAlways;
  settings.omp_threads = 4;
  settings.hardware_threads = 8;
  return settings;
}

template <class T>
std::unique_ptr<CpuCoreEngine<T>> MakeEngine(size_t qubits, size_t maxBondDimension = 64,
                                             const RunSettings& settings = EngineRunSettings()) {
  auto engine = std::make_unique<CpuCoreEngine<T>>(qubits, 0, 0.0, settings);
  engine->InitializeState(maxBondDimension, false, false, 0.0);
  return engine;
}

// A gate matrix in column-major storage of the engine's precision.
template <class T, class Fixed>
std::vector<std::complex<T>> GateData(const Fixed& gate) {
  std::vector<std::complex<T>> data;
  for (int c = 0; c < gate.cols(); ++c)
    for (int r = 0; r < gate.rows(); ++r) data.emplace_back(static_cast<T>(gate(r, c).real()), static_cast<T>(gate(r, c).imag()));
  return data;
}

// Gates of the engine's precision by the driver's route: qubits to positions first.
// Engine is CpuCoreEngine or CuCoreEngine.
template <template <class> class Engine, class T>
void ApplyOneQubit(Engine<T>& engine, const Eigen::Matrix2cd& gate, size_t qubit) {
  const auto data = GateData<T>(gate);
  const size_t position = engine.GetQubitPosition(qubit);
  if constexpr (std::is_same_v<T, double>) {
    engine.ApplyOneQubitMatrixDouble(data.data(), 2, 2, position);
  } else {
    engine.ApplyOneQubitMatrixFloat(data.data(), 2, 2, position);
  }
}

template <template <class> class Engine, class T>
void ApplyTwoQubit(Engine<T>& engine, const Eigen::Matrix4cd& gate, Gates kind, size_t first, size_t second) {
  const auto data = GateData<T>(gate);
  const size_t p = engine.GetQubitPosition(first);
  const size_t q = engine.GetQubitPosition(second);
  if constexpr (std::is_same_v<T, double>) {
    engine.ApplyTwoQubitMatrixDouble(data.data(), 4, 4, kind, p, q);
  } else {
    engine.ApplyTwoQubitMatrixFloat(data.data(), 4, 4, kind, p, q);
  }
}

// A random state of n qubits made by two-qubit gates on random pairs, near and
// distant, so the chain's qubit order is scrambled; the same gates in the reference.
// Engine is CpuCoreEngine or CuCoreEngine; engine holds n qubits in their start state.
template <template <class> class Engine, class T>
std::pair<std::unique_ptr<Engine<T>>, DenseState> Scrambled(std::unique_ptr<Engine<T>> engine, size_t n,
                                                            unsigned seed, size_t gates) {
  std::mt19937_64 rng(seed);
  DenseState dense(n);
  std::uniform_int_distribution<size_t> pick(0, n - 1);
  for (size_t g = 0; g < gates; ++g) {
    const size_t a = pick(rng);
    size_t b = pick(rng);
    while (b == a) b = pick(rng);
    const auto gate = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, gate, GateCu, a, b);
    dense.Apply(gate, a, b);
  }
  return {std::move(engine), std::move(dense)};
}

template <class T>
std::pair<std::unique_ptr<CpuCoreEngine<T>>, DenseState> ScrambledState(size_t n, unsigned seed, size_t gates,
                                                                        size_t maxBondDimension = 64,
                                                                        const RunSettings& settings = EngineRunSettings()) {
  return Scrambled(MakeEngine<T>(n, maxBondDimension, settings), n, seed, gates);
}

// Agreement expected of a state built by gates without truncation.
template <class T>
constexpr double kStateTolerance = std::is_same_v<T, double> ? 1e-9 : 2e-4;

}  // namespace zentrix::testing
