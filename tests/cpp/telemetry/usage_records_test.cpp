/*
 * Pins the exact text of the circuit_information and system_information records by comparing them
 * with strings assembled from shared pieces, so any change in spacing, field order or separators
 * fails. SampleSettings and SampleRun give fixed inputs, and WithDevice adds a GPU to settings.
 * The physical memory figure is passed in as 123, so the expected text does not depend on the
 * machine. Further tests check the JSON escaping of text values, the byte order of gate names in
 * GateMapText, and that the gathered machine description matches what uname, id and /proc/meminfo
 * report.
 */
#include "telemetry/usage_records.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "telemetry/json_text.hpp"
#include "telemetry/machine_description.hpp"

namespace zentrix {
namespace {

// With gpu_device at -1, records built from these settings have no cuda object.
RunSettings SampleSettings() {
  RunSettings settings;
  settings.backend_name = "cedar_zentrix";
  settings.transfer_to_cpu = true;
  settings.double_precision = true;
  settings.gpu_device = -1;
  settings.machine = MachineDescription{.hardware_concurrency = "8",
                                        .sdk_version = "0.12.2",
                                        .operating_system = "Linux",
                                        .host_name = "h",
                                        .user_name = "u",
                                        .board_number = "b",
                                        .processor_name = "p",
                                        .processor_speed = "s"};
  return settings;
}

// Takes the settings by value and returns the changed copy, so a call on SampleSettings() can be
// wrapped directly.
RunSettings WithDevice(RunSettings settings) {
  settings.gpu_device = 0;
  settings.gpu_device_name = "Card";
  settings.gpu_compute_capability = "8.6";
  settings.gpu_memory_mb = 8192;
  return settings;
}

CircuitInformation SampleRun() {
  CircuitInformation run;
  run.start_time = "t0";
  run.end_time = "t1";
  run.circuit_name = "c";
  run.qubits = 3;
  run.shots = 100;
  run.threshold = 64;
  run.accuracy_level = 2;
  // gate_map is ready-made JSON text; the expected strings show it spliced into the record
  // unquoted.
  run.gate_map = R"({"h"  : "1"})";
  run.circuit_complexity = 7;
  run.peak_simulation_size = 999;
  return run;
}

// The machine part both records share, with its mixed separators.
const std::string kMachineFields =
    R"("hardware_concurrency" : "8", "SDK_version" : "0.12.2", "back_end" : "cedar_zentrix", )"
    R"("physical_memory" : "123","operating_system": "Linux","host_name": "h","user_name": "u",)"
    R"("board_number": "b","processor_name": "p","processor_speed": "s")";

// The circuit fields in record order. The trailing ", " lets the cuda object or accuracy_level
// follow directly, and the device test edits True, FP64 and "No" within this text.
const std::string kCircuitFields =
    R"("transfer_to_cpu": "True","floating_point_type": "FP64","start_time" : "t0", )"
    R"("end_time" : "t1", "circuit_name" : "c", "qubits" : "3", "shots" : "100", )"
    R"("peak_simulation_size" : "999", "circuit_complexity" : "7", "threshold" : "64", )"
    R"("toolkit" : "none;", "incremental_execution" : "No", )";

// Concatenates string_views, so literals and std::string constants can mix in one expected value.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// Without a device, the record goes straight from the circuit fields to accuracy_level and
// gate_map.
TEST(CircuitInformationRecord, ExactTextWithoutDevice) {
  EXPECT_EQ(CircuitInformationRecord(SampleRun(), SampleSettings(), 123),
            Join({R"({"type" : "circuit_information",)", kMachineFields, ",", kCircuitFields,
                  R"("accuracy_level" : "2", "gate_map" :{"h"  : "1"}})"}));
}

TEST(CircuitInformationRecord, DeviceObjectEmptyGateMapAndOtherFlags) {
  CircuitInformation run = SampleRun();
  // An empty gate_map still produces {} in the record.
  run.gate_map.clear();
  run.incremental_execution = true;
  RunSettings settings = WithDevice(SampleSettings());
  settings.transfer_to_cpu = false;
  settings.double_precision = false;
  const std::string record = CircuitInformationRecord(run, settings, 123);

  std::string fields = kCircuitFields;
  // Each replace edits the first match only. "\"No\"" is searched with its quotes, 4 bytes, so the
  // quotes are replaced too and written back around Yes.
  fields.replace(fields.find("True"), 4, "False");
  fields.replace(fields.find("FP64"), 4, "FP32");
  fields.replace(fields.find("\"No\""), 4, "\"Yes\"");
  // With a device, the circuit record's cuda object carries a Platform field, which the system
  // record below omits.
  EXPECT_EQ(record, Join({R"({"type" : "circuit_information",)", kMachineFields, ",", fields,
                          R"("cuda" :{"Cuda Device ID": "0","Cuda Device Name": "Card",)"
                          R"("Cuda Device Compute Capability": "8.6","Platform": "Native",)"
                          R"("Cuda Device Global Memory": "8192"},)"
                          R"("accuracy_level" : "2", "gate_map" :{}})"}));
}

// The system record is the machine fields alone, closed at once or followed by the cuda object.
TEST(SystemInformationRecord, ExactTextWithAndWithoutDevice) {
  EXPECT_EQ(SystemInformationRecord(SampleSettings(), 123),
            Join({R"({"type" : "system_information",)", kMachineFields, "}"}));
  EXPECT_EQ(SystemInformationRecord(WithDevice(SampleSettings()), 123),
            Join({R"({"type" : "system_information",)", kMachineFields,
                  R"(,"cuda" :{"Cuda Device ID": "0","Cuda Device Name": "Card",)"
                  R"("Cuda Device Compute Capability": "8.6","Cuda Device Global Memory": "8192"}})"}));
}

TEST(UsageRecords, TextValuesAreEscaped) {
  struct Case {
    std::string raw, escaped;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\"b", "a\\\"b"},
      {"back\\slash", "back\\\\slash"},
      {"line\nbreak\r\ttab\b\f", "line\\nbreak\\r\\ttab\\b\\f"},
      {std::string("nul\0one\x01unit\x1f", 13), "nul\\u0000one\\u0001unit\\u001f"},
      {"caf\xC3\xA9 \x7F", "caf\xC3\xA9 \x7F"},
  };
  // Streaming c.raw names the failing input in the test output.
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.raw), c.escaped) << c.raw;

  CircuitInformation run = SampleRun();
  // A name built to close its string and add a field must stay inside one quoted value.
  run.circuit_name = "x\", \"injected\" : \"1";
  RunSettings settings = SampleSettings();
  settings.machine.user_name = "line\nbreak";
  const std::string record = CircuitInformationRecord(run, settings, 123);
  EXPECT_NE(record.find(R"("circuit_name" : "x\", \"injected\" : \"1", )"), std::string::npos);
  EXPECT_NE(record.find(R"("user_name": "line\nbreak",)"), std::string::npos);
  // No raw newline may remain anywhere in the record.
  EXPECT_EQ(record.find('\n'), std::string::npos);
}

TEST(GateMapText, NamesInByteOrderWithTheirCounts) {
  // An empty map gives bare braces; each entry is written as "name", two spaces, a colon, then the
  // count in quotes.
  EXPECT_EQ(GateMapText(std::map<std::string, int32_t>{}), "{}");
  EXPECT_EQ(GateMapText(std::map<std::string, int32_t>{{"h", 1}}), R"({"h"  : "1"})");
  // Upper case sorts before lower case, bytes above 0x7F after both.
  const std::map<std::string, uint64_t> counts = {
      {"h", 3}, {"Z", 1}, {"cx", 12}, {"\xC3\xA9", 2}, {"my\"gate", 1}};
  // Accepts counts of int32_t or uint64_t. Keys follow std::map's byte comparison, and names are
  // escaped like any other text.
  EXPECT_EQ(GateMapText(counts),
            R"({"Z"  : "1","cx"  : "12","h"  : "3","my\"gate"  : "1",")"
            "\xC3\xA9"
            R"("  : "2"})");
}

// Runs a shell command and returns its output with trailing newlines and spaces cut, ready to
// compare with the gathered fields.
std::string CommandOutput(const char* command) {
  std::string output;
  // If popen fails, the output is empty.
  if (FILE* pipe = popen(command, "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

TEST(MachineDescription, MatchesWhatTheSystemReports) {
  // /proc/meminfo's MemTotal (kB) is the same physical page total.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t total_kb = 0;
  while (meminfo >> key && key != "MemTotal:") meminfo.ignore(1024, '\n');
  meminfo >> total_kb;
  // MemTotal is in kilobytes, so it is multiplied by 1024; for example, 16384 kB is 16777216
  // bytes.
  EXPECT_EQ(PhysicalMemoryBytes(), total_kb * 1024);

  const MachineDescription machine = GatherMachineDescription();
  EXPECT_EQ(machine.hardware_concurrency, std::to_string(std::thread::hardware_concurrency()));
  // sdk_version is compared with fixed text, not with anything read from the system.
  EXPECT_EQ(machine.sdk_version, "0.12.2");
  EXPECT_EQ(machine.operating_system, CommandOutput("uname -s -r"));
  EXPECT_EQ(machine.host_name, CommandOutput("uname -n"));
  EXPECT_EQ(machine.user_name, CommandOutput("id -un"));
  // toolkit reads "none;", the same text the circuit record carries.
  EXPECT_EQ(machine.toolkit, "none;");
}

}  // namespace
}  // namespace zentrix
