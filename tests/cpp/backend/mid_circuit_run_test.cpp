// The backend's mid-circuit run over a recording engine: slices of one circuit
// on one engine, the settings it takes from the reader's snapshot, its refusals
// and its measurement data file.
#include <gtest/gtest.h>

#include <complex>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/core_engine.hpp"
#include "backend/mid_circuit_run.hpp"
#include "backend_test_support.hpp"
#include "program_run_support.hpp"
#include "qasm/execution/call_instruction_cache.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/program_bits.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::BackendRunSettings;
using testing::MakeTestCircuit;
using testing::PrintCapture;
using testing::RecordingEngine;
using Calls = std::vector<std::string>;

// Engines made through the seam, kept visible to the test.
struct RecordingMaker {
  // Shared so that every copy of the maker, each holding the same pointer, adds to the one list
  // the test reads.
  std::shared_ptr<std::vector<RecordingEngine*>> made = std::make_shared<std::vector<RecordingEngine*>>();
  // Copied into each engine when it is made.
  std::function<long(size_t, uint64_t)> measure_rule;

  EngineMaker Maker() const {
    // The engine kind, the double argument and the settings are ignored; every engine made is
    // recorded before it is handed back.
    return [made = made, rule = measure_rule](EngineKind, size_t qubits, size_t clbits, double, const RunSettings&) {
      auto engine = std::make_unique<RecordingEngine>(qubits, clbits);
      engine->measure_rule = rule;
      made->push_back(engine.get());
      return std::unique_ptr<EngineClass>(std::move(engine));
    };
  }
};

// Automatic performance with a threshold of 64, the base the tests change one field of.
RunSettings ReaderSettings() {
  RunSettings settings = BackendRunSettings();
  settings.performance = PerformanceMode::AUTOMATIC;
  settings.threshold = 64;
  return settings;
}

// Two calls cover instructions [0,2) and [2,4) of one circuit as it grows. Qubit 0 measures 1 and
// qubit 1 measures 0, so both outcomes read "10".
TEST(MidCircuitRun, TwoRunsOfOneShotExecuteDisjointSlicesOnOneEngine) {
  RecordingMaker maker;
  maker.measure_rule = [](size_t qubit, uint64_t) { return qubit == 0 ? 1L : 0L; };
  EngineMidCircuitRunner runner(maker.Maker(), 8);
  auto circuit = MakeTestCircuit(2, 2);
  RunSettings settings = ReaderSettings();
  circuit->x(0);
  circuit->measure(0, 0);
  // The arguments are the circuit, first and end instruction, shot number, settings and data-file
  // name.
  const MidCircuitRunOutcome first = runner.RunInstructions(*circuit, 0, 2, 5, settings, "");
  circuit->x(1);
  circuit->measure(1, 1);
  const MidCircuitRunOutcome second = runner.RunInstructions(*circuit, 2, 4, 5, settings, "");

  ASSERT_EQ(maker.made->size(), 1u);
  const RecordingEngine& engine = *maker.made->front();
  EXPECT_EQ(engine.CallsStartingWith("InitializeState").size(), 1u);
  EXPECT_EQ(engine.CallsStartingWith("ApplyX"), (Calls{"ApplyX(0)", "ApplyX(1)"}));
  EXPECT_EQ(engine.CallsStartingWith("Measurequbits"), (Calls{"Measurequbits([0],[0])", "Measurequbits([1],[1])"}));
  // The shot number given to the run reaches the engine.
  EXPECT_EQ(engine.shotNumber, 5u);
  // Character i is classical bit i.
  EXPECT_EQ(first.bits, "10");
  EXPECT_EQ(second.bits, "10");
  // The circuit owns its record; a later backend run of it still gets a fresh engine.
  EXPECT_TRUE(circuit->restored_engine);
  // The engine attached to the circuit is the one the runner made, and no state is marked as
  // restored.
  EXPECT_EQ(circuit->LockAttachedEngine(), circuit->restored_engine);
  EXPECT_FALSE(circuit->restored_state);
}

// CUSTOM with a threshold of 0 or -5 gives a cap of 64, CUSTOM with 100 gives 100, and FIXED_256
// gives 256.
TEST(MidCircuitRun, ThePerformanceModeAndThresholdOfTheSnapshotSetTheBondCap) {
  struct Case {
    PerformanceMode mode;
    int64_t threshold;
    uint64_t cap;
  };
  for (const Case& c : {Case{PerformanceMode::CUSTOM, 0, 64}, Case{PerformanceMode::CUSTOM, -5, 64},
                        Case{PerformanceMode::CUSTOM, 100, 100}, Case{PerformanceMode::FIXED_256, 0, 256}}) {
    RecordingMaker maker;
    EngineMidCircuitRunner runner(maker.Maker(), 8);
    auto circuit = MakeTestCircuit(2, 2);
    circuit->measure(0, 0);
    RunSettings settings = ReaderSettings();
    settings.performance = c.mode;
    settings.threshold = c.threshold;
    runner.RunInstructions(*circuit, 0, 1, 1, settings, "");
    EXPECT_EQ(circuit->max_bond_dimension, c.cap) << PerformanceModeName(c.mode) << " " << c.threshold;
  }

  RecordingMaker maker;
  EngineMidCircuitRunner runner(maker.Maker(), 8);
  auto circuit = MakeTestCircuit(2, 2);
  circuit->measure(0, 0);
  RunSettings settings = ReaderSettings();
  // A mode one past the end of the names table is refused with a RunTimeError before any engine is
  // made.
  settings.performance = static_cast<PerformanceMode>(PerformanceModeNames.size());
  try {
    runner.RunInstructions(*circuit, 0, 1, 1, settings, "");
    FAIL() << "an unknown performance mode ran";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(),
                 "Invalid input for \"performance\". Try one of - \"HighestEfficiency\", \"BalancedAccuracy\", "
                 "\"HighestAccuracy\", or , \"Automatic\".");
  }
  EXPECT_TRUE(maker.made->empty());
}

// The settings object passed in is changed in place; the process-wide settings must come out as
// they went in. The cases tie requested workers and the hardware count to the result, for example
// 10 on 8 becomes 6 and parallel, and 10 on 3 becomes 1 and serial.
TEST(MidCircuitRun, AdjustsOnlyTheReadersSnapshot) {
  const RunSettings before = ProcessRunSettings().Snapshot();
  struct Case {
    uint64_t workers;
    int64_t hw;
    uint64_t expected_workers;
    bool parallel;
  };
  for (const Case& c : {Case{10, 8, 6, true}, Case{10, 3, 1, false}, Case{4, 1, 4, true}, Case{0, 8, 1, false}}) {
    RecordingMaker maker;
    // The second argument is the hardware count that the worker adjustment uses.
    EngineMidCircuitRunner runner(maker.Maker(), c.hw);
    auto circuit = MakeTestCircuit(2, 2);
    circuit->measure(0, 0);
    RunSettings settings = ReaderSettings();
    settings.worker_threads = c.workers;
    settings.sync = false;
    settings.guide = {"01"};
    settings.guide_enabled = true;
    runner.RunInstructions(*circuit, 0, 1, 1, settings, "");
    // The run also forces a synchronous run, clears the guide and disables it, sets one shot and
    // turns off the asynchronous flag.
    EXPECT_EQ(settings.worker_threads, c.expected_workers) << c.workers << " on " << c.hw;
    EXPECT_EQ(settings.parallel_shots, c.parallel) << c.workers << " on " << c.hw;
    EXPECT_TRUE(settings.sync);
    EXPECT_TRUE(settings.guide.empty());
    EXPECT_FALSE(settings.guide_enabled);
    EXPECT_EQ(circuit->shots, 1u);
    EXPECT_FALSE(circuit->asynchronous_run);
  }
  const RunSettings after = ProcessRunSettings().Snapshot();
  EXPECT_EQ(after.sync, before.sync);
  EXPECT_EQ(after.guide, before.guide);
  EXPECT_EQ(after.worker_threads, before.worker_threads);
}

// A circuit with a named parameter is refused with the message checked here. A maker that throws
// std::bad_alloc becomes "Unable to create core", and no engine is attached to the circuit.
TEST(MidCircuitRun, RefusesParametersAndAFailedEngine) {
  RecordingMaker maker;
  EngineMidCircuitRunner runner(maker.Maker(), 8);
  auto circuit = MakeTestCircuit(2, 2);
  circuit->measure(0, 0);
  circuit->instruction_list.front()->param_names = {"theta"};
  RunSettings settings = ReaderSettings();
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          runner.RunInstructions(*circuit, 0, 1, 1, settings, "");
        } catch (const RunTimeError& error) {
          EXPECT_STREQ(error.what(),
                       "This quantum circuit is parameterized. Assign values to the parameters using "
                       "'assign_parameters' before executing.");
          throw;
        }
      },
      RunTimeError);

  EngineMidCircuitRunner failing(
      [](EngineKind, size_t, size_t, double, const RunSettings&) -> std::unique_ptr<EngineClass> {
        throw std::bad_alloc();
      },
      8);
  auto other = MakeTestCircuit(2, 2);
  other->measure(0, 0);
  try {
    failing.RunInstructions(*other, 0, 1, 1, settings, "");
    FAIL() << "ran without an engine";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Unable to create core");
  }
  EXPECT_FALSE(other->restored_engine);
}

// An empty name opens nothing. A path in a folder that does not exist yet is created, and the file
// is left empty. A path under a regular file cannot be opened, and that is printed unless the run
// is quiet.
TEST(MidCircuitRun, TheDataFileIsOnlyOpenedAndAFailureToOpenIsReportedUnlessQuiet) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zentrix_mid_run_file";
  std::filesystem::remove_all(folder);
  const std::string made = (folder / "new" / "bits.txt").string();
  std::filesystem::create_directories(folder);
  // A regular file named plain, so that plain/bits.txt can never be created.
  std::ofstream(folder / "plain") << "x";
  const std::string impossible = (folder / "plain" / "bits.txt").string();

  struct Case {
    std::string file;
    bool quiet;
    bool reported;
  };
  for (const Case& c : {Case{"", false, false}, Case{made, false, false}, Case{impossible, false, true},
                        Case{impossible, true, false}}) {
    PrintCapture capture;
    RecordingMaker maker;
    EngineMidCircuitRunner runner(maker.Maker(), 8);
    auto circuit = MakeTestCircuit(2, 2);
    circuit->measure(0, 0);
    RunSettings settings = ReaderSettings();
    settings.quiet = c.quiet;
    // Amplitudes are asked for, so the GetAmplitude count shows whether the file was taken as
    // open.
    settings.generate_amplitude = true;
    runner.RunInstructions(*circuit, 0, 1, 1, settings, c.file);
    const bool reported = PrintCapture::Text().find("Error opening file.\n") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << c.file;
    // The amplitude is asked for only when the file is open.
    EXPECT_EQ(maker.made->front()->CallsStartingWith("GetAmplitude").size(), c.file == made ? 1u : 0u) << c.file;
  }
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_EQ(std::filesystem::file_size(made), 0u);
  std::filesystem::remove_all(folder);
}

TEST(MidCircuitRun, AnInnerBitVariableOfTheRegistersNameLeavesTheGlobalOneItsOutcome) {
  testing::ProgramFolder folder("mid_run_inner_bit");
  const std::string file = folder.Write("inner.qasm", R"(OPENQASM 3;
qubit[2] q;
bit c;
bit d;
x q[0];
c = measure q[0];
{
  bit c;
  d = measure q[1];
  print(d);
}
)");
  // The program is parsed once and planned with the reader settings, with no inputs.
  auto parsed = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(file, ""));
  const ProgramRunPlan plan = PlanProgramRun(parsed, {}, ReaderSettings());
  EngineMidCircuitRunner runner(MakeEngine, 8);
  const std::vector<InputParam> inputs;
  const std::string dataFile;
  // A single shot through the program runner, with the real engine maker.
  const ProgramShotOutcome shot = RunProgramShot(plan, {inputs, 0.0, ReaderSettings(), dataFile, 1, {}, true}, runner);
  // c (global) measured 1 before the block, d 0 inside it: the bits read d c.
  EXPECT_EQ(shot.outcome.bits, "01");
}

TEST(MidCircuitRun, ASliceEndingInAMeasurementMeasuresAsIfMoreFollowed) {
  // The slice looks like a circuit with one terminal measurement, yet the next
  // slice may measure a qubit to its left: no terminal or sequential shortcut.
  RecordingMaker maker;
  EngineMidCircuitRunner runner(maker.Maker(), 8);
  auto circuit = MakeTestCircuit(2, 2);
  RunSettings settings = ReaderSettings();
  circuit->x(0);
  circuit->measure(1, 1);
  // Shot 0. The engine must be told to drop the sequential-measurement shortcut.
  runner.RunInstructions(*circuit, 0, 2, 0, settings, "");
  EXPECT_EQ(maker.made->front()->CallsStartingWith("SetSequentialMeasureFlag"),
            (Calls{"SetSequentialMeasureFlag(0)"}));
}

TEST(MidCircuitRun, AMeasurementLeftOfAnEarlierOneSeesItsCollapse) {
  // A Bell pair measured q[1] first, q[0] in the next slice, on the CPU engine:
  // the outcomes agree in every shot, and both occur.
  EngineMidCircuitRunner runner(MakeEngine, 8);
  int ones = 0;
  // A fresh circuit each shot gives each shot its own engine. Within a shot, the second slice
  // measures the state the first slice collapsed.
  for (uint64_t shot = 0; shot < 200; ++shot) {
    auto circuit = MakeTestCircuit(2, 2);
    RunSettings settings = ReaderSettings();
    circuit->h(0);
    circuit->cx(0, 1);
    circuit->measure(1, 1);
    runner.RunInstructions(*circuit, 0, 3, shot, settings, "");
    circuit->measure(0, 0);
    const MidCircuitRunOutcome outcome = runner.RunInstructions(*circuit, 3, 4, shot, settings, "");
    ASSERT_TRUE(outcome.bits == "00" || outcome.bits == "11") << outcome.bits;
    ones += outcome.bits == "11" ? 1 : 0;
  }
  // Each outcome has probability 1/2: fewer than 50 of 200 is a 7-sigma event.
  EXPECT_GT(ones, 50);
  EXPECT_LT(ones, 150);
}

TEST(MidCircuitRun, TimesAreTakenOnlyByARunnerThatStampsThem) {
  for (const bool stamp : {true, false}) {
    RecordingMaker maker;
    // The fourth argument decides whether instructions are stamped.
    EngineMidCircuitRunner runner(maker.Maker(), 8, true, stamp);
    auto circuit = MakeTestCircuit(2, 2);
    RunSettings settings = ReaderSettings();
    circuit->h(0);
    circuit->cx(0, 1);
    circuit->measure(1, 1);
    runner.RunInstructions(*circuit, 0, 3, 1, settings, "");
    for (const InstructionPtr& instruction : circuit->instruction_list) {
      EXPECT_EQ(instruction->start_time > 0 && instruction->end_time >= instruction->start_time, stamp)
          << instruction->opcode;
    }
  }
}

// Records each matrix's entries too, so that a gate made with another angle shows.
class MatrixRecordingEngine : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  // Lets the base record the call, then appends the matrix entries to that same record.
  int ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, size_t p) override {
    RecordingEngine::ApplyOneQubitMatrixDouble(data, rows, cols, p);
    calls.back() += Entries(data, rows * cols);
    return 0;
  }
  int ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind, size_t p,
                                size_t q) override {
    RecordingEngine::ApplyTwoQubitMatrixDouble(data, rows, cols, kind, p, q);
    calls.back() += Entries(data, rows * cols);
    return 0;
  }

 private:
  // Each entry is written as " real,imag" with std::to_string, so entries are compared to six
  // decimal places.
  static std::string Entries(const std::complex<double>* data, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) {
      text += " " + std::to_string(data[k].real()) + "," + std::to_string(data[k].imag());
    }
    return text;
  }
};

TEST(MidCircuitRun, ShotsTakingTheInstructionsOfEarlierShotsRunWhatShotsMakingThemRun) {
  // A loop whose passes differ from shot to shot, with an angle that follows
  // the pass, a phase, modifiers and a Toffoli: the shots of a runner with a
  // cache run on the engine exactly what the shots of one without it run.
  testing::ProgramFolder folder("mid_run_cache");
  const std::string file = folder.Write("loop.qasm", R"(OPENQASM 3;
include "stdgates.inc";
qubit[3] q;
bit b = 1;
int n = 0;
output bit[2] r;
while (b) {
  reset q[1];
  h q[1];
  ccx q[1], q[2], q[0];
  rz(0.25 * n) q[0];
  ctrl @ ry(0.5) q[1], q[2];
  inv @ s q[2];
  gphase(0.125);
  b = measure q[1];
  n += 1;
}
rx(0.5 * n) q[0];
r = measure q[0:1];
)");
  // Double precision is forced so that the gates go through the overrides that record entries; the
  // old value is put back after both runs.
  const bool keptPrecision = DoublePrecisionEnabled.exchange(true);
  auto parsed = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(file, ""));
  const ProgramRunPlan plan = PlanProgramRun(parsed, {}, ReaderSettings());
  // Shot s measures 1 in its first s % 4 measurements: 1 to 4 passes.
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> bits;
  for (const bool cached : {false, true}) {
    auto made = std::make_shared<std::vector<MatrixRecordingEngine*>>();
    // Counts the measurements made so far in each shot. The rule answers 1 while that count is
    // below shot % 4: shot 2 measures 1, 1, then 0, making three passes, and later measurements in
    // it are 0.
    auto measured = std::make_shared<std::map<uint64_t, uint64_t>>();
    EngineMaker maker = [made, measured](EngineKind, size_t qubits, size_t clbits, double, const RunSettings&) {
      auto engine = std::make_unique<MatrixRecordingEngine>(qubits, clbits);
      engine->measure_rule = [measured](size_t, uint64_t shot) { return (*measured)[shot]++ < shot % 4 ? 1L : 0L; };
      made->push_back(engine.get());
      return std::unique_ptr<EngineClass>(std::move(engine));
    };
    // Stamping is off in both runs.
    EngineMidCircuitRunner runner(maker, 8, true, false);
    qasm_execution::CallInstructionCache cache;
    const std::vector<InputParam> inputs;
    const std::string dataFile;
    std::string outcomes;
    // Shots 1 to 12 take each pass count three times, so later shots can take the instructions
    // cached by earlier ones.
    for (uint64_t shot = 1; shot <= 12; ++shot) {
      const ProgramShotOutcome outcome = RunProgramShot(
          plan, {inputs, 0.0, ReaderSettings(), dataFile, shot, {}, true, cached ? &cache : nullptr}, runner);
      outcomes += outcome.outcome.bits + " ";
    }
    // All twelve shots of a run used the one engine its runner made.
    ASSERT_EQ(made->size(), 1u);
    calls.push_back(made->front()->calls);
    bits.push_back(outcomes);
    if (cached) {
      // After the cached run, the cache holds instructions, so it was used.
      EXPECT_GT(cache.WaitingInstructions(), 0u);
    }
  }
  DoublePrecisionEnabled.store(keptPrecision);
  // The recorded calls, matrix entries included, and the outcomes must match with and without the
  // cache.
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_EQ(bits[0], bits[1]);
}

}  // namespace
}  // namespace zentrix
