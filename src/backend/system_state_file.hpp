#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/run_settings.hpp"

namespace zentrix {

class CoreEngine;
class QuantumCircuit;

// The system-state file of a finished run: a head describing the circuit
// (registers, name, global phase, final layout, precision) followed by the
// section the engine writes and reads itself. Numbers are little-endian and
// nothing is padded. The head of format 2, field by field:
//   tag "ZNTXSTATEFILEMARKER01", version "00.02.000", date "MM/DD/YYYY",
//   time "HH:MM" (strings); head size (u64, the offset of the engine section);
//   name (string); global phase (f64); qubits, classical bits (i64);
//   quantum, ancilla and classical registers, each list as a u64 count and
//   (i32 size, string name) entries; final layout (u64 count, i64 entries);
//   precision (u64, 1 for double); end of head (u64, 4).
// Format 1 ("00.01.000") lacks the last two fields and always holds a double
// precision state; it is still read.

// One register entry of the head.
struct StoredRegister {
  int32_t size = 0;
  std::string name;
};

// What the head says of the circuit.
struct SystemStateHead {
  std::string name;
  double global_phase = 0.0;
  int64_t qubits = 0;  // quantum and ancilla qubits
  int64_t clbits = 0;
  std::vector<StoredRegister> quantum;
  std::vector<StoredRegister> ancilla;
  std::vector<StoredRegister> classical;
  std::vector<int64_t> final_layout;
  bool double_precision = true;
};

// Writes the file for a finished run of circuit whose engine record is
// record: makes the missing directories of path, replaces the file, writes the
// head (the precision is that of the record's engine) and the engine's
// section. The caller holds the record's use lock. RunTimeError "Unable to
// create the path: " / "Unable to open the file: " + path, or "Error writing
// to file." when a write or the final close fails (a partial file stays).
void WriteSystemStateFile(const std::string& path, const QuantumCircuit& circuit, CoreEngine& record);

// Restores the circuit under construction (fresh, without registers) from the
// file at path: its registers, name (a non-empty name replaces the stored
// one), global phase and final layout, and a new engine record, chosen by the
// process's backend and precision, that holds the stored state and is reused
// by the circuit's runs. Every failure is a RunTimeError and leaves the
// circuit and the register running totals as they were.
void ReadSystemStateFile(QuantumCircuit& circuit, const std::string& path, const std::string& name);

// The same with the settings that choose and check the engine given.
void ReadSystemStateFile(QuantumCircuit& circuit, const std::string& path, const std::string& name,
                         const RunSettings& settings);

// Largest classical-bit count a file may describe: the file holds nothing per
// classical bit, so without a bound a few bytes could ask for gigabytes.
inline constexpr int64_t kLargestRestoredClbits = int64_t{1} << 24;

}  // namespace zentrix
