/*
 * Tests the settings layer. The pieces covered are the three-row BackendCatalogue and its
 * exact-name lookup, the PerformanceMode name table, the thread counts derived from a hardware
 * thread count, and the defaults built by RunSettings::LoadTimeDefaults. Other tests read the
 * process-wide settings in a fresh process and check RunSettingsStore, whose Snapshot adds the
 * current DoublePrecisionEnabled flag and whose Update must not tear snapshots taken concurrently.
 * The last test pins the messages and standard base classes of NotImplemented and RunTimeError.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/backend_catalogue.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/performance_mode.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/thread_counts.hpp"

namespace zentrix {
namespace {

TEST(BackendCatalogue, RowsInOrder) {
  ASSERT_EQ(BackendCatalogue.size(), 3u);
  EXPECT_EQ(BackendCatalogue[0].name, "cedar_zentrix");
  EXPECT_EQ(BackendCatalogue[0].description, "Zentrix Simulator Cedar");
  EXPECT_EQ(BackendCatalogue[1].name, "birch_zentrix");
  EXPECT_EQ(BackendCatalogue[1].description, "Zentrix Simulator Birch");
  EXPECT_EQ(BackendCatalogue[2].name, "maple_zentrix");
  EXPECT_EQ(BackendCatalogue[2].description, "Zentrix Simulator Maple");
  EXPECT_EQ(FindBackendInfo("maple_zentrix"), &BackendCatalogue[2]);
  // The lookup is case-sensitive, so a capital C finds nothing.
  EXPECT_EQ(FindBackendInfo("Cedar_zentrix"), nullptr);
}

TEST(PerformanceMode, NamesAndLookup) {
  EXPECT_EQ(PerformanceModeName(PerformanceMode::FIXED_256), "FIXED_256");
  EXPECT_EQ(PerformanceModeName(PerformanceMode::CUSTOM), "CUSTOM");
  EXPECT_EQ(PerformanceModeName(PerformanceMode::HIGHESTEFFICIENCY), "HIGHESTEFFICIENCY");
  // The names table is indexed by the enum's numeric value, so name i must map back to enum value
  // i.
  for (size_t i = 0; i < PerformanceModeNames.size(); ++i)
    EXPECT_EQ(PerformanceModeFromName(PerformanceModeNames[i]), static_cast<PerformanceMode>(i));
  EXPECT_EQ(PerformanceModeFromName("FIXED_512"), PerformanceMode::FIXED_512);
  EXPECT_EQ(PerformanceModeFromName("fixed_512"), std::nullopt);  // callers upper-case first
  EXPECT_EQ(PerformanceModeFromName("FIXED_4096"), std::nullopt);
}

struct ThreadCase {
  int64_t hw;
  uint64_t load_a, load_b, load_run, provider_a;
};

TEST(ThreadCounts, FromHardwareThreads) {
  // The columns are hw, omp_threads, hardware_threads, worker_threads and ProviderOmpThreads.
  // hardware_threads and worker_threads equal hw with a floor of 1. For 16 hardware threads both
  // OpenMP counts are 14, and for 4 they are 2 and 3.
  const ThreadCase cases[] = {
      {0, 1, 1, 1, 1},  {1, 1, 1, 1, 1},  {2, 1, 2, 2, 1},     {4, 2, 4, 4, 3},
      {8, 6, 8, 8, 7},  {9, 7, 9, 9, 7},  {16, 14, 16, 16, 14},
  };
  for (const ThreadCase& c : cases) {
    ThreadCounts counts = LoadTimeThreadCounts(c.hw);
    EXPECT_EQ(counts.omp_threads, c.load_a) << c.hw;
    EXPECT_EQ(counts.hardware_threads, c.load_b) << c.hw;
    EXPECT_EQ(counts.worker_threads, c.load_run) << c.hw;
    EXPECT_EQ(ProviderOmpThreads(c.hw), c.provider_a) << c.hw;
  }
}

TEST(RunSettings, LoadTimeDefaults) {
  // With 16 hardware threads, the thread fields below match the hw 16 row above: 14, 16 and 16.
  RunSettings s = RunSettings::LoadTimeDefaults(16);
  EXPECT_EQ(s.backend_name, "cedar_zentrix");
  EXPECT_EQ(s.backend_description, "Zentrix Simulator Cedar");
  EXPECT_EQ(s.gpu_device, -1);
  EXPECT_TRUE(s.gpu_device_name.empty());
  EXPECT_TRUE(s.gpu_compute_capability.empty());
  EXPECT_EQ(s.gpu_memory_mb, 0);
  EXPECT_TRUE(s.transfer_to_cpu);
  EXPECT_TRUE(s.defaults);
  EXPECT_TRUE(s.quiet);
  EXPECT_TRUE(s.sync);
  EXPECT_FALSE(s.generate_amplitude);
  EXPECT_TRUE(s.parallel_shots);
  EXPECT_FALSE(s.guide_enabled);
  EXPECT_TRUE(s.guide.empty());
  EXPECT_EQ(s.omp_threads, 14u);
  EXPECT_EQ(s.hardware_threads, 16u);
  EXPECT_EQ(s.worker_threads, 16u);
  EXPECT_EQ(s.performance, PerformanceMode::AUTOMATIC);
  EXPECT_EQ(s.threshold, 64);
  EXPECT_EQ(s.qubit_count, 32);
  EXPECT_EQ(s.machine.toolkit, "none;");
  EXPECT_TRUE(s.machine.host_name.empty());
}

// Read in a fresh process (the threadsafe style runs this test alone in a new run of the
// program), so that what earlier tests of the program left does not count.
TEST(RunSettings, ProcessInstanceStartsSinglePrecisionOnCedar) {
  // The current style is saved so the global flag can be restored and later death tests keep their
  // own style.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, which is 0 only when the backend is cedar_zentrix and
  // double precision is off in both the global flag and the snapshot.
  EXPECT_EXIT(
      {
        const RunSettings s = ProcessRunSettings().Snapshot();
        const bool fresh = s.backend_name == "cedar_zentrix" && !DoublePrecisionEnabled.load() && !s.double_precision;
        std::exit(fresh ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(RunSettings, SnapshotCarriesPrecision) {
  RunSettingsStore store(RunSettings::LoadTimeDefaults(4));
  // The flag is set after the store is built, so Snapshot reads it when called. It is reset to
  // false so that later tests start with it off.
  DoublePrecisionEnabled = true;
  EXPECT_TRUE(store.Snapshot().double_precision);
  DoublePrecisionEnabled = false;
  EXPECT_FALSE(store.Snapshot().double_precision);
}

// Snapshots taken while another thread rewrites the settings are always whole:
// every field of one snapshot comes from the same write.
TEST(RunSettings, SnapshotsAreConsistentUnderConcurrentWrites) {
  RunSettingsStore store(RunSettings::LoadTimeDefaults(8));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      // Each write stamps i into three fields, so a snapshot is whole exactly when all three
      // agree.
      store.Update([i](RunSettings& s) {
        s.backend_name = "backend_" + std::to_string(i);
        // The guide length follows i % 7 and includes zero, so a torn copy of the vector would
        // show up as a wrong size or a wrong element.
        s.guide.assign(static_cast<size_t>(i % 7), std::to_string(i));
        s.threshold = i;
      });
    }
    stop = true;
  });
  int checked = 0;
  // The loop keeps reading until the writer finishes, and reads at least once even if the writer
  // finishes first.
  while (!stop || checked == 0) {
    RunSettings s = store.Snapshot();
    // 64 is the LoadTimeDefaults threshold and means no write has been seen yet; a snapshot of
    // write 64 itself is skipped too.
    if (s.threshold != 64) {
      const std::string mark = std::to_string(s.threshold);
      ASSERT_EQ(s.backend_name, "backend_" + mark);
      ASSERT_EQ(s.guide.size(), static_cast<size_t>(s.threshold % 7));
      for (const std::string& g : s.guide) ASSERT_EQ(g, mark);
    }
    ++checked;
  }
  writer.join();
}

TEST(Exceptions, MessagesAndBases) {
  EXPECT_STREQ(NotImplemented("submit").what(), "Function 'submit' is not implemented.");
  EXPECT_STREQ(NotImplemented("from_dict").what(), "Function 'from_dict' is not implemented.");
  EXPECT_STREQ(RunTimeError("").what(), "");
  EXPECT_STREQ(RunTimeError("Error writing to file.").what(), "Error writing to file.");
  // RunTimeError derives from std::runtime_error and NotImplemented from std::logic_error, so
  // callers can catch them through the standard bases.
  EXPECT_THROW(throw RunTimeError("x"), std::runtime_error);
  EXPECT_THROW(throw NotImplemented("x"), std::logic_error);
}

}  // namespace
}  // namespace zentrix
