#include "foundation/run_settings.hpp"

#include "foundation/backend_catalogue.hpp"
#include "foundation/performance_mode.hpp"
#include "foundation/thread_counts.hpp"

namespace zentrix {

std::atomic<bool> DoublePrecisionEnabled{false};

RunSettings RunSettings::LoadTimeDefaults(int64_t hw) {
  RunSettings settings;
  settings.backend_name = std::string(BackendCatalogue[0].name);
  settings.backend_description = std::string(BackendCatalogue[0].description);
  const ThreadCounts counts = LoadTimeThreadCounts(hw);
  settings.omp_threads = counts.omp_threads;
  settings.hardware_threads = counts.hardware_threads;
  settings.worker_threads = counts.worker_threads;
  return settings;
}

RunSettings RunSettingsStore::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RunSettings copy = settings_;
  copy.double_precision = DoublePrecisionEnabled.load();
  return copy;
}

RunSettingsStore& ProcessRunSettings() {
  static RunSettingsStore store(RunSettings::LoadTimeDefaults(HardwareThreadCount()));
  return store;
}

}  // namespace zentrix
