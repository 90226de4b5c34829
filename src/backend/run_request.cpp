/*
 * Fills a run's settings from the request over a snapshot, picks the worker threads, and checks a
 * final layout.
 */
#include "backend/run_request.hpp"

#include <algorithm>

#include "foundation/exceptions.hpp"

namespace zentrix {

RunSettings RunRequest::SettingsFor(RunSettings snapshot, int64_t hw) const {
  snapshot.sync = sync;
  snapshot.quiet = quiet;
  snapshot.defaults = defaults;
  snapshot.generate_amplitude = generate_amplitude;
  snapshot.transfer_to_cpu = transfer_to_cpu;
  snapshot.double_precision = double_precision;
  snapshot.performance = performance;
  // The threshold slot always holds CustomBondCap, so a threshold of 0 or less becomes
  // kDefaultBondCap.
  snapshot.threshold = static_cast<int64_t>(CustomBondCap());
  const RunThreads threads = RunThreadsFor(max_threads, hw);
  snapshot.worker_threads = threads.worker_threads;
  snapshot.parallel_shots = threads.parallel_shots;
  snapshot.guide = guide;
  snapshot.guide_enabled = !guide.empty();
  return snapshot;
}

RunThreads RunThreadsFor(int64_t max_threads, int64_t hw) {
  const int64_t bound = hw - 2;
  // Two threads are kept free. With hw=8 the bound is 6, so max_threads=10 or -1 gives 6 and
  // max_threads=3 gives 3. With hw=2, n is 0 and the run goes serial.
  const int64_t n = (max_threads >= 0 && max_threads <= bound) ? max_threads : bound;
  if (n <= 1) return {1, false};
  return {static_cast<uint64_t>(std::min<int64_t>(n, 24)), true};
}

void CheckFinalLayout(const std::vector<int64_t>& layout, int64_t totalQubits) {
  const auto refuse = [] { throw RunTimeError("Invalid input for \"final_layout\". Try with an integer vector."); };
  // A layout longer than the qubit total is refused before any entry is read.
  if (static_cast<int64_t>(layout.size()) > totalQubits) refuse();
  std::vector<bool> seen(layout.size(), false);
  for (int64_t entry : layout) {
    // Each entry must lie in 0..size-1 and appear once. {1,0,2} passes, {0,2} fails because 2 is
    // out of range, and {0,0} fails as a repeat.
    if (entry < 0 || entry >= static_cast<int64_t>(layout.size()) || seen[static_cast<size_t>(entry)]) refuse();
    seen[static_cast<size_t>(entry)] = true;
  }
}

}  // namespace zentrix
