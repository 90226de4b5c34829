// OpenQASM program runs through the C++ entry of the file form of run: the
// worker formula, shots on the calling thread and on QASM shot workers, the
// settings they leave behind and their failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/mid_circuit_run.hpp"
#include "backend/result.hpp"
#include "backend/shot_worker_count.hpp"
#include "backend_test_support.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "program_run_support.hpp"
#include "run_values_unchanged.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "telemetry/telemetry.hpp"

namespace zentrix {
namespace {

using testing::kFollowerProgram;
using testing::PrintCapture;
using testing::ProgramFolder;
using testing::ProgramRunOptions;

// Adds the counts of every bitstring; an empty map gives 0. The tests use it to check that exactly
// the requested shots came back.
uint64_t TotalShots(const std::map<std::string, uint64_t>& counts) {
  uint64_t total = 0;
  for (const auto& [bits, count] : counts) total += count;
  return total;
}

// In every case with a split, the ranges cover shots 1 to shots − 1, one shot fewer than asked:
// 250 shots over 3 workers give 83 each, 249 in all. With 100 shots or fewer, or with hw 3, no
// worker is used.
TEST(QasmShotWorkerCount, OnePerStartedHundredWithinTheThreadBounds) {
  struct Case {
    uint64_t shots;
    int64_t max_threads;
    int64_t hw;
    uint64_t workers;
    // Empty means only the worker count is checked for that case.
    std::vector<uint64_t> counts;  // shots per worker
  };
  const Case cases[] = {
      {100, 10, 16, 0, {}},
      {101, 10, 16, 1, {100}},
      {199, 10, 16, 2, {99, 99}},
      {250, 10, 16, 3, {83, 83, 83}},
      {250, 2, 16, 2, {125, 124}},
      {1000, 10, 5, 3, {333, 333, 333}},
      {1000, 10, 3, 0, {}},  // one thread left: no parallel shots
      {5000, 40, 64, 24, {}},
  };
  // next starts at shot 1 and moves past each range, so every range must begin where the previous
  // one ended, with no gap or overlap.
  for (const Case& c : cases) {
    const uint64_t workers = QasmShotWorkerCount(c.shots, c.max_threads, c.hw);
    EXPECT_EQ(workers, c.workers) << c.shots << " shots, max " << c.max_threads << ", hw " << c.hw;
    if (c.counts.empty()) continue;
    std::vector<uint64_t> counts;
    uint64_t next = 1;
    for (const ShotRange& range : SplitShots(c.shots, workers)) {
      EXPECT_EQ(range.first, next);
      next += range.count;
      counts.push_back(range.count);
    }
    EXPECT_EQ(counts, c.counts) << c.shots;
  }
}

TEST(ProgramRun, SequentialAndWorkerRunsGiveTheOutputRegistersDistribution) {
  ProgramFolder folder("program_run_distribution");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  // Fixing the hardware thread count keeps the worker count the same on any machine running the
  // test.
  hooks.hardware_threads = 8;
  // 60 shots is below the 101 the count test needs before it gives any worker; 400 shots can reach
  // the shot workers.
  for (const uint64_t shots : {60u, 400u}) {
    auto job = backend->RunFile(file, ProgramRunOptions(shots), hooks);
    ASSERT_EQ(job->Status(), DONE) << shots;
    const auto counts = job->ResultRecord()->get_counts();
    EXPECT_EQ(TotalShots(counts), shots);
    // q[1] is rotated by f·π with f equal to b, so it flips exactly when q[0] measured 1, and only
    // 00 or 11 can appear.
    for (const auto& [bits, count] : counts) EXPECT_TRUE(bits == "00" || bits == "11") << bits;
    // Binomial(shots, 1/2): within five standard deviations.
    const double ones = counts.count("11") ? static_cast<double>(counts.at("11")) : 0.0;
    // The standard deviation of the fraction is 0.5/√shots, so the allowed error is 0.125 for 400
    // shots and about 0.32 for 60.
    EXPECT_NEAR(ones / static_cast<double>(shots), 0.5, 5.0 * 0.5 / std::sqrt(static_cast<double>(shots)));
    // The result keeps the first execution's circuit and engine.
    EXPECT_NE(job->ResultRecord()->CoreEngineRecord(), nullptr);
    // Two qubits give a statevector of 2² = 4 amplitudes.
    EXPECT_EQ(job->ResultRecord()->get_statevector().size(), 4u);
  }
}

TEST(ProgramRun, WorksFromItsRequestAndLeavesTheProcessSettings) {
  ProgramFolder folder("program_run_settings");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;
  RunRequest options = ProgramRunOptions(250);
  options.quiet = false;
  options.defaults = false;
  options.threshold = 0;
  options.performance = PerformanceMode::CUSTOM;
  options.max_threads = 3;
  options.guide = {"00", "11"};
  // Taken before the run so that the final check can compare the process settings against it.
  const RunSettings before = ProcessRunSettings().Snapshot();
  PrintCapture capture;  // the calling thread's executions print their progress lines
  auto job = backend->RunFile(file, options, hooks);
  ASSERT_EQ(job->Status(), DONE);
  EXPECT_EQ(TotalShots(job->ResultRecord()->get_counts()), 250u);

  const RunSettings& used = job->submission.settings;
  EXPECT_TRUE(used.sync);
  EXPECT_FALSE(used.quiet);
  EXPECT_FALSE(used.defaults);
  // A requested threshold of 0 is recorded as 64.
  EXPECT_EQ(used.threshold, 64);
  EXPECT_EQ(used.performance, PerformanceMode::CUSTOM);
  // max_threads of 3 becomes three worker threads, with parallel shots switched on.
  EXPECT_EQ(used.worker_threads, 3u);
  EXPECT_TRUE(used.parallel_shots);
  EXPECT_EQ(used.guide, options.guide);
  EXPECT_TRUE(used.guide_enabled);
  EXPECT_EQ(backend->output_file, "");

  testing::ExpectProcessRunValuesUnchanged(before);
}

// The text of the RunTimeError that run throws, or "" when it returns.
template <class Run>
std::string RunFailure(Run run) {
  // Only RunTimeError is caught; other exceptions, such as the bad_alloc below, pass through to
  // the test.
  try {
    run();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "";
}

TEST(ProgramRun, AFailingWorkerFailsTheRunWithItsReason) {
  ProgramFolder folder("program_run_worker_failure");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;
  hooks.before_execution = [](uint64_t shot) {
    // Shot 150 lies in the second worker's range (100–198), so the failure comes from a worker
    // thread, not the calling thread.
    if (shot == 150) throw std::runtime_error("injected failure of shot 150");
  };
  // 199 shots: the first here, then two workers of 99 shots (1-99 and 100-198).
  EXPECT_EQ(RunFailure([&] { backend->RunFile(file, ProgramRunOptions(199), hooks); }),
            "Error executing the circuit: injected failure of shot 150");
}

// 6 and 5 shots are below the count at which any worker starts, so every injected failure here
// happens on the calling thread.
TEST(ProgramRun, FailuresOnTheCallingThread) {
  ProgramFolder folder("program_run_failures");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;
  hooks.before_execution = [](uint64_t shot) {
    if (shot == 3) throw std::runtime_error("injected failure of shot 3");
  };
  // A later shot that fails fails the run: no counts of the shots before it come back.
  EXPECT_EQ(RunFailure([&] { backend->RunFile(file, ProgramRunOptions(6), hooks); }),
            "Error executing the circuit: injected failure of shot 3");

  // Zero shots throws nothing: the job reports ERROR and holds no memory.
  auto none = backend->RunFile(file, ProgramRunOptions(0), hooks);
  EXPECT_EQ(none->Status(), ERROR);
  EXPECT_TRUE(none->ResultRecord()->get_memory().empty());

  // Throwing on every shot includes the very first execution.
  hooks.before_execution = [](uint64_t) { throw std::runtime_error("injected failure"); };
  EXPECT_EQ(RunFailure([&] { backend->RunFile(file, ProgramRunOptions(5), hooks); }),
            "Error executing the circuit: injected failure");
  // bad_alloc is not wrapped in RunTimeError and reaches the caller as it is.
  hooks.before_execution = [](uint64_t) { throw std::bad_alloc(); };
  EXPECT_THROW(backend->RunFile(file, ProgramRunOptions(5), hooks), std::bad_alloc);
  try {
    // The expected message ends with a newline.
    backend->RunFile("", ProgramRunOptions(5), hooks);
    FAIL() << "an empty file name ran";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Invalid file name passed for qasm_file.\n");
  }
}

TEST(ProgramRun, AnInterruptEndsTheCallWithTheDataFileClosed) {
  ProgramFolder folder("program_run_interrupt");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  // Both paths are tested: 500 shots on one thread, then 5000 shots with up to four threads.
  for (const bool workers : {false, true}) {
    const std::string data = folder.Path(workers ? "workers.txt" : "sequential.txt");
    FileRunHooks hooks;
    hooks.hardware_threads = 8;
    // Slow shots, so that the calling thread asks the check while shots remain.
    hooks.before_execution = [](uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    // The interrupt check always says yes, so the run stops at the first point where it is asked.
    hooks.reader_interrupt = [] { return true; };
    RunRequest options = ProgramRunOptions(workers ? 5000 : 500);
    options.max_threads = workers ? 4 : 1;
    // Setting file makes the run write each shot's register as one line of this data file.
    options.file = data;
    EXPECT_THROW(backend->RunFile(file, options, hooks), QASMInterrupt) << workers;
    // Whole lines only, and fewer than the shots asked for.
    std::ifstream lines(data);
    size_t count = 0;
    // Every line must be a complete 00 or 11, so the interrupt left no partly written line.
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(line == "00" || line == "11") << line;
    EXPECT_GE(count, 1u);
    EXPECT_LT(count, options.shots);
  }
  // After both interrupted runs, the same backend still completes a plain run.
  EXPECT_EQ(backend->RunFile(file, ProgramRunOptions(3))->Status(), DONE);
}

TEST(ProgramRun, RecordsItsFirstExecutionAsIncremental) {
  ProgramFolder folder("program_run_usage");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  std::mutex mutex;
  std::condition_variable arrived;
  std::string batches;
  auto backend = BackendV2::Make();
  // The telemetry callback may run on another thread, so batches are appended under the mutex and
  // waiters are notified.
  backend->telemetry = std::make_shared<Telemetry>([&](const std::string& batch) {
    std::lock_guard<std::mutex> lock(mutex);
    batches += batch;
    arrived.notify_all();
  });
  auto job = backend->RunFile(file, ProgramRunOptions(1));
  EXPECT_EQ(job->Status(), DONE);
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate also catches a batch that arrived before waiting began; ten seconds bounds the
  // wait.
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !batches.empty(); }));
  EXPECT_NE(batches.find("\"incremental_execution\" : \"Yes\""), std::string::npos) << batches;
}

TEST(ProgramRun, AFailedFinalRunOfAFileGivesTheExecutionReport) {
  ProgramFolder folder("program_run_final_failure");
  const std::string file = folder.Write("bell.qasm", "OPENQASM 3;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc = measure q;\n");
  // Every engine the factory is asked for fails, so the shot's run cannot get past engine
  // creation.
  auto runner = std::make_shared<EngineMidCircuitRunner>(
      [](EngineKind, size_t, size_t, double, const RunSettings&) -> std::unique_ptr<EngineClass> {
        throw std::runtime_error("no engine");
      },
      8);
  // The file is parsed once and planned with the backend's run settings, so RunProgramShot is
  // reached without going through RunFile.
  auto parsed = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(file, ""));
  const ProgramRunPlan plan = PlanProgramRun(parsed, {}, testing::BackendRunSettings());
  const std::vector<InputParam> inputs;
  const std::string dataFile;
  // The engine's failure reaches the caller: the shot is not counted as run.
  EXPECT_THROW(RunProgramShot(plan, {inputs, 0.0, testing::BackendRunSettings(), dataFile, 1, {}, true}, *runner),
               std::runtime_error);
}

// The interpreter's nesting budget is sized for the stack of a QASM shot worker.
TEST(ProgramRun, ExpressionsNestedToTheBudgetRunOnAShotWorker) {
  // Wraps b in depth pairs of parentheses inside the assignment to f; the rest matches the
  // follower program.
  const auto nested = [](int depth) {
    return "OPENQASM 3;\nqubit[2] q;\nbit b;\noutput bit o;\nh q[0];\nb = measure q[0];\nfloat[64] f = " +
           std::string(static_cast<size_t>(depth), '(') + "b" + std::string(static_cast<size_t>(depth), ')') +
           ";\nrx(f * pi) q[1];\no = measure q[1];\n";
  };
  // The deepest nesting the reader accepts (measured values refused, E83, count as accepted).
  const auto accepted = [&](int depth) {
    // quiet is set so the probe runs print no progress lines.
    RunSettings settings;
    settings.quiet = true;
    try {
      RunProgramTextThroughTree(nested(depth), "", "", false, {}, 0.0, settings, {}, true);
    } catch (const ProgramRefusal& refusal) {
      // Other refusal codes count as rejection; exceptions of any other type leave the test.
      return refusal.code() == 83;
    }
    return true;
  };
  // Binary search that keeps accepted(low) true and accepted(high) false until the two are
  // adjacent, so low ends as the deepest accepted nesting.
  int low = 1;
  // Four times the syntax nesting limit is asserted to be refused, giving a starting upper bound.
  int high = 4 * static_cast<int>(qasm_syntax::kMaxSyntaxNesting);
  ASSERT_TRUE(accepted(low));
  ASSERT_FALSE(accepted(high));
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    (accepted(middle) ? low : high) = middle;
  }
  // At least 21 levels must be accepted.
  EXPECT_GT(low, 20) << "the deepest nesting accepted";
  ProgramFolder folder("program_run_nesting");
  const std::string file = folder.Write("nested.qasm", nested(low));
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;
  // 101 shots is the smallest count for which the count test gives a worker, so the deepest
  // accepted nesting is also evaluated on a shot worker's stack.
  auto job = backend->RunFile(file, ProgramRunOptions(101), hooks);
  ASSERT_EQ(job->Status(), DONE);
  EXPECT_EQ(TotalShots(job->ResultRecord()->get_counts()), 101u);
}

}  // namespace
}  // namespace zentrix
