/*
 * Estimates how many of the allowed cores are free by sampling per-core tick counters from
 * /proc/stat twice, crediting back the ticks this process spent itself. It then hands out spare
 * worker threads against that estimate. FreeCoresNow caches its answer behind a mutex and takes a
 * fresh 50 ms baseline on first use or after a long gap. SpareThreads reserves from one
 * process-wide atomic count, so each new holder takes only what the free cores, less one and less
 * what others hold, leave; its destructor gives that share back.
 */
#include "engine/free_cores.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace zentrix {

namespace {

std::string ReadProcText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<size_t> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<size_t> cores;
  // If the affinity query fails the list stays empty, ParseCoreTicks counts no cores, and
  // FreeCoresBetween answers 1.
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return cores;
  for (size_t c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  }
  return cores;
}

CoreTicks ReadCoreTicks() {
  CoreTicks ticks = ParseCoreTicks(ReadProcText("/proc/stat"), AllowedCores());
  // The process's own ticks are kept so that cores busy with this process's work still count as
  // free.
  ticks.own = ParseOwnTicks(ReadProcText("/proc/self/stat"));
  return ticks;
}

std::atomic<size_t>& SpareThreadsHeld() {
  static std::atomic<size_t> held{0};
  return held;
}

}  // namespace

CoreTicks ParseCoreTicks(const std::string& procStat, const std::vector<size_t>& allowedCores) {
  CoreTicks ticks;
  std::istringstream lines(procStat);
  std::string line;
  while (std::getline(lines, line)) {
    // Per-core lines only: "cpu" followed by the core's number.
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    size_t core = 0;
    if (!(fields >> core) || std::find(allowedCores.begin(), allowedCores.end(), core) == allowedCores.end()) continue;
    uint64_t value = 0;
    uint64_t total = 0;
    uint64_t idle = 0;
    // user nice system idle iowait irq softirq steal; guest time is already in user.
    for (int k = 0; k < 8 && fields >> value; ++k) {
      total += value;
      if (k == 3 || k == 4) idle += value;
    }
    ticks.total += total;
    ticks.idle += idle;
    ++ticks.cores;
  }
  return ticks;
}

uint64_t ParseOwnTicks(const std::string& processStat) {
  const size_t close = processStat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(processStat.substr(close + 1));
  std::string field;
  uint64_t utime = 0;
  uint64_t stime = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int k = 3; k <= 13; ++k) {
    if (!(fields >> field)) return 0;
  }
  if (!(fields >> utime >> stime)) return 0;
  return utime + stime;
}

size_t FreeCoresBetween(const CoreTicks& earlier, const CoreTicks& later) {
  const size_t cores = std::min(earlier.cores, later.cores);
  // No cores read, or no ticks passed between the samples, gives the floor of 1.
  if (cores == 0 || later.total <= earlier.total) return 1;
  const double perCore = static_cast<double>(later.total - earlier.total) / static_cast<double>(cores);
  const double idle = later.idle > earlier.idle ? static_cast<double>(later.idle - earlier.idle) : 0.0;
  const double own = later.own > earlier.own ? static_cast<double>(later.own - earlier.own) : 0.0;
  // A core idle three quarters of the window counts: the kernel's ticks of 10 ms leave a
  // free core's count a tick or two short over a short window.
  const auto free = static_cast<size_t>((idle + own) / perCore + 0.25);
  return std::clamp<size_t>(free, 1, cores);
}

size_t FreeCoresNow() {
  using Clock = std::chrono::steady_clock;
  static std::mutex mutex;
  static CoreTicks previous;
  static Clock::time_point previousAt;
  static size_t answer = 1;
  static bool read = false;
  const std::lock_guard<std::mutex> lock(mutex);
  Clock::time_point now = Clock::now();
  // Within 200 ms of the last sample the cached answer is returned without reading /proc.
  if (read && now - previousAt < std::chrono::milliseconds(200)) return answer;
  // Between 200 ms and 2 s the stored sample serves as the baseline, so no sleep is needed.
  if (!read || now - previousAt > std::chrono::seconds(2)) {
    // The kernel counts in ticks of 10 ms: 50 ms gives each core five.
    previous = ReadCoreTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    now = Clock::now();
  }
  const CoreTicks current = ReadCoreTicks();
  answer = FreeCoresBetween(previous, current);
  previous = current;
  previousAt = now;
  read = true;
  return answer;
}

SpareThreads::SpareThreads(size_t wanted) {
  if (wanted == 0) return;
  const size_t free = FreeCoresNow();
  std::atomic<size_t>& held = SpareThreadsHeld();
  size_t now = held.load();
  size_t take = 0;
  // For example, 6 free and 2 held leave 3 to take. A failed compare_exchange_weak reloads now, so
  // spare is recomputed against the new total.
  do {
    const size_t spare = free > 1 + now ? free - 1 - now : 0;
    take = std::min(wanted, spare);
  } while (take > 0 && !held.compare_exchange_weak(now, now + take));
  count_ = take;
}

SpareThreads::~SpareThreads() {
  // Only this holder's own take is returned, which may be less than it wanted.
  if (count_ > 0) SpareThreadsHeld().fetch_sub(count_);
}

size_t SpareThreads::Held() { return SpareThreadsHeld().load(); }

}  // namespace zentrix
