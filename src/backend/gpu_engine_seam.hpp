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

// A CPU engine holding the GPU engine's matrix product state, qubit maps,
// pending layout and guide list; the GPU engine is left as it was. Not
// available yet: NotImplemented.
std::unique_ptr<EngineClass> CopyGpuStateToCpu(EngineClass& gpuEngine, bool doublePrecision,
                                               const RunSettings& settings);

}  // namespace zentrix
