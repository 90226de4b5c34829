#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/performance_mode.hpp"

namespace zentrix {

// Machine description reported in usage records; filled in by provider set-up.
struct MachineDescription {
  std::string hardware_concurrency;
  std::string sdk_version;
  std::string operating_system;
  std::string host_name;
  std::string user_name;
  std::string board_number;
  std::string processor_name;
  std::string processor_speed;
  std::string toolkit = "none;";
};

// Execution settings of the process. A run works from a copy (a snapshot) taken
// when it is prepared; only the Python thread writes the process-wide instance.
struct RunSettings {
  std::string backend_name;
  std::string backend_description;
  // Filled from DoublePrecisionEnabled when a snapshot is taken.
  bool double_precision = false;
  int64_t gpu_device = -1;
  std::string gpu_device_name;
  std::string gpu_compute_capability;
  int64_t gpu_memory_mb = 0;
  bool transfer_to_cpu = true;
  bool defaults = true;
  bool quiet = true;
  bool sync = true;
  bool generate_amplitude = false;
  bool parallel_shots = true;
  uint64_t worker_threads = 1;
  uint64_t omp_threads = 1;
  uint64_t hardware_threads = 1;
  bool guide_enabled = false;
  std::vector<std::string> guide;
  PerformanceMode performance = PerformanceMode::AUTOMATIC;
  // The bond cap of performance CUSTOM.
  int64_t threshold = static_cast<int64_t>(kDefaultBondCap);
  // Width a backend reports (num_qubits, coupling map); circuits are not limited by it.
  int64_t qubit_count = 32;
  MachineDescription machine;

  // The values a process starts with, for a machine with hw hardware threads.
  static RunSettings LoadTimeDefaults(int64_t hw);
};

// Process-wide choice between double and single precision for matrices and engines.
extern std::atomic<bool> DoublePrecisionEnabled;

class RunSettingsStore {
 public:
  explicit RunSettingsStore(RunSettings initial) : settings_(std::move(initial)) {}

  // A consistent copy, with double_precision taken from DoublePrecisionEnabled.
  RunSettings Snapshot() const;

  // Changes the process-wide settings; callers are on the Python thread.
  template <class Change>
  void Update(Change&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(settings_);
  }

 private:
  mutable std::mutex mutex_;
  RunSettings settings_;
};

// The process-wide settings, made on first use with the load-time defaults.
RunSettingsStore& ProcessRunSettings();

}  // namespace zentrix
