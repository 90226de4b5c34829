#include "engine/parallel_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace zentrix {
namespace {

TEST(ParallelFor, VisitsEveryItemOnceSeriallyOrInATeam) {
  for (size_t work : {size_t{1}, kSpareThreadsWorkThreshold, kParallelWorkThreshold}) {
    std::vector<std::atomic<int>> visits(37);
    ParallelFor(visits.size(), work, [&](size_t i) { ++visits[i]; });
    for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
  }
}

TEST(ParallelFor, FailureInsideTheTeamReachesTheCaller) {
  // An exception escaping a parallel region would end the process.
  for (size_t work : {kSpareThreadsWorkThreshold, kParallelWorkThreshold}) {
    std::atomic<int> finished = 0;
    EXPECT_THROW(ParallelFor(16, work,
                             [&](size_t i) {
                               if (i == 5) throw std::bad_alloc();
                               ++finished;
                             }),
                 std::bad_alloc);
    // A team runs every other item; on the calling thread alone (a busy machine
    // leaves no spare threads, or one OpenMP thread) the loop stops at the failure.
    EXPECT_TRUE(finished.load() == 15 || finished.load() == 5) << finished.load();
  }
}

TEST(ParallelFor, LoopOnSpareThreadsGivesThemBack) {
  const size_t before = SpareThreads::Held();
  size_t heldInside = 0;
  ParallelFor(4, kSpareThreadsWorkThreshold, [&](size_t i) {
    if (i == 0) heldInside = SpareThreads::Held();
  });
  // Held beyond the caller's thread: never more than the free cores leave.
  EXPECT_LE(heldInside, before + std::max<size_t>(FreeCoresNow(), 1) - 1);
  EXPECT_EQ(SpareThreads::Held(), before);
}

}  // namespace
}  // namespace zentrix
