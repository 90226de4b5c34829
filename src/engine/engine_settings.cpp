#include "engine/engine_settings.hpp"

#include "foundation/backend_catalogue.hpp"

namespace zentrix {

EngineSettings EngineSettings::FromRunSettings(const RunSettings& settings) {
  EngineSettings engine;
  engine.backend_name = settings.backend_name;
  engine.jacobi_always = settings.defaults;
  engine.guide_enabled = settings.guide_enabled;
  engine.quiet = settings.quiet;
  engine.synchronous = settings.sync;
  engine.threadCountA = settings.omp_threads;
  engine.threadCountB = settings.hardware_threads;
  engine.gpu_device = settings.gpu_device;
  return engine;
}

// The catalogue's first row is cedar_zentrix, the backend that runs wholly on the CPU.
bool EngineSettings::GpuDecompositionAllowed() const { return backend_name != BackendCatalogue[0].name; }

}  // namespace zentrix
