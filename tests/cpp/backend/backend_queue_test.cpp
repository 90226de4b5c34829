// The backend's job queue and synchronous path on the real CPU engine: thread
// counts, layout checks, failures in the worker, usage records, release.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"
#include "run_values_unchanged.hpp"
#include "telemetry/telemetry.hpp"

namespace zentrix {
namespace {

// Restores the process-wide settings a test changes.
class SettingsGuard {
 public:
  // Snapshots both the run settings and the global precision flag at construction, before the test
  // changes either.
  SettingsGuard() : saved_(ProcessRunSettings().Snapshot()), precision_(DoublePrecisionEnabled) {}
  ~SettingsGuard() {
    // Restoring in the destructor puts both values back even when an ASSERT ends the test early.
    ProcessRunSettings().Update([&](RunSettings& s) { s = saved_; });
    DoublePrecisionEnabled = precision_;
  }

 private:
  RunSettings saved_;
  bool precision_;
};

void WaitFinal(const JobV1& job) {
  // Polls every 2 ms for at most 60 seconds. On timeout it returns silently, and the caller's
  // status check then fails.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!job.InFinalState() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// X on qubit 1 with both qubits measured, so every shot reads "10": classical bit 1 is set and is
// written first.
std::unique_ptr<QuantumCircuit> FlippedCircuit() {
  auto circuit = MakeCircuitFromCounts(2, 2, "flip", 0.0);
  circuit->x(1);
  circuit->measure(0, 0);
  circuit->measure(1, 1);
  return circuit;
}

RunRequest Async(uint64_t shots) {
  RunRequest options;
  options.shots = shots;
  // With sync false, SubmitRun can return before the run ends, so callers wait with WaitFinal.
  options.sync = false;
  return options;
}

TEST(BackendQueue, WorkerThreadCounts) {
  struct Case {
    int64_t max_threads, hw;
    uint64_t threads;
    bool parallel;
  };
  // The cases show the rule. Workers stay two below the hardware count (16 gives 14, 8 gives 6),
  // and a further cap brings 40 on 64 down to 24. A non-positive max_threads sets no limit, the
  // floor is 1, and parallel_shots holds exactly when more than one worker results.
  for (const Case& c : {Case{1, 16, 1, false}, Case{100, 16, 14, true}, Case{40, 64, 24, true},
                        Case{10, 8, 6, true}, Case{-3, 8, 6, true}, Case{10, 2, 1, false}, Case{10, 1, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.max_threads) + " on " + std::to_string(c.hw));
    const RunThreads threads = RunThreadsFor(c.max_threads, c.hw);
    EXPECT_EQ(threads.worker_threads, c.threads);
    EXPECT_EQ(threads.parallel_shots, c.parallel);
  }
}

TEST(BackendQueue, ARunTakesItsValuesFromTheRequestAndWritesNeitherCircuitNorProcessSettings) {
  SettingsGuard guard;
  struct Case {
    PerformanceMode mode;
    int64_t threshold;
    uint64_t cap;
  };
  // Two qubits: the automatic modes give exact caps far below the custom ones used here.
  for (const Case& c : {Case{PerformanceMode::CUSTOM, 0, kDefaultBondCap}, Case{PerformanceMode::CUSTOM, -5, kDefaultBondCap},
                        Case{PerformanceMode::CUSTOM, 300, 300}, Case{PerformanceMode::FIXED_256, 7, 256}}) {
    SCOPED_TRACE(std::string(PerformanceModeName(c.mode)) + " " + std::to_string(c.threshold));
    auto circuit = FlippedCircuit();
    // A run uses up the layout of the circuit it works on; this one's stays.
    circuit->final_layout = {1, 0};
    const uint64_t capBefore = circuit->max_bond_dimension;
    const RunSettings before = ProcessRunSettings().Snapshot();
    RunRequest request;
    request.shots = 5;
    request.performance = c.mode;
    request.threshold = c.threshold;
    request.quiet = true;
    request.defaults = false;
    request.global_phase = 0.5;
    request.guide = {"10"};  // the circuit's own outcome: one of no weight fails the run
    auto backend = BackendV2::Make();
    auto job = backend->SubmitRun(*circuit, request);
    // This request leaves sync at its default, and the job is expected to be finished as soon as
    // SubmitRun returns.
    ASSERT_EQ(job->Status(), DONE);

    const QuantumCircuit& ran = *job->submission.circuit;
    // The run works on its own copy of the circuit, reachable through the job's submission.
    EXPECT_NE(&ran, circuit.get());
    // Non-positive custom thresholds (0 and -5) give kDefaultBondCap, 300 gives 300, and FIXED_256
    // gives 256 whatever the threshold.
    EXPECT_EQ(ran.max_bond_dimension, c.cap);
    EXPECT_EQ(ran.shots, 5u);
    EXPECT_EQ(ran.global_phase, 0.5);
    const RunSettings& used = job->submission.settings;
    EXPECT_EQ(used.performance, c.mode);
    // The recorded threshold is the value CustomBondCap resolves from the request.
    EXPECT_EQ(used.threshold, static_cast<int64_t>(request.CustomBondCap()));
    EXPECT_FALSE(used.defaults);
    EXPECT_EQ(used.guide, request.guide);
    EXPECT_TRUE(used.guide_enabled);

    // The submitted circuit keeps its cap, zero phase, single shot and layout; only the copy took
    // the request's values.
    EXPECT_EQ(circuit->max_bond_dimension, capBefore);
    EXPECT_EQ(circuit->global_phase, 0.0);
    EXPECT_EQ(circuit->shots, 1u);
    EXPECT_EQ(circuit->final_layout, (std::vector<int64_t>{1, 0}));
    testing::ExpectProcessRunValuesUnchanged(before);
  }
}

TEST(BackendQueue, FinalLayoutMustBeAPermutationWithinTheQubits) {
  // {0} passes for three qubits, so a layout may be shorter than the qubit count. Repeats, indices
  // out of range, negatives and layouts longer than the qubit count are refused.
  EXPECT_NO_THROW(CheckFinalLayout({2, 0, 1}, 3));
  EXPECT_NO_THROW(CheckFinalLayout({0}, 3));
  for (const auto& layout : std::vector<std::vector<int64_t>>{{0, 0}, {1, 2}, {-1, 0}, {0, 1, 2, 3}}) {
    EXPECT_THROW(CheckFinalLayout(layout, 3), RunTimeError);
  }
}

TEST(BackendQueue, FailedEngineEndsTheJobInErrorAndTheWorkerGoesOn) {
  SettingsGuard guard;
  auto backend = BackendV2::Make();
  auto circuit = FlippedCircuit();
  // The GPU libraries cannot start, so the GPU engine cannot be made.
  host_leaf::SetGpuLibraryProblem("The GPU libraries could not be loaded.");
  // Each job is waited on before the settings change again, so the failing setup applies to the
  // first job only.
  ProcessRunSettings().Update([](RunSettings& s) { s.backend_name = "birch_zentrix"; });
  auto failed = backend->SubmitRun(*circuit, Async(3));
  WaitFinal(*failed);
  host_leaf::SetGpuLibraryProblem("");
  ProcessRunSettings().Update([](RunSettings& s) { s.backend_name = "cedar_zentrix"; });
  auto next = backend->SubmitRun(*circuit, Async(3));
  WaitFinal(*next);
  // The first job ends in ERROR with no engine record, yet the same backend then completes the
  // next job with "10" on all 3 shots.
  EXPECT_EQ(failed->Status(), ERROR);
  EXPECT_FALSE(failed->ResultRecord()->Success());
  EXPECT_EQ(failed->ResultRecord()->CoreEngineRecord(), nullptr);
  ASSERT_EQ(next->Status(), DONE);
  EXPECT_EQ(next->ResultRecord()->get_counts(), (std::map<std::string, uint64_t>{{"10", 3}}));
}

TEST(BackendQueue, JobsRecordUsageOnTheBackendTelemetry) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::string batches;
  // Called with each telemetry batch, possibly on another thread, hence the mutex and the notify.
  auto telemetry = std::make_shared<Telemetry>([&](const std::string& batch) {
    std::lock_guard<std::mutex> lock(mutex);
    batches += batch;
    arrived.notify_all();
  });
  auto backend = BackendV2::Make();
  backend->telemetry = telemetry;
  auto circuit = FlippedCircuit();
  auto job = backend->SubmitRun(*circuit, Async(2));
  WaitFinal(*job);
  std::unique_lock<std::mutex> lock(mutex);
  // Telemetry can arrive after the job is final, so the test waits up to 10 seconds for the first
  // batch instead of reading right away.
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !batches.empty(); }));
  EXPECT_NE(batches.find("circuit_information"), std::string::npos);
  EXPECT_NE(batches.find("measure"), std::string::npos);
}

TEST(BackendQueue, ReleasedBackendStillRunsItsQueuedJobs) {
  auto circuit = FlippedCircuit();
  std::vector<std::shared_ptr<JobV1>> jobs;
  {
    auto backend = BackendV2::Make();
    // The backend handle goes out of scope here while jobs are still queued.
    for (int k = 0; k < 5; ++k) jobs.push_back(backend->SubmitRun(*circuit, Async(1)));
  }
  // The jobs keep the backend (and its worker) alive; the last one may be
  // released on the worker thread itself.
  for (const auto& job : jobs) {
    WaitFinal(*job);
    EXPECT_EQ(job->Status(), DONE);
  }
  jobs.clear();
}

TEST(BackendQueue, StopCancelsQueuedJobs) {
  auto backend = BackendV2::Make();
  auto circuit = MakeCircuitFromCounts(10, 10, "slow", 0.0);
  // Thirty layers of rx and cx on ten qubits keep each run slow enough that later jobs are still
  // queued when the stop arrives.
  for (int layer = 0; layer < 30; ++layer) {
    for (int64_t q = 0; q < 10; ++q) circuit->rx(0.2 * (q + layer) + 0.1, q);
    for (int64_t q = layer % 2; q < 9; q += 2) circuit->cx(q, q + 1);
  }
  std::vector<std::shared_ptr<JobV1>> jobs;
  for (int k = 0; k < 6; ++k) jobs.push_back(backend->SubmitRun(*circuit, Async(1)));
  backend->StopAndCancelQueued();
  EXPECT_EQ(backend->QueuedJobCount(), 0u);
  // A job already running when the stop came may still finish, so DONE is allowed; the last one
  // submitted is expected to be cancelled while still waiting.
  for (const auto& job : jobs) EXPECT_TRUE(job->Status() == DONE || job->Status() == CANCELLED);
  EXPECT_EQ(jobs.back()->Status(), CANCELLED);
}

}  // namespace
}  // namespace zentrix
