#pragma once
// How many of the cores this process may run on are free: a large decomposition,
// product or loop runs on at most that many threads, so that a thread only ever adds a core that
// would otherwise idle instead of competing for one that is busy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix {

// Tick counters at one moment: of the cores this process may use (/proc/stat) and of
// the process itself (/proc/self/stat).
struct CoreTicks {
  uint64_t idle = 0;   // idle and iowait ticks, summed over the allowed cores
  uint64_t total = 0;  // all ticks, summed over the allowed cores
  uint64_t own = 0;    // this process's user and system ticks
  size_t cores = 0;    // allowed cores found in /proc/stat
};

// The allowed cores' lines ("cpuN user nice system idle iowait irq softirq steal ...")
// of a /proc/stat text; `own` is left 0.
CoreTicks ParseCoreTicks(const std::string& procStat, const std::vector<size_t>& allowedCores);

// User plus system ticks from a /proc/<pid>/stat text (fields 14 and 15; the command
// name in parentheses may hold spaces); 0 when the text does not parse.
uint64_t ParseOwnTicks(const std::string& processStat);

// Whole cores free between two readings: the allowed cores' idle time plus this
// process's own time (its threads may take what they already use), where a core idle
// three quarters of the window counts as free; at least 1, at most the allowed cores.
// 1 when the window holds no tick.
size_t FreeCoresBetween(const CoreTicks& earlier, const CoreTicks& later);

// The free cores now, from the counters' change since the previous reading when that
// was 0.2 to 2 s ago, else over a fresh window of 50 ms; a reading less than 0.2 s old
// answers again. 1 where /proc cannot be read. Safe from any thread.
size_t FreeCoresNow();

// Threads a team may add to its calling thread, held while this lives: up to `wanted`,
// out of the free cores (FreeCoresNow) less the threads other holders of the process
// hold, so that all teams together never outnumber the free cores. Wanting none reads
// nothing.
class SpareThreads {
 public:
  explicit SpareThreads(size_t wanted);
  ~SpareThreads();
  SpareThreads(const SpareThreads&) = delete;
  SpareThreads& operator=(const SpareThreads&) = delete;
  size_t Count() const { return count_; }
  // Held now, process-wide.
  static size_t Held();

 private:
  size_t count_ = 0;
};

}  // namespace zentrix
