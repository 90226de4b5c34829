#pragma once
// Set-up of the GPU engine tests on the host stand-in: engines made from
// explicit settings, driven like the CPU engine.
#include <memory>

#include "engine/cuda/cu_core_engine.hpp"
#include "engine_test_support.hpp"

namespace zentrix::testing {

inline RunSettings CuEngineRunSettings(int64_t device = -1) {
  RunSettings settings = EngineRunSettings("birch_zentrix");
  settings.gpu_device = device;
  return settings;
}

template <class T>
std::unique_ptr<CuCoreEngine<T>> MakeCuEngine(size_t qubits, size_t maxBondDimension = 64,
                                              const RunSettings& settings = CuEngineRunSettings()) {
  auto engine = std::make_unique<CuCoreEngine<T>>(qubits, 0, 0.0, settings);
  engine->InitializeState(maxBondDimension, false, false, 0.0);
  return engine;
}

// The tolerance the GPU engine keeps against the dense reference.
template <class T>
constexpr double kCuStateTolerance = std::is_same_v<T, double> ? 1e-10 : 1e-5;

}  // namespace zentrix::testing
