#include "backend/gpu_engine_seam.hpp"

#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

std::unique_ptr<EngineClass> MakeGpuEngine(bool doublePrecision, size_t numQubits, size_t numClbits,
                                           double globalPhase, const RunSettings& settings) {
  if (doublePrecision) return std::make_unique<CuCoreEngine<double>>(numQubits, numClbits, globalPhase, settings);
  return std::make_unique<CuCoreEngine<float>>(numQubits, numClbits, globalPhase, settings);
}

std::unique_ptr<EngineClass> CopyGpuStateToCpu(EngineClass&, bool, const RunSettings&) {
  throw NotImplemented("CopyGpuStateToCpu");
}

}  // namespace zentrix
