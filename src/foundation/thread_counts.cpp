#include "foundation/thread_counts.hpp"

#include <algorithm>
#include <thread>

namespace zentrix {

namespace {
uint64_t AtLeastOne(int64_t count) { return static_cast<uint64_t>(std::max<int64_t>(1, count)); }
}  // namespace

ThreadCounts LoadTimeThreadCounts(int64_t hw) {
  return ThreadCounts{AtLeastOne(hw - 2), AtLeastOne(hw), AtLeastOne(hw)};
}

uint64_t ProviderOmpThreads(int64_t hw) { return AtLeastOne(hw > 8 ? hw - 2 : hw - 1); }

int64_t HardwareThreadCount() { return static_cast<int64_t>(std::thread::hardware_concurrency()); }

}  // namespace zentrix
