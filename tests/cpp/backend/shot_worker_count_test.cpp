// How many shot workers a run gets, and which shots each one runs.
#include <gtest/gtest.h>

#include <limits>

#include "backend/shot_worker_count.hpp"

namespace zentrix {
namespace {

// A memory budget this large means memory never binds, so the other limits decide.
constexpr uint64_t kAmple = std::numeric_limits<uint64_t>::max();

TEST(ShotWorkerCount, SmallestOfCoresMemorySettingAndHundreds) {
  struct Case {
    const char* name;
    ShotWorkerBudget budget;
    uint64_t expected;
  };
  // Going by the case names, the fields are cores, memory, size per state, setting and shots. For
  // example, 3000 * 5 + 2999 bytes at 1000 per state, with three states per worker, gives 17999 /
  // 3000 = 5 workers. Shots 101 and 1001 give 1 and 10, one worker per hundred shots after the
  // first.
  const Case cases[] = {
      {"one hundred after the first shot", {16, kAmple, 1000, 8, 101}, 1},
      {"hundreds bound", {32, kAmple, 1000, 24, 1001}, 10},
      {"cores less two", {8, kAmple, 1000, 24, 100000}, 6},
      {"three cores stay", {3, kAmple, 1000, 24, 100000}, 3},
      {"unknown core count is one", {0, kAmple, 1000, 24, 100000}, 1},
      {"setting capped at 24", {64, kAmple, 1000, 100, 100000}, 24},
      {"three states per worker", {64, 3000 * 5 + 2999, 1000, 24, 100000}, 5},
      {"no memory gives one", {64, 0, 1000, 24, 100000}, 1},
      {"an empty engine puts no memory bound", {64, 0, 0, 24, 100000}, 24},
      {"setting of one", {64, kAmple, 1000, 1, 100000}, 1},
  };
  for (const Case& c : cases) {
    // Failures are labelled with the case name, so a broken bound is identified directly.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShotWorkerCount(c.budget), c.expected);
  }
}

// Ranges start at shot 1 and run on without gaps. For 1050 shots, shots 1 to 1049 are split four
// ways: 1049 = 4 * 262 + 1, so the first range takes the one extra shot. A single shot leaves no
// ranges.
TEST(ShotWorkerCount, RangesFollowEachOtherFromShotOne) {
  struct Case {
    uint64_t shots;
    uint64_t workers;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // first, count
  };
  const Case cases[] = {
      {1050, 4, {{1, 263}, {264, 262}, {526, 262}, {788, 262}}},
      {101, 1, {{1, 100}}},
      {7, 3, {{1, 2}, {3, 2}, {5, 2}}},
      {1, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shots);
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    // The ranges are turned into (first, count) pairs so the whole list can be compared in one
    // step.
    for (const ShotRange& range : SplitShots(c.shots, c.workers)) ranges.emplace_back(range.first, range.count);
    EXPECT_EQ(ranges, c.ranges);
  }
  // 1001 shots leave 1000 after the first, which ten workers split exactly, with range k starting
  // at 100 * k + 1.
  const auto tens = SplitShots(1001, 10);
  ASSERT_EQ(tens.size(), 10u);
  for (uint64_t k = 0; k < 10; ++k) {
    EXPECT_EQ(tens[k].first, 100 * k + 1);
    EXPECT_EQ(tens[k].count, 100u);
  }
}

}  // namespace
}  // namespace zentrix
