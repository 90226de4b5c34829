#include "backend/gpu_engine_seam.hpp"

#include "foundation/exceptions.hpp"

namespace zentrix {

std::unique_ptr<EngineClass> MakeGpuEngine(bool, size_t, size_t, double, const RunSettings& settings) {
  throw RunTimeError("The GPU engine is not available in this build (backend " + settings.backend_name + ").");
}

std::unique_ptr<EngineClass> CopyGpuStateToCpu(EngineClass&, bool, const RunSettings&) {
  throw RunTimeError("The GPU engine is not available in this build.");
}

}  // namespace zentrix
