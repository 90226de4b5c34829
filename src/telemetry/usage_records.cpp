/*
 * Builds the two usage-record JSON objects as text by appending members in a fixed order. Both
 * open with a type member and the shared machine fields. The circuit record then adds run fields,
 * an optional cuda object, accuracy and the gate map, while the system record adds only the
 * optional cuda object. Terminators are chosen so that whichever member ends a record or object
 * carries no trailing comma.
 */
#include "telemetry/usage_records.hpp"

#include <string_view>

namespace zentrix {

namespace {

// The value is an owning string because many values are temporaries such as std::to_string
// results. Keys, separators and terminators point at literals or at a caller's view that outlives
// the call.
struct Member {
  std::string_view key;
  std::string_view separator;
  std::string value;
  std::string_view terminator;
};

void AppendMembers(std::string& out, const std::initializer_list<Member>& members) {
  for (const Member& member : members)
    AppendJsonStringMember(out, member.key, member.separator, member.value, member.terminator);
}

// The machine fields both records open with, up to the processor speed, whose
// terminator differs between them.
void AppendMachineFields(std::string& out, const RunSettings& settings, uint64_t physical_memory,
                         std::string_view speed_terminator) {
  const MachineDescription& machine = settings.machine;
  AppendMembers(out, {
      {"hardware_concurrency", " : ", machine.hardware_concurrency, ", "},
      {"SDK_version", " : ", machine.sdk_version, ", "},
      {"back_end", " : ", settings.backend_name, ", "},
      {"physical_memory", " : ", std::to_string(physical_memory), ","},
      {"operating_system", ": ", machine.operating_system, ","},
      {"host_name", ": ", machine.host_name, ","},
      {"user_name", ": ", machine.user_name, ","},
      {"board_number", ": ", machine.board_number, ","},
      {"processor_name", ": ", machine.processor_name, ","},
      {"processor_speed", ": ", machine.processor_speed, speed_terminator},
  });
}

// The circuit record's device object names its platform; the selection record's does not.
void AppendDeviceObject(std::string& out, const RunSettings& settings, bool with_platform) {
  out += "{";
  AppendMembers(out, {
      {"Cuda Device ID", ": ", std::to_string(settings.gpu_device), ","},
      {"Cuda Device Name", ": ", settings.gpu_device_name, ","},
      {"Cuda Device Compute Capability", ": ", settings.gpu_compute_capability, ","},
  });
  if (with_platform) AppendJsonStringMember(out, "Platform", ": ", "Native", ",");
  // The global memory member always closes the device object, so it alone takes the empty
  // terminator.
  AppendJsonStringMember(out, "Cuda Device Global Memory", ": ",
                         std::to_string(settings.gpu_memory_mb), "");
  out += "}";
}

}  // namespace

std::string CircuitInformationRecord(const CircuitInformation& run, const RunSettings& settings,
                                     uint64_t physical_memory) {
  std::string record = "{";
  AppendJsonStringMember(record, "type", " : ", "circuit_information", ",");
  // The circuit record always continues after the machine fields, so processor_speed ends with a
  // comma here.
  AppendMachineFields(record, settings, physical_memory, ",");
  AppendMembers(record, {
      {"transfer_to_cpu", ": ", settings.transfer_to_cpu ? "True" : "False", ","},
      {"floating_point_type", ": ", settings.double_precision ? "FP64" : "FP32", ","},
      {"start_time", " : ", run.start_time, ", "},
      {"end_time", " : ", run.end_time, ", "},
      {"circuit_name", " : ", run.circuit_name, ", "},
      {"qubits", " : ", std::to_string(run.qubits), ", "},
      {"shots", " : ", std::to_string(run.shots), ", "},
      {"peak_simulation_size", " : ", std::to_string(run.peak_simulation_size), ", "},
      {"circuit_complexity", " : ", std::to_string(run.circuit_complexity), ", "},
      {"threshold", " : ", std::to_string(run.threshold), ", "},
      {"toolkit", " : ", settings.machine.toolkit, ", "},
      {"incremental_execution", " : ", run.incremental_execution ? "Yes" : "No", ", "},
  });
  // A negative device number means no GPU, and the cuda member is left out entirely.
  if (settings.gpu_device >= 0) {
    record += "\"cuda\" :";
    AppendDeviceObject(record, settings, /*with_platform=*/true);
    record += ",";
  }
  AppendJsonStringMember(record, "accuracy_level", " : ", std::to_string(run.accuracy_level), ", ");
  record += "\"gate_map\" :";
  // The gate map is already JSON object text and goes in unescaped; an empty one is written as {}.
  record += run.gate_map.empty() ? "{}" : run.gate_map;
  record += "}";
  return record;
}

std::string SystemInformationRecord(const RunSettings& settings, uint64_t physical_memory) {
  std::string record = "{";
  AppendJsonStringMember(record, "type", " : ", "system_information", ",");
  const bool has_device = settings.gpu_device >= 0;
  // Without a device, processor_speed is the last member and gets no comma; with one, the comma
  // precedes the cuda object.
  AppendMachineFields(record, settings, physical_memory, has_device ? "," : "");
  if (has_device) {
    record += "\"cuda\" :";
    AppendDeviceObject(record, settings, /*with_platform=*/false);
  }
  record += "}";
  return record;
}

}  // namespace zentrix
