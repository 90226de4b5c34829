// The engine record of a restored circuit is shared by the circuit, its runs
// and their results: whoever reads or changes the engine holds the record's use
// lock, taken after the result's own mutex. The stress test is written to be
// run under ThreadSanitizer as well (the recording engine keeps a call list
// that any unguarded concurrent use would race on), with detect_deadlocks=0:
// a run stores its shots in its own result while it holds the record, which
// the detector takes for the reverse of the accessors' order, but a result
// gets the record only at the hand-over, after the run has let it go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend_test_support.hpp"
#include "circuit/circuit_copy.hpp"
#include "state_file_test_support.hpp"

namespace zentrix {
namespace {

using namespace std::chrono_literals;

// A circuit as restoring leaves it: no instructions, its own record reused by runs.
struct RestoredCircuit {
  std::unique_ptr<QuantumCircuit> circuit = testing::MakeTestCircuit(2, 2);
  testing::RecordingHolder recording = testing::MakeRecordingHolder(2, 2);

  RestoredCircuit() {
    circuit->restored_engine = recording.holder;
    circuit->AttachEngine(recording.holder);
    circuit->restored_state = true;
    testing::PrepareForRun(*circuit, 1);
  }
};

std::shared_ptr<Result> RunInto(QuantumCircuit& circuit, uint64_t shots) {
  RunEngine engine = EngineRecordForRun(circuit, testing::BackendRunSettings());
  auto result = std::make_shared<Result>();
  result->SetCircuit(&circuit);
  RunShotsIntoResult(engine, circuit, shots, *result, nullptr);
  return result;
}

TEST(SharedEngineRecord, StateQueriesAndSavesWaitWhileARunHoldsTheRecord) {
  RestoredCircuit restored;
  auto earlier = RunInto(*restored.circuit, 1);
  ASSERT_EQ(earlier->CoreEngineRecord(), restored.recording.holder);
  testing::ScratchFolder folder;

  const std::vector<std::pair<const char*, std::function<void(Result&)>>> users = {
      {"get_statevector", [](Result& r) { r.get_statevector(); }},
      {"get_probabilities", [](Result& r) { r.get_probabilities(std::nullopt); }},
      {"get_densitymatrix", [](Result& r) { r.get_densitymatrix(); }},
      {"get_amplitude", [](Result& r) { r.get_amplitude(); }},
      {"get_classicalregister", [](Result& r) { r.get_classicalregister(); }},
      {"get_pauliexpectationvalue", [](Result& r) { r.get_pauliexpectationvalue("Z", {0}); }},
      {"get_fidelity", [](Result& r) { r.get_fidelity(); }},
      {"data", [](Result& r) { r.data(); }},
      {"SaveSystemStateToDiskFile", [&](Result& r) { r.SaveSystemStateToDiskFile(folder.File("s.zstate")); }},
      {"circuit's AddClBits", [&](Result&) { restored.circuit->AddClBits(0, ""); }},
  };
  for (const auto& [name, use] : users) {
    SCOPED_TRACE(name);
    RunEngine run = EngineRecordForRun(*restored.circuit, testing::BackendRunSettings());
    ASSERT_EQ(run.record, restored.recording.holder);
    std::atomic<bool> done = false;
    std::thread reader([&] {
      use(*earlier);
      done = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(done);
    run.hold.unlock();
    reader.join();
    EXPECT_TRUE(done);
  }
}

TEST(SharedEngineRecord, SecondRunWaitsForTheFirst) {
  RestoredCircuit restored;
  RunEngine first = EngineRecordForRun(*restored.circuit, testing::BackendRunSettings());
  std::atomic<bool> started = false;
  std::thread second([&] {
    RunEngine engine = EngineRecordForRun(*restored.circuit, testing::BackendRunSettings());
    started = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(started);
  first.hold.unlock();
  second.join();
  EXPECT_TRUE(started);
}

TEST(SharedEngineRecord, ConcurrentRunsAndReadersOfOneRestoredCircuitTakeTurns) {
  RestoredCircuit restored;
  auto earlier = RunInto(*restored.circuit, 1);
  std::atomic<bool> running = true;
  std::thread reader([&] {
    while (running) {
      earlier->get_statevector();
      earlier->get_amplitude();
      earlier->get_pauliexpectationvalue("Z", {1});
    }
  });
  auto runs = [&] {
    // Each asynchronous run works on its own copy, which shares the record.
    auto copy = CopyCircuitForRun(*restored.circuit);
    for (int i = 0; i < 200; ++i) {
      auto result = RunInto(*copy, 3);
      EXPECT_EQ(result->get_memory().size(), 3u);
      result->get_statevector();
    }
  };
  std::thread a(runs);
  std::thread b(runs);
  a.join();
  b.join();
  running = false;
  reader.join();
  EXPECT_FALSE(restored.recording.engine->calls.empty());
}

}  // namespace
}  // namespace zentrix
