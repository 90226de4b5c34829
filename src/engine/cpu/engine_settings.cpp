#include "engine/cpu/engine_settings.hpp"

#include "foundation/backend_catalogue.hpp"

namespace zentrix {

EngineSettings EngineSettings::FromRunSettings(const RunSettings& settings) {
  EngineSettings engine;
  engine.backendName = settings.backend_name;
  engine.jacobiAlways = settings.defaults;
  engine.guideEnabled = settings.guide_enabled;
  engine.quiet = settings.quiet;
  engine.synchronous = settings.sync;
  engine.threadCountA = settings.omp_threads;
  engine.threadCountB = settings.hardware_threads;
  engine.gpuDevice = settings.gpu_device;
  return engine;
}

// The catalogue's first row is cedar_zentrix, the backend that runs wholly on the CPU.
bool EngineSettings::GpuDecompositionAllowed() const { return backendName != BackendCatalogue[0].name; }

}  // namespace zentrix
