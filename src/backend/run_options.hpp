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

// The options of one run call, as read from its positional and keyword arguments.
struct RunOptions {
  uint64_t shots = 1;
  bool sync = true;
  int32_t performance = static_cast<int32_t>(PerformanceMode::AUTOMATIC);
  bool quiet = true;
  bool defaults = true;
  bool generate_amplitude = false;
  std::string file;
  bool transfer_to_cpu = true;
  int64_t threshold = 64;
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

// The switches every form of run writes into the process-wide settings as given.
inline void CopyRunSwitches(const RunOptions& options, RunSettings& settings) {
  settings.sync = options.sync;
  settings.quiet = options.quiet;
  settings.defaults = options.defaults;
  settings.generate_amplitude = options.generate_amplitude;
  settings.transfer_to_cpu = options.transfer_to_cpu;
}

}  // namespace zentrix
