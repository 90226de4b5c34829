#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "foundation/run_settings.hpp"
#include "telemetry/json_text.hpp"

namespace zentrix {

// What a finished run reports about itself; the backend fills it after the last shot.
struct CircuitInformation {
  std::string start_time;  // timestamp taken just before the shots
  std::string end_time;    // timestamp taken after the last shot
  std::string circuit_name;
  uint64_t qubits = 0;
  int64_t shots = 0;
  uint64_t threshold = 0;       // the circuit's maximum bond dimension
  uint64_t accuracy_level = 0;  // the circuit's PerformanceMode value
  std::string gate_map;         // a GateMapText; empty is reported as {}
  uint64_t circuit_complexity = 0;
  bool incremental_execution = false;  // true only for runs of an OpenQASM program file
  uint64_t peak_simulation_size = 0;   // largest engine memory of the run, bytes
};

// {"name"  : "count",...} over per-gate instruction counts, names in ascending
// byte order (the order of std::map); no gates gives {}.
template <class Count>
std::string GateMapText(const std::map<std::string, Count>& counts) {
  std::string text = "{";
  for (const auto& [name, count] : counts) {
    if (text.size() > 1) text += ',';
    text += '"' + JsonEscape(name) + "\"  : \"" + std::to_string(count) + '"';
  }
  return text + "}";
}

// The usage records, one line of JSON each. Machine, backend, precision and
// device fields come from the settings snapshot of the run (or of the backend
// selection); physical_memory is in bytes.
std::string CircuitInformationRecord(const CircuitInformation& run, const RunSettings& settings,
                                     uint64_t physical_memory);
std::string SystemInformationRecord(const RunSettings& settings, uint64_t physical_memory);

}  // namespace zentrix
