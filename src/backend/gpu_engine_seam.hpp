#pragma once
#include <cstddef>
#include <memory>

#include "engine/engine_class.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

// Where the backend layer meets the GPU engine: making one, and moving its
// state to a CPU engine of the same precision at the measurement boundary.
// Backend selection never picks a GPU backend without a device.

// CuCoreEngine of the precision, on the settings' device.
std::unique_ptr<EngineClass> MakeGpuEngine(bool doublePrecision, size_t numQubits, size_t numClbits,
                                           double globalPhase, const RunSettings& settings);

// What the run gave the GPU engine for the present shot (InitializeState's cap
// and flags, and the sequential-measure flag), passed on at the hand-over.
struct ShotEngineSettings {
  size_t maxBondDimension = kDefaultBondCap;  // NOLINT(readability-identifier-naming)
  bool run_flag = false;
  bool async_run_flag = false;
  bool sequentialMeasure = false;  // NOLINT(readability-identifier-naming)
};

// A CPU engine of the precision holding the GPU engine's matrix product state
// (every site and every bond it holds), qubit maps, pending layout and guide
// list, with the shot's settings; the GPU engine is left as it was. RunTimeError
// when the engine is not a GPU engine of that precision.
std::unique_ptr<EngineClass> CopyGpuStateToCpu(EngineClass& gpuEngine, bool doublePrecision,
                                               const RunSettings& settings, const ShotEngineSettings& shot);

}  // namespace zentrix
