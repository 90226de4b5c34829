// The interruption check of a synchronous run: called between shots and
// instructions on the thread that installed it (never on shot workers), and
// what it throws ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "backend/result.hpp"
#include "backend/shot_runner.hpp"
#include "backend/shot_storage.hpp"
#include "backend_test_support.hpp"
#include "foundation/run_interruption.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;

// Atomics because the check may be reached from other threads; throwAtCheck of -1 never matches,
// since counts start at 1.
std::atomic<int> checks{0};
std::atomic<int> checksElsewhere{0};
std::atomic<int> throwAtCheck{-1};
std::thread::id installingThread;

void CountingCheck() {
  if (std::this_thread::get_id() != installingThread) ++checksElsewhere;
  // Counts each call and throws once the count reaches throwAtCheck, so throwAt 3 lets two checks
  // pass and the third ends the run.
  if (++checks == throwAtCheck.load()) throw std::runtime_error("stop requested");
}

// Measurements in the middle of the circuit make every shot run its instructions, giving checks
// between instructions as well as between shots.
std::unique_ptr<QuantumCircuit> MidCircuitMeasurements(uint64_t shots) {
  auto circuit = MakeTestCircuit(2, 2);
  circuit->h(0);
  circuit->measure(0, 0);
  circuit->x(1);
  circuit->measure(1, 1);
  PrepareForRun(*circuit, shots);
  return circuit;
}

void ResetCounters(int throwAt) {
  checks = 0;
  checksElsewhere = 0;
  throwAtCheck = throwAt;
  // The test's thread is recorded as the one that installs the scope.
  installingThread = std::this_thread::get_id();
}

TEST(RunInterruption, TheCheckBelongsToTheInstallingThreadAndItsScope) {
  ResetCounters(-1);
  {
    const RunInterruptionScope scope(&CountingCheck);
    CheckRunInterruption();
    std::thread other([] { CheckRunInterruption(); });
    other.join();
  }
  CheckRunInterruption();
  // Only the call on the installing thread inside the scope counts; the other thread's call and
  // the call after the scope ends run no check.
  EXPECT_EQ(checks.load(), 1);
}

TEST(RunInterruption, AThrowingCheckEndsTheRunBetweenInstructions) {
  constexpr uint64_t kShots = 20;
  for (int throwAt : {1, 3, 12}) {
    SCOPED_TRACE(throwAt);
    ResetCounters(throwAt);
    auto [holder, engine] = MakeRecordingHolder(2, 2, false, testing::BackendRunSettings(false));
    auto circuit = MidCircuitMeasurements(kShots);
    Result result;
    ShotStorage storage(result, nullptr);
    const RunInterruptionScope scope(&CountingCheck);
    EXPECT_THROW(RunShots(*holder, *circuit, kShots, storage), std::runtime_error);
    // The count stops exactly at throwAt, so no check runs after the throwing one, and fewer than
    // all 20 shots are stored.
    EXPECT_EQ(checks.load(), throwAt);
    EXPECT_LT(result.get_memory().size(), kShots);
  }
}

TEST(RunInterruption, ShotWorkersNeverCallTheCheck) {
  constexpr uint64_t kShots = 400;
  ResetCounters(-1);
  RunSettings settings = testing::BackendRunSettings(false);
  settings.parallel_shots = true;
  settings.worker_threads = 4;
  auto [holder, engine] = MakeRecordingHolder(3, 3, false, settings);
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  for (int q = 0; q < 3; ++q) circuit->measure(q, q);
  PrepareForRun(*circuit, kShots);
  Result result;
  ShotStorage storage(result, nullptr);
  const RunInterruptionScope scope(&CountingCheck);
  // Every worker gets its own plain recording engine.
  RunShots(*holder, *circuit, kShots, storage,
           [](EngineKind, size_t qubits, size_t clbits, double, const RunSettings&) {
             return std::unique_ptr<EngineClass>(std::make_unique<testing::RecordingEngine>(qubits, clbits));
           });
  EXPECT_EQ(result.get_memory().size(), kShots);
  EXPECT_GT(checks.load(), 0);
  // All 400 shots are stored, the check ran on the installing thread, and no worker thread ever
  // called it.
  EXPECT_EQ(checksElsewhere.load(), 0);
}

}  // namespace
}  // namespace zentrix
