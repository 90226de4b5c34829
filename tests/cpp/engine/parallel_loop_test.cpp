#include "engine/cpu/parallel_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace zentrix {
namespace {

TEST(ParallelFor, VisitsEveryItemOnceSeriallyOrInATeam) {
  for (size_t work : {size_t{1}, kParallelWorkThreshold}) {
    std::vector<std::atomic<int>> visits(37);
    ParallelFor(visits.size(), work, [&](size_t i) { ++visits[i]; });
    for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
  }
}

TEST(ParallelFor, FailureInsideTheTeamReachesTheCaller) {
  // An exception escaping a parallel region would end the process.
  std::atomic<int> finished = 0;
  EXPECT_THROW(ParallelFor(16, kParallelWorkThreshold,
                           [&](size_t i) {
                             if (i == 5) throw std::bad_alloc();
                             ++finished;
                           }),
               std::bad_alloc);
  EXPECT_EQ(finished.load(), 15);
}

}  // namespace
}  // namespace zentrix
