// The two steps of a run: which engine record it works on, and what the result
// holds after the shots succeed or fail.
#include <gtest/gtest.h>

#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;

TEST(RunExecution, RestoredCircuitKeepsItsRecordWithTheNewSnapshot) {
  auto circuit = MakeTestCircuit(2, 2);
  auto [restored, engine] = MakeRecordingHolder(2, 2);
  circuit->restored_engine = restored;
  circuit->AttachEngine(restored);
  RunSettings snapshot = testing::BackendRunSettings();
  snapshot.worker_threads = 7;

  circuit->restored_state = true;
  // With restored_state set, the run reuses the restored record, holds its use lock and takes the
  // snapshot's settings, here seven worker threads.
  RunEngine reused = EngineRecordForRun(*circuit, snapshot);
  EXPECT_EQ(reused.record, restored);
  EXPECT_TRUE(reused.hold.owns_lock());
  EXPECT_EQ(reused.record->Settings().worker_threads, 7u);
  // Releases the use lock the reused run holds before the next call asks for a record.
  reused.hold.unlock();

  circuit->restored_state = false;
  RunEngine fresh = EngineRecordForRun(*circuit, snapshot);
  // Without restored_state, the run gets a record other than the restored one.
  EXPECT_NE(fresh.record, restored);
}

TEST(RunExecution, ResultFinishesOnlyWhenTheShotsSucceed) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    auto circuit = MakeTestCircuit(2, 2);
    circuit->h(0);
    circuit->measure(0, 0);
    PrepareForRun(*circuit, 4);
    auto [holder, engine] = MakeRecordingHolder(2, 2);
    engine->fail_measure = fail;
    // The peak memory reported is the largest of this sequence, 11.
    engine->memory_sequence = {0, 11};
    Result result;
    result.SetCircuit(circuit.get());
    RunEngine run{holder, holder->LockForUse()};
    if (fail) {
      // A failed measurement throws RunTimeError, releases the use lock, leaves the result
      // unfinished and drops the engine from both result and circuit.
      EXPECT_THROW(RunShotsIntoResult(run, *circuit, 4, result, nullptr), RunTimeError);
      EXPECT_FALSE(run.hold.owns_lock());
      EXPECT_FALSE(result.Success());
      EXPECT_EQ(result.CoreEngineRecord(), nullptr);
      EXPECT_EQ(circuit->LockAttachedEngine(), nullptr);
    } else {
      // On success the lock is also released, all four shots are stored, and result and circuit
      // both keep the holder.
      RunShotsIntoResult(run, *circuit, 4, result, nullptr);
      EXPECT_FALSE(run.hold.owns_lock());
      EXPECT_TRUE(result.Success());
      EXPECT_EQ(result.get_memory().size(), 4u);
      EXPECT_EQ(result.get_peakmemorysize(), 11u);
      EXPECT_EQ(result.CoreEngineRecord(), holder);
      EXPECT_EQ(circuit->LockAttachedEngine(), holder);
      EXPECT_NE(result.Text().find("start_time = 20"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zentrix
