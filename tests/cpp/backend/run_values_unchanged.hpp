#pragma once
// Runs work from snapshots: the run values of the process-wide settings stay
// as they were before a run.
#include <gtest/gtest.h>

#include "foundation/run_settings.hpp"

namespace zentrix::testing {

inline void ExpectProcessRunValuesUnchanged(const RunSettings& before) {
  const RunSettings after = ProcessRunSettings().Snapshot();
  EXPECT_EQ(after.sync, before.sync);
  EXPECT_EQ(after.quiet, before.quiet);
  EXPECT_EQ(after.defaults, before.defaults);
  EXPECT_EQ(after.generate_amplitude, before.generate_amplitude);
  EXPECT_EQ(after.transfer_to_cpu, before.transfer_to_cpu);
  EXPECT_EQ(after.performance, before.performance);
  EXPECT_EQ(after.threshold, before.threshold);
  EXPECT_EQ(after.worker_threads, before.worker_threads);
  EXPECT_EQ(after.parallel_shots, before.parallel_shots);
  EXPECT_EQ(after.guide, before.guide);
  EXPECT_EQ(after.guide_enabled, before.guide_enabled);
}

}  // namespace zentrix::testing
