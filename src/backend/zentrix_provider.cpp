/*
 * Builds backends for a program. The constructor writes the thread counts and machine description
 * into the process-wide run settings and picks a telemetry reporter. GetBackend resolves a
 * catalogue row and sets the global precision flag. For any row but the first it tries a CUDA
 * device and falls back to the CPU row. It then records the outcome in the process settings and
 * builds a BackendV2 from a snapshot of them. Text reads the backend name back from those shared
 * settings, so it shows the latest choice made through any provider, not just this one.
 */
#include "backend/zentrix_provider.hpp"

#include <algorithm>

#include "backend/backend_v2.hpp"
#include "cuda/cuda_device.hpp"
#include "cuda/device_leaf.hpp"
#include "foundation/backend_catalogue.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/thread_counts.hpp"
#include "telemetry/json_poster.hpp"
#include "telemetry/machine_description.hpp"
#include "telemetry/telemetry.hpp"
#include "telemetry/usage_records.hpp"

namespace zentrix {

// Gives an empty map when n is 0, 1 or negative, since no pair of distinct indices exists.
std::vector<std::vector<int64_t>> AllToAllCouplingMap(int64_t n) {
  std::vector<std::vector<int64_t>> map;
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      if (j == i) continue;
      map.push_back({i, j});
      map.push_back({j, i});
    }
  }
  return map;
}

ZentrixProvider::ZentrixProvider() : ZentrixProvider(nullptr) {}

ZentrixProvider::ZentrixProvider(std::shared_ptr<Telemetry> reporter) {
  // hardware_threads is clamped to at least 1, but ProviderOmpThreads receives the raw count, so
  // it must cope with 0 or a negative value itself.
  const int64_t hw = HardwareThreadCount();
  MachineDescription machine = GatherMachineDescription();
  ProcessRunSettings().Update([&](RunSettings& settings) {
    settings.hardware_threads = static_cast<uint64_t>(std::max<int64_t>(1, hw));
    settings.omp_threads = ProviderOmpThreads(hw);
    settings.machine = machine;
  });
  // A null reporter gets a fresh reporter on the default endpoint, so telemetry is never null for
  // GetBackend below.
  telemetry = reporter ? std::move(reporter) : std::make_shared<Telemetry>(DefaultTelemetryEndpoint(), "");
}

ZentrixProvider::~ZentrixProvider() = default;

std::shared_ptr<BackendV2> ZentrixProvider::GetBackend(const BackendRequest& request) {
  // An empty name takes catalogue row 0. An unknown name gives null from FindBackendInfo and ends
  // the call before any setting changes.
  const BackendInfo* row = request.name.empty() ? &BackendCatalogue[0] : FindBackendInfo(request.name);
  if (row == nullptr) throw RunTimeError("Requested backend " + request.name + " was not found");
  if (request.precision) {
    const std::string word = UpperCase(*request.precision);
    // The comparison is on the upper-cased text, so "single", "Double" and "DOUBLE" are all
    // accepted. The global flag is set before device selection, so it stays set even when the run
    // later falls back to the CPU.
    if (word != "SINGLE" && word != "DOUBLE") {
      throw RunTimeError("Invalid input for \"precision\". Try either \"single\" or \"double\".");
    }
    DoublePrecisionEnabled = word == "DOUBLE";
  }
  // An explicit gpu argument overrides the process default device only for this call; the outcome
  // is written back below.
  int64_t device = ProcessRunSettings().Snapshot().gpu_device;
  if (request.gpu) device = *request.gpu;

  // Starts as the CPU row with no device (-1); only a usable GPU with its libraries present moves
  // selected to the requested row.
  const BackendInfo* selected = &BackendCatalogue[0];
  int chosen = -1;
  std::string fallbackReason;
  if (row != &BackendCatalogue[0]) {
    // A usable device first; only then are the GPU libraries opened, so that a
    // run that falls back never carries them. Without them it falls back too.
    DeviceChoice choice = ChooseUsableCudaDevice(static_cast<int32_t>(device));
    if (choice.id >= 0) {
      const std::string missing = leaf::GpuLibraryProblem();
      if (!missing.empty()) {
        PrintToUser(missing + "\n");
        choice = DeviceChoice{-1, missing};
      }
    }
    chosen = choice.id;
    if (chosen < 0) {
      PrintToUser("Could not find a compatible GPU. Switching to CPU mode\n");
      fallbackReason = "Could not find a compatible GPU (" + choice.reason + "). Switching to CPU mode";
    } else {
      selected = row;
    }
  }
  // The device name, compute capability and memory are updated only when a GPU was chosen. After a
  // fallback they keep their earlier values while gpu_device becomes -1.
  ProcessRunSettings().Update([&](RunSettings& settings) {
    settings.backend_name = std::string(selected->name);
    settings.backend_description = std::string(selected->description);
    settings.gpu_device = chosen < 0 ? -1 : chosen;
    if (chosen >= 0) {
      settings.gpu_device_name = GetCudaDeviceName(chosen);
      settings.gpu_compute_capability = GetCudaComputeCapability(chosen);
      settings.gpu_memory_mb = static_cast<int64_t>(GetCudaDeviceMemoryMB(chosen));
    }
  });

  std::shared_ptr<BackendV2> backend = BackendV2::Make();
  // The snapshot is taken after the update above, so the backend reflects this call's selection.
  const RunSettings settings = ProcessRunSettings().Snapshot();
  backend->telemetry = telemetry;
  backend->num_qubits = static_cast<int32_t>(settings.qubit_count);
  backend->name = settings.backend_name;
  backend->description = settings.backend_description;
  backend->coupling_map = AllToAllCouplingMap(backend->num_qubits);
  // One system-information record is pushed on every GetBackend call, including calls that fell
  // back to the CPU.
  telemetry->Push(SystemInformationRecord(settings, PhysicalMemoryBytes()));
  // Last, when everything is in place: the user may have made warnings errors.
  if (!fallbackReason.empty()) WarnUser(fallbackReason);
  return backend;
}

std::vector<std::string> ZentrixProvider::Backends() {
  std::vector<std::string> names;
  // Lists every catalogue row, whether or not a device for it is present.
  for (const auto& row : BackendCatalogue) names.emplace_back(row.name);
  return names;
}

std::string ZentrixProvider::Text() const {
  return "ZentrixProvider(version = " + std::to_string(version) + ",'backends': ['" +
         ProcessRunSettings().Snapshot().backend_name + "'])";
}

}  // namespace zentrix
