#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/performance_mode.hpp"
#include "foundation/run_settings.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_program_tables.hpp"

namespace zentrix {

// One run call, as read once from its positional and keyword arguments and
// passed down unchanged: every run default is here. A run takes its values
// from this request and a snapshot of the process-wide settings; it writes
// neither them nor the caller's circuit.
struct RunRequest {
  uint64_t shots = 1;
  bool sync = true;
  PerformanceMode performance = PerformanceMode::AUTOMATIC;
  // Whether the caller named the mode (by keyword or position); a run in the default
  // mode that truncates is warned about.
  bool performance_given = false;
  bool quiet = true;
  bool defaults = true;
  bool generate_amplitude = false;
  std::string file;
  bool transfer_to_cpu = true;
  // The bond cap of performance CUSTOM; 0 or less means the default.
  int64_t threshold = static_cast<int64_t>(kDefaultBondCap);
  int64_t max_threads = 10;
  bool double_precision = false;
  // Given only by the keyword; without it a circuit run keeps the circuit's own phase.
  std::optional<double> global_phase;
  std::vector<int64_t> final_layout;
  std::vector<std::string> guide;
  // The keyword "OpenQASM": a reader whose program the circuit is to carry;
  // none keeps the circuit's own.
  std::shared_ptr<QASMCommon> program;
  // The keyword "inputs": the program inputs of OpenQASM 3 file runs.
  std::vector<InputParam> inputs;

  // The bond cap performance CUSTOM gives this run.
  uint64_t CustomBondCap() const { return threshold <= 0 ? kDefaultBondCap : static_cast<uint64_t>(threshold); }
  // The settings the run works from: the snapshot with this request's values,
  // threads for a machine of hw hardware threads.
  RunSettings SettingsFor(RunSettings snapshot, int64_t hw) const;
};

// The worker-thread count and parallel-shots flag for max_threads on a
// machine of hw hardware threads.
struct RunThreads {
  uint64_t worker_threads;
  bool parallel_shots;
};
RunThreads RunThreadsFor(int64_t max_threads, int64_t hw);

// Refuses a final layout that is not a permutation of 0..k-1 with k at most
// the circuit's qubit total.
void CheckFinalLayout(const std::vector<int64_t>& layout, int64_t totalQubits);

}  // namespace zentrix
