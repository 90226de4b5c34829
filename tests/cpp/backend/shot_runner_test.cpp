// The shot runner over recording engines: the sequential and parallel paths
// store the same shots in shot order, workers take the run's backup, engine
// class and guide, and failures of workers or of their preparation fail the
// run with every worker joined.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/result.hpp"
#include "backend/shot_runner.hpp"
#include "backend/shot_storage.hpp"
#include "backend_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;
using testing::RecordingEngine;

constexpr uint64_t kShots = 250;

// Makes the workers' engines and remembers what it was asked for.
struct WorkerEngines {
  std::mutex mutex;
  std::vector<EngineKind> kinds;
  int fail_making = -1;     // throw when asked for this engine (0 = the first)
  int fail_measuring = -1;  // this engine's measurements fail
  bool refuse_copy = false;

  EngineMaker Maker() {
    return [this](EngineKind kind, size_t qubits, size_t clbits, double, const RunSettings&) {
      std::lock_guard<std::mutex> lock(mutex);
      const int index = static_cast<int>(kinds.size());
      kinds.push_back(kind);
      if (index == fail_making) throw RunTimeError("engine refused");
      auto engine = std::make_unique<RecordingEngine>(qubits, clbits);
      engine->follow_guide = true;
      engine->fail_measure = index == fail_measuring;
      engine->refuse_copy = refuse_copy;
      return std::unique_ptr<EngineClass>(std::move(engine));
    };
  }
};

std::vector<std::string> RandomGuide(uint64_t shots) {
  std::mt19937 rng(7);
  std::vector<std::string> guide;
  for (uint64_t s = 0; s < shots; ++s) {
    std::string bits;
    for (int b = 0; b < 3; ++b) bits += rng() % 2 ? '1' : '0';
    guide.push_back(bits);
  }
  return guide;
}

RunSettings ShotSettings(bool parallel, const std::vector<std::string>& guide) {
  RunSettings settings = testing::BackendRunSettings(false);
  settings.parallel_shots = parallel;
  settings.worker_threads = 4;
  settings.guide = guide;
  return settings;
}

// h and a barrier, then the three terminal measurements.
std::unique_ptr<QuantumCircuit> TerminalCircuit(uint64_t plannedShots, bool withPrefix = true) {
  auto circuit = MakeTestCircuit(3, 3);
  if (withPrefix) {
    circuit->h(0);
    circuit->barrier();
  }
  for (int q = 0; q < 3; ++q) circuit->measure(q, q);
  PrepareForRun(*circuit, plannedShots);
  return circuit;
}

// Runs the shots and returns what the run wrote to standard error.
std::string RunShotsCapturingWarnings(CoreEngine& holder, QuantumCircuit& circuit, Result& result,
                                      WorkerEngines& workers) {
  ShotStorage storage(result, nullptr);
  ::testing::internal::CaptureStderr();
  RunShots(holder, circuit, kShots, storage, workers.Maker());
  return ::testing::internal::GetCapturedStderr();
}

// A run whose later shots run the whole circuit again says so once, with the reason.
void ExpectToldOnce(const std::string& warnings, bool told, const char* reason) {
  const size_t first = warnings.find("runs the whole circuit again");
  EXPECT_EQ(first != std::string::npos, told) << warnings;
  if (first == std::string::npos) return;
  EXPECT_NE(warnings.find(reason), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("runs the whole circuit again", first + 1), std::string::npos) << warnings;
}

TEST(ShotRunner, BothPathsStoreEveryShotInShotOrder) {
  const auto guide = RandomGuide(kShots);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "sequential");
    auto [holder, engine] = MakeRecordingHolder(3, 3, false, ShotSettings(parallel, guide));
    engine->follow_guide = true;
    engine->memory_sequence = {0, 7, 4};
    auto circuit = TerminalCircuit(kShots);
    Result result;
    ShotStorage storage(result, nullptr);
    WorkerEngines workers;
    RunShots(*holder, *circuit, kShots, storage, workers.Maker());

    EXPECT_EQ(result.get_memory(), guide);
    // The prefix ran once, on the job's engine.
    EXPECT_EQ(engine->CallsStartingWith("OneQubitFloat").size(), 1u);
    EXPECT_EQ(workers.kinds.empty(), !parallel);
    for (const EngineKind& kind : workers.kinds) EXPECT_EQ(kind, (EngineKind{EngineFamily::Cpu, false}));
    result.MarkSucceeded();
    EXPECT_EQ(result.get_peakmemorysize(), 7u);
  }
}

TEST(ShotRunner, WorkersNeedTheRunsBackup) {
  const auto guide = RandomGuide(kShots);
  struct Case {
    const char* name;
    uint64_t planned_shots;  // one planned shot makes no backup
    bool with_prefix;
    bool workers_used;
    bool runs_in_full;  // every shot runs the prefix again, and the user is told once
  };
  for (const Case& c : {Case{"prefix without backup stays sequential", 1, true, false, true},
                        Case{"measurements only need no backup", 1, false, true, false}}) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder(3, 3, false, ShotSettings(true, guide));
    engine->follow_guide = true;
    auto circuit = TerminalCircuit(c.planned_shots, c.with_prefix);
    Result result;
    WorkerEngines workers;
    const std::string warnings = RunShotsCapturingWarnings(*holder, *circuit, result, workers);
    EXPECT_EQ(result.get_memory(), guide);
    EXPECT_EQ(!workers.kinds.empty(), c.workers_used);
    EXPECT_TRUE(engine->CallsStartingWith("CreateBackup").empty());
    EXPECT_EQ(engine->CallsStartingWith("OneQubitFloat").size(), c.with_prefix ? kShots : 0u);
    ExpectToldOnce(warnings, c.runs_in_full, "could not be kept");
  }
}

TEST(ShotRunner, ResetsAndMeasurementsBeforeTheFirstGateDoNotMakeEveryShotRunTheGates) {
  const auto guide = RandomGuide(kShots);
  struct Case {
    const char* name;
    bool measure_first;  // measure(0, 0) at the start, else reset(0)
    bool guided;         // a guided measurement may leave the zero state
    bool parallel;
    uint64_t gate_runs;  // how often the h after it runs
  };
  for (const Case& c : {Case{"reset first", false, false, false, 1}, Case{"measurement first", true, false, false, 1},
                        Case{"reset first, guided", false, true, false, 1},
                        Case{"reset first, on workers", false, true, true, 1},
                        Case{"guided measurement first", true, true, false, kShots}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> noGuide;
    auto [holder, engine] = MakeRecordingHolder(3, 3, false, ShotSettings(c.parallel, c.guided ? guide : noGuide));
    engine->follow_guide = c.guided;
    auto circuit = MakeTestCircuit(3, 3);
    if (c.measure_first) {
      circuit->measure(0, 0);
    } else {
      circuit->reset(0);
    }
    circuit->h(0);
    for (int q = 0; q < 3; ++q) circuit->measure(q, q);
    PrepareForRun(*circuit, kShots);
    Result result;
    WorkerEngines workers;
    const std::string warnings = RunShotsCapturingWarnings(*holder, *circuit, result, workers);
    EXPECT_EQ(result.get_memory(), c.guided ? guide : std::vector<std::string>(kShots, "000"));
    EXPECT_EQ(engine->CallsStartingWith("OneQubitFloat").size(), c.gate_runs);
    EXPECT_EQ(!workers.kinds.empty(), c.parallel);
    ExpectToldOnce(warnings, c.gate_runs == kShots, "its first instruction measures or resets");
  }
}

TEST(ShotRunner, FailuresFailTheRunWithEveryWorkerJoined) {
  const auto guide = RandomGuide(kShots);
  struct Case {
    const char* name;
    int fail_making;
    int fail_measuring;
    bool refuse_copy;
    const char* text;
  };
  const Case cases[] = {
      {"a worker's shot fails", -1, 0, false, "Exception in Measurequbits\n"},
      {"a later worker's shot fails", -1, 1, false, "Exception in Measurequbits\n"},
      {"an engine cannot be made", 1, -1, false, "engine refused"},
      {"a worker gets no backup", -1, -1, true, "A shot worker could not take over the state of the run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder(3, 3, false, ShotSettings(true, guide));
    engine->follow_guide = true;
    auto circuit = TerminalCircuit(kShots);
    Result result;
    ShotStorage storage(result, nullptr);
    WorkerEngines workers;
    workers.fail_making = c.fail_making;
    workers.fail_measuring = c.fail_measuring;
    workers.refuse_copy = c.refuse_copy;
    if (c.fail_making >= 0 || c.fail_measuring >= 1) {
      // Needs a second worker: the worker count follows the machine's cores.
      if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    }
    try {
      RunShots(*holder, *circuit, kShots, storage, workers.Maker());
      FAIL() << "the run succeeded";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
    EXPECT_LT(result.get_memory().size(), kShots);
  }
}

}  // namespace
}  // namespace zentrix
