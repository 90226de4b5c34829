// One shot at a time over a recording engine: what the first shot prepares and
// executes, how later shots resume from the boundary backup, the bit string,
// the amplitude and incremental runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_support.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;
using Calls = std::vector<std::string>;

// Three planned shots over an h and a measurement: the first shot applies the h and makes a backup
// at the measurement boundary. Shots two and three restore that backup instead of replaying the h,
// so OneQubitDouble appears once in the whole sequence.
TEST(CircuitRunner, LaterShotsResumeFromTheBackup) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  circuit->measure(0, 0);
  PrepareForRun(*circuit, 3);
  for (int shot = 0; shot < 3; ++shot) holder->RunCircuit(*circuit, false, 0, 0);
  // Every shot starts with InitializeState and the sequential-measure flag, and ends by remapping
  // with the empty layout. CreateBackup sits between the restored qubit order and the first
  // measurement.
  EXPECT_EQ(engine->calls, (Calls{"InitializeState(64)", "SetSequentialMeasureFlag(1)", "OneQubitDouble(2x2,0)",
                                  "RestoreQubitOrder()", "CreateBackup()", "Measurequbits([0],[0])",
                                  "RemapQubits([])",
                                  // shot 2
                                  "InitializeState(64)", "SetSequentialMeasureFlag(1)", "RestoreBackup()",
                                  "Measurequbits([0],[0])", "RemapQubits([])",
                                  // shot 3
                                  "InitializeState(64)", "SetSequentialMeasureFlag(1)", "RestoreBackup()",
                                  "Measurequbits([0],[0])", "RemapQubits([])"}));
  // A complete run, one not bounded by an end instruction, leaves the holder marked initialized.
  EXPECT_TRUE(holder->initialized);
}

// Same circuit as above, but with no backup each of the three calls replays everything.
TEST(CircuitRunner, LaterShotsWithoutBackupRunTheWholeCircuit) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  circuit->measure(0, 0);
  PrepareForRun(*circuit, 1);  // one shot planned: no backup is made
  for (int shot = 0; shot < 3; ++shot) holder->RunCircuit(*circuit, false, 0, 0);
  // Three runs of one h and one measurement each: three of each call.
  EXPECT_EQ(engine->CallsStartingWith("OneQubitDouble").size(), 3u);
  EXPECT_EQ(engine->CallsStartingWith("Measurequbits").size(), 3u);
}

// A circuit with no measurement has nothing to differ between shots, so only the first of the five
// runs touches the engine.
TEST(CircuitRunner, MeasurementFreeCircuitExecutesOnce) {
  auto [holder, engine] = MakeRecordingHolder();
  // A nonzero clbit is planted before any run.
  engine->clbits = {0, 1, 0};
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  PrepareForRun(*circuit, 5);
  std::vector<std::string> bits;
  for (int shot = 0; shot < 5; ++shot) bits.push_back(holder->RunCircuit(*circuit, false, 0, 0).bits);
  // Five shots, yet one state initialization and one h.
  EXPECT_EQ(engine->CallsStartingWith("OneQubitDouble").size(), 1u);
  EXPECT_EQ(engine->CallsStartingWith("InitializeState").size(), 1u);
  // InitializeState cleared the bits once; every shot reads the same text.
  EXPECT_EQ(bits, std::vector<std::string>(5, "000"));
}

// The rule reads 1 from qubit 0 and 0 from every other qubit, so clbit 0 holds 1 and the text is
// 001, read from its right end.
TEST(CircuitRunner, BitsHaveClbitZeroLastAndAmplitudeOnlyOnRequest) {
  auto [holder, engine] = MakeRecordingHolder();
  engine->measure_rule = [](size_t qubit, uint64_t) { return qubit == 0 ? 1L : 0L; };
  auto circuit = MakeTestCircuit(3, 3);
  circuit->measure(0, 0);
  circuit->measure(1, 1);
  PrepareForRun(*circuit, 2);

  const ShotOutcome plain = holder->RunCircuit(*circuit, false, 0, 0);
  EXPECT_EQ(plain.bits, "001");
  // With the amplitude not requested, the outcome keeps the zero default.
  EXPECT_EQ(plain.amplitude, std::complex<double>(0.0, 0.0));
  EXPECT_TRUE(engine->CallsStartingWith("GetAmplitude").empty());

  // Asking for the amplitude adds one GetAmplitude call, made with the shot's bit string 001.
  const ShotOutcome withAmplitude = holder->RunCircuit(*circuit, true, 0, 0);
  EXPECT_EQ(withAmplitude.amplitude, std::complex<double>(0.5, -0.25));
  EXPECT_EQ(engine->CallsStartingWith("GetAmplitude"), (Calls{"GetAmplitude(001)"}));
}

// The two runs cover instructions 0 to 4 (the four x on qubit 0), then 4 to 9 (four x on qubit 1
// and the measurement added in between).
TEST(CircuitRunner, IncrementalRunsContinueTheStateAndPermuteTheBits) {
  auto [holder, engine] = MakeRecordingHolder(2, 2);
  engine->measure_rule = [](size_t qubit, uint64_t) { return qubit == 0 ? 1L : 0L; };
  auto circuit = MakeTestCircuit(2, 2);
  for (int k = 0; k < 4; ++k) circuit->x(0);
  PrepareForRun(*circuit, 1);
  // The layout is set after preparation so the first partial run meets it.
  circuit->final_layout = {1, 0};

  holder->RunCircuit(*circuit, false, 0, 4);
  // After a partial run the layout is held by the engine rather than cleared from the circuit.
  EXPECT_EQ(engine->QubitRemapVector, (std::vector<size_t>{1, 0}));
  for (int k = 0; k < 4; ++k) circuit->x(1);
  circuit->measure(0, 0);
  // The second run picks up at instruction 4 on the same state: no second InitializeState.
  const ShotOutcome outcome = holder->RunCircuit(*circuit, false, 4, 9);

  EXPECT_EQ(engine->CallsStartingWith("InitializeState").size(), 1u);
  EXPECT_EQ(engine->CallsStartingWith("ApplyX"),
            (Calls{"ApplyX(0)", "ApplyX(0)", "ApplyX(0)", "ApplyX(0)", "ApplyX(1)", "ApplyX(1)", "ApplyX(1)",
                   "ApplyX(1)"}));
  // A run that stops at an end instruction leaves the holder not initialized.
  EXPECT_FALSE(holder->initialized);
  // Clbit 0 read 1 ("01"); the layout exchanges the two positions of the text.
  EXPECT_EQ(outcome.bits, "10");
}

// Complete execution with no boundary: the layout [1 0] is applied in one RemapQubits call.
TEST(CircuitRunner, CompleteExecutionAppliesTheLayoutOnce) {
  auto [holder, engine] = MakeRecordingHolder(2, 2);
  auto circuit = MakeTestCircuit(2, 2);
  circuit->x(0);
  PrepareForRun(*circuit, 1);
  circuit->first_measure_index = -1;  // no boundary in this walk
  circuit->final_layout = {1, 0};
  holder->RunCircuit(*circuit, false, 0, 0);
  EXPECT_EQ(engine->CallsStartingWith("RemapQubits"), (Calls{"RemapQubits([1 0])"}));
  // After it is applied, the layout is cleared from both the circuit and the engine, so a later
  // run cannot apply it twice.
  EXPECT_TRUE(circuit->final_layout.empty());
  EXPECT_TRUE(engine->QubitRemapVector.empty());
  EXPECT_TRUE(holder->initialized);
}

}  // namespace
}  // namespace zentrix
