/*
 * Reads the physical memory size, and the room left under the process's soft address-space and
 * data limits, afresh on every call. The room reads the process's current sizes from
 * /proc/self/statm only when a limit is set, and the smaller room under the two limits wins.
 */
#include "foundation/physical_memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zentrix {

namespace {

// The process's mapped and data pages now, in bytes (/proc/self/statm).
struct HeldBytes {
  uint64_t mapped = 0;
  uint64_t data = 0;
};

HeldBytes ReadHeldBytes() {
  HeldBytes held;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  // With no file both sizes stay 0, so the room is the whole limit.
  if (statm == nullptr) return held;
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
  if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &library, &data) == 6) {
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // statm counts pages; its first field is the total size and its sixth is the data size.
    held = {size * page, data * page};
  }
  std::fclose(statm);
  return held;
}

// What is left under a soft limit of the process once `held` bytes are taken.
uint64_t RoomUnder(int resource, uint64_t held) {
  rlimit limit{};
  // A failed query counts as no limit.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  const auto bound = static_cast<uint64_t>(limit.rlim_cur);
  // Holding more than the limit gives 0 instead of wrapping: 5 GiB held under a 4 GiB limit leaves
  // 0.
  return bound > held ? bound - held : 0;
}

}  // namespace

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

uint64_t MemoryLimitRoomBytes() {
  rlimit as{}, data{};
  const bool unlimited = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur == RLIM_INFINITY &&
                         getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur == RLIM_INFINITY;
  if (unlimited) return UINT64_MAX;  // spares reading the process's pages
  const HeldBytes held = ReadHeldBytes();
  // The address-space limit is weighed against the total mapped size, and the data limit against
  // the data size.
  return std::min(RoomUnder(RLIMIT_AS, held.mapped), RoomUnder(RLIMIT_DATA, held.data));
}

}  // namespace zentrix
