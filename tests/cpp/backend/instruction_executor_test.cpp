// The executor over a recording engine: which engine operation each
// instruction becomes, conditions, measurement batches, the measurement
// boundary and its backup, delays, peak memory and the progress line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "backend/instruction_executor.hpp"
#include "backend_test_support.hpp"
#include "circuit/instruction.hpp"
#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;
using Calls = std::vector<std::string>;

// Walks the list by position with std::advance, so the list needs no random access; the caller
// must keep index below the list's size.
Instruction& InstructionAt(QuantumCircuit& circuit, size_t index) {
  auto at = circuit.instruction_list.begin();
  std::advance(at, index);
  return **at;
}

// Runs the circuit's own instruction list from instruction `first`. The tests pass 0 for `end`
// when the whole list should run as usual; MeasurementBatches passes a nonzero end to get an
// incremental run.
void Execute(CoreEngine& holder, QuantumCircuit& circuit, int64_t first = 0, int64_t end = 0) {
  holder.ExecuteInstructions(circuit, circuit.instruction_list, first, false, end);
}

// Builds an instruction by hand instead of through the circuit's gate methods, so the opcode, the
// qubit count and the parameter list are exactly what the test sets, including a delay with no
// duration.
void AppendRaw(QuantumCircuit& circuit, Gates opcode, std::vector<int64_t> qubits, std::vector<double> params = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->params = std::move(params);
  circuit.instruction_list.push_back(instruction);
}

// One holder per precision; the same circuit must reach the double or the float matrix operations
// of the recording engine, while the named gates go to the same Apply calls in both.
TEST(InstructionExecutor, EachOpcodeReachesItsEngineOperationInTheHoldersPrecision) {
  struct Case {
    bool double_precision;
    std::string one;
    std::string two;
  };
  // Each case gives the recorded names of the one- and two-qubit matrix calls for a holder of that
  // precision.
  const Case cases[] = {{true, "OneQubitDouble", "TwoQubitDouble"}, {false, "OneQubitFloat", "TwoQubitFloat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.one);
    auto [holder, engine] = MakeRecordingHolder(3, 3, c.double_precision);
    auto circuit = MakeTestCircuit(3, 3);
    circuit->x(0);
    circuit->id(1);
    circuit->i(2);
    circuit->t(0);
    circuit->s(1);
    circuit->tdg(2);
    circuit->sdg(0);
    circuit->h(1);
    // Recorded as a two-qubit matrix call with qubit 2 before qubit 0, in the order the gate was
    // given.
    circuit->cx(2, 0);
    // Appears nowhere in the expected calls: a barrier makes no engine operation.
    circuit->barrier();
    circuit->swap(0, 1);
    PrepareForRun(*circuit, 1);
    Execute(*holder, *circuit);

    // Both identity spellings become ApplyIdentity, and h has no named operation, so it goes
    // through the generic one-qubit matrix call.
    const Calls expected = {"ApplyX(0)", "ApplyIdentity(1)", "ApplyIdentity(2)", "ApplyT(0)", "ApplyS(1)",
                            "ApplyTdg(2)", "ApplySdg(0)", c.one + "(2x2,1)", c.two + "(4x4,20,2,0)",
                            c.two + "(4x4,40,0,1)",
                            // The measurement-free circuit's boundary follows its last instruction.
                            "RestoreQubitOrder()"};
    EXPECT_EQ(engine->calls, expected);
    const Instruction& swap = InstructionAt(*circuit, circuit->instruction_list.size() - 1);
    // The engine must be handed the instruction's own stored buffer, compared by address: the
    // double matrix for a double holder, the float copy for a float one.
    const void* swapMatrix = c.double_precision ? static_cast<const void*>(swap.matrix.data())
                                               : static_cast<const void*>(swap.matrix_float.data());
    EXPECT_EQ(engine->last_matrix, swapMatrix);
    // Every instruction, the barrier included, is stamped with a start time and an end time no
    // earlier than it.
    for (const auto& instruction : circuit->instruction_list) {
      EXPECT_GT(instruction->start_time, 0);
      EXPECT_GE(instruction->end_time, instruction->start_time);
    }
  }
}

// The pauli block's body runs in place of the block: X on qubit 0 becomes ApplyX(0) and Z on qubit
// 2 a generic matrix call, yet the block is one step of the circuit.
TEST(InstructionExecutor, CompositeBodyRunsInPlaceAndCountsOnce) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  circuit->pauli({0, 2}, "ZX");  // X on qubit 0, Z on qubit 2
  circuit->x(1);
  PrepareForRun(*circuit, 1);
  // The progress line is printed only by a loud, synchronous run, so both settings are needed
  // before the capture.
  circuit->asynchronous_run = false;
  testing::MakeLoud(*holder);
  std::string printed;
  {
    testing::PrintCapture capture;
    Execute(*holder, *circuit);
    printed = capture.Text();
  }

  EXPECT_EQ(engine->CallsStartingWith("Apply"), (Calls{"ApplyX(0)", "ApplyX(1)"}));
  EXPECT_EQ(engine->CallsStartingWith("OneQubit"), (Calls{"OneQubitDouble(2x2,2)"}));
  // Body instructions are numbered within their body, the block as one step of the circuit.
  EXPECT_NE(printed.find("\rExec: 2 of 2: "), std::string::npos);
  // Only the body is stamped; the block itself keeps a start time of 0.
  EXPECT_EQ(InstructionAt(*circuit, 0).start_time, 0);
}

// An instruction on no qubits goes to ApplyNoQubitGate with 0. An instruction on three qubits is
// refused with a RunTimeError that names its opcode.
TEST(InstructionExecutor, NoQubitGateAndWiderInstructions) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  AppendRaw(*circuit, GateUnset, {});
  PrepareForRun(*circuit, 1);
  Execute(*holder, *circuit);
  EXPECT_EQ(engine->CallsStartingWith("ApplyNoQubitGate"), (Calls{"ApplyNoQubitGate(0)"}));

  auto wide = MakeTestCircuit(3, 3);
  AppendRaw(*wide, GateCcx, {0, 1, 2});
  PrepareForRun(*wide, 1);
  // The FAIL after the call makes a missing exception fail the test; the catch checks the message.
  try {
    Execute(*holder, *wide);
    FAIL() << "a three-qubit instruction ran";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Unsupported instruction on more than two qubits: ccx");
  }
}

// Each case sets the engine's classical bits, where -1 stands for an unset bit. A register
// condition reads `size` bits from `start`, with the lowest bit first: {1,0,1} over 0..3 is 1 + 4
// = 5, and bits 1..2 of {1,0,1} are 0 + 2 = 2.
TEST(InstructionExecutor, ConditionsDecideFromTheEnginesClassicalBits) {
  struct Case {
    const char* name;
    ConditionKind kind;
    int32_t start;
    int32_t size;
    uint64_t value;
    std::vector<long> clbits;  // clbit 0 first
    bool runs;
  };
  const Case cases[] = {
      {"bit equal", ConditionOnClbit, 1, 0, 1, {0, 1, 0}, true},
      {"bit different", ConditionOnClbit, 1, 0, 0, {0, 1, 0}, false},
      {"unset bit is not 0", ConditionOnClbit, 1, 0, 0, {0, -1, 0}, false},
      {"register value", ConditionOnRegister, 0, 3, 5, {1, 0, 1}, true},
      {"unset bit reads 0 in a register", ConditionOnRegister, 0, 3, 5, {1, -1, 1}, true},
      {"register other value", ConditionOnRegister, 0, 3, 7, {1, -1, 1}, false},
      {"register from its start", ConditionOnRegister, 1, 2, 2, {1, 0, 1}, true},
      {"empty register is 0", ConditionOnRegister, 0, 0, 0, {1, 1, 1}, true},
      {"empty register is not 1", ConditionOnRegister, 0, 0, 1, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder();
    engine->clbits = c.clbits;
    auto circuit = MakeTestCircuit(3, 3);
    circuit->x(0);
    // The condition is filled in directly rather than through c_if, so its kind, bit and register
    // can be set independently.
    ClassicalCondition& condition = InstructionAt(*circuit, 0).condition;
    condition.is_set = true;
    condition.kind = c.kind;
    condition.value = c.value;
    // The single bit and the register's start are the same index, so either kind of condition
    // reads from `start`.
    condition.clbit = c.start;
    condition.classical_register = {"c", c.start, c.size};
    PrepareForRun(*circuit, 1);
    Execute(*holder, *circuit);
    EXPECT_EQ(engine->CallsStartingWith("ApplyX").size(), c.runs ? 1u : 0u);
    // A skipped instruction is never stamped, so a start time of 0 marks it.
    EXPECT_EQ(InstructionAt(*circuit, 0).start_time != 0, c.runs);
  }
}

// Two shots, so the boundary before the first measurement makes a backup. The skipped x still
// counts as passed: the boundary comes after it, and h shows as the generic matrix call.
TEST(InstructionExecutor, SkippedInstructionStillCountsForTheBoundary) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  // Runs only if clbit 2 is 1, and no measurement has set it yet.
  circuit->x(1)->c_if(int64_t{2}, 1);  // clbit 2 is 0: skipped
  circuit->measure(0, 0);
  PrepareForRun(*circuit, 2);
  Execute(*holder, *circuit);
  EXPECT_EQ(engine->calls, (Calls{"OneQubitDouble(2x2,0)", "RestoreQubitOrder()", "CreateBackup()",
                                  "Measurequbits([0],[0])"}));
}

// Adjacent measurements go to the engine as one call until a qubit or a clbit repeats within the
// batch. An incremental run sends them one at a time.
TEST(InstructionExecutor, MeasurementBatches) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> measures;  // qubit, clbit
    int64_t end_instruction;
    Calls expected;
  };
  const Case cases[] = {
      {"a run of three is one call", {{0, 0}, {2, 1}, {1, 2}}, 0, {"Measurequbits([0 2 1],[0 1 2])"}},
      {"incremental runs measure one at a time",
       {{0, 0}, {1, 1}, {2, 2}},
       3,
       {"Measurequbits([0],[0])", "Measurequbits([1],[1])", "Measurequbits([2],[2])"}},
      {"a repeated qubit starts the next batch",
       {{0, 0}, {1, 1}, {0, 2}},
       0,
       {"Measurequbits([0 1],[0 1])", "Measurequbits([0],[2])"}},
      {"a repeated clbit starts the next batch",
       {{0, 0}, {1, 0}, {2, 1}},
       0,
       {"Measurequbits([0],[0])", "Measurequbits([1 2],[0 1])"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder();
    auto circuit = MakeTestCircuit(3, 3);
    for (auto [qubit, clbit] : c.measures) circuit->measure(qubit, clbit);
    circuit->x(0);
    PrepareForRun(*circuit, 1);
    circuit->asynchronous_run = false;
    testing::MakeLoud(*holder);
    std::string printed;
    {
      testing::PrintCapture capture;
      // A nonzero end, here 3 + 1 = 4 (the length of the list), makes the run incremental.
      Execute(*holder, *circuit, 0, c.end_instruction == 0 ? 0 : c.end_instruction + 1);
      printed = capture.Text();
    }
    EXPECT_EQ(engine->CallsStartingWith("Measurequbits"), c.expected);
    // A batch counts as its size: the instruction after it keeps its place in the numbering.
    EXPECT_NE(printed.find("\rExec: 4 of 4: x q[0];"), std::string::npos);
    // One line per engine call and one for the x: later members of a batch print none.
    size_t lines = 0;
    // Counts every occurrence of the line prefix; each printed line starts with a carriage return.
    for (size_t at = printed.find("\rExec: "); at != std::string::npos; at = printed.find("\rExec: ", at + 1)) ++lines;
    EXPECT_EQ(lines, c.expected.size() + 1);
    // Every member of a batch is stamped, not only the first.
    for (const auto& measure : circuit->instruction_list) {
      EXPECT_GT(measure->start_time, 0);
      EXPECT_GE(measure->end_time, measure->start_time);
    }
  }
}

// The measure_rule returns `first` for every qubit, so clbit 0 decides whether the conditioned
// measurement runs. When it runs, it joins the unconditioned measurement after it. The measurement
// before it stays alone, because its result must be known before the condition is tested.
TEST(InstructionExecutor, ConditionedMeasurementGetsItsOwnTest) {
  for (long first : {0L, 1L}) {
    SCOPED_TRACE(first);
    auto [holder, engine] = MakeRecordingHolder();
    engine->measure_rule = [first](size_t, uint64_t) { return first; };
    auto circuit = MakeTestCircuit(3, 3);
    circuit->measure(0, 0);
    circuit->measure(1, 1)->c_if(int64_t{0}, 1);
    circuit->measure(2, 2);
    PrepareForRun(*circuit, 1);
    Execute(*holder, *circuit);
    const Calls expected = first == 1 ? Calls{"Measurequbits([0],[0])", "Measurequbits([1 2],[1 2])"}
                                      : Calls{"Measurequbits([0],[0])", "Measurequbits([2],[2])"};
    EXPECT_EQ(engine->CallsStartingWith("Measurequbits"), expected);
  }
}

// The boundary restores the qubit order and, with more than one shot, backs up the state just
// before the first measurement. There is no boundary when the holder is already initialized, or
// when a fresh state is measured first. A restored state measured first still gets one.
TEST(InstructionExecutor, BoundaryBacksUpTheStateBeforeTheFirstMeasurement) {
  struct Case {
    const char* name;
    uint64_t shots;
    bool initialized;
    bool restored;
    bool measure_first;
    Calls expected;
  };
  const Case cases[] = {
      {"several shots", 2, false, false, false,
       {"OneQubitDouble(2x2,0)", "RestoreQubitOrder()", "CreateBackup()", "Measurequbits([0 1],[0 1])"}},
      {"one shot makes no backup", 1, false, false, false,
       {"OneQubitDouble(2x2,0)", "RestoreQubitOrder()", "Measurequbits([0 1],[0 1])"}},
      {"a completed run has no boundary", 2, true, false, false,
       {"OneQubitDouble(2x2,0)", "Measurequbits([0 1],[0 1])"}},
      {"measuring first makes no backup", 2, false, false, true, {"Measurequbits([0 1],[0 1])"}},
      {"a restored state measured first is backed up at once", 2, false, true, true,
       {"RestoreQubitOrder()", "CreateBackup()", "Measurequbits([0 1],[0 1])"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder();
    // An initialized holder stands for a run that has already passed its boundary.
    holder->initialized = c.initialized;
    auto circuit = MakeTestCircuit(3, 3);
    if (!c.measure_first) circuit->h(0);
    circuit->measure(0, 0);
    circuit->measure(1, 1);
    PrepareForRun(*circuit, c.shots);
    // The same pending layout is put on the circuit and on the engine, so the test can see that
    // the boundary clears both.
    circuit->restored_state = c.restored;
    circuit->final_layout = {1, 0, 2};
    engine->QubitRemapVector = {1, 0, 2};
    Execute(*holder, *circuit);
    EXPECT_EQ(engine->calls, c.expected);
    // The boundary applies the pending layout and forgets it.
    const bool boundary = std::find(c.expected.begin(), c.expected.end(), "RestoreQubitOrder()") != c.expected.end();
    EXPECT_EQ(circuit->final_layout.empty(), boundary);
    EXPECT_EQ(engine->QubitRemapVector.empty(), boundary);
  }
}

// Only the birch_zentrix backend, with transfer_to_cpu set and a GPU-family holder, swaps its
// engine for a CPU one at the boundary. In every other case the holder keeps its family and backs
// up its own engine.
TEST(InstructionExecutor, BoundaryHandsAGpuStateToTheCpuOnlyWhenAsked) {
  struct Case {
    const char* backend;
    bool transfer_to_cpu;
    EngineFamily family;
    bool hands_over;
  };
  const Case cases[] = {
      {"birch_zentrix", true, EngineFamily::Gpu, true},
      {"birch_zentrix", false, EngineFamily::Gpu, false},
      {"birch_zentrix", true, EngineFamily::Cpu, false},
      {"maple_zentrix", true, EngineFamily::Gpu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.backend) + (c.transfer_to_cpu ? " transfer" : ""));
    RunSettings settings = testing::BackendRunSettings();
    settings.backend_name = c.backend;
    settings.transfer_to_cpu = c.transfer_to_cpu;
    auto circuit = MakeTestCircuit(3, 3);
    circuit->h(0);
    circuit->measure(0, 0);
    PrepareForRun(*circuit, 2);
    if (c.hands_over) {
      // A real GPU engine on the host stand-in: the holder ends with a backed-up CPU engine.
      settings.gpu_device = -1;
      auto gpu = std::make_unique<CuCoreEngine<double>>(3, 3, 0.0, settings);
      gpu->InitializeState(64, false, false, 0.0);
      CoreEngine holder(std::move(gpu), EngineKind{c.family, true}, settings);
      Execute(holder, *circuit);
      // After the hand-over, the holder reports the CPU family, holds a CpuCoreEngine<double> and
      // already has the backup.
      EXPECT_EQ(holder.Kind().family, EngineFamily::Cpu);
      ASSERT_NE(dynamic_cast<CpuCoreEngine<double>*>(&holder.Engine()), nullptr);
      EXPECT_TRUE(holder.Engine().HasBackup());
    } else {
      auto engine = std::make_unique<testing::RecordingEngine>();
      testing::RecordingEngine* calls = engine.get();
      CoreEngine holder(std::move(engine), EngineKind{c.family, true}, settings);
      Execute(holder, *circuit);
      // Without a hand-over, the two-shot run still backs up exactly once, on the engine it
      // started with.
      EXPECT_EQ(calls->CallsStartingWith("CreateBackup").size(), 1u);
      EXPECT_EQ(holder.Kind().family, c.family);
    }
  }
}

// Starting at instruction 1 with a backup already made, the executor restores it and goes on with
// the measurement; the h at index 0 is not applied again.
TEST(InstructionExecutor, ExistingBackupIsRestoredAndTheWalkResumes) {
  auto [holder, engine] = MakeRecordingHolder();
  engine->backup = true;
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  circuit->measure(0, 0);
  PrepareForRun(*circuit, 2);
  holder->initialized = true;
  Execute(*holder, *circuit, 1);
  EXPECT_EQ(engine->calls, (Calls{"RestoreBackup()", "Measurequbits([0],[0])"}));
}

// A reset applies the pending layout before resetting the qubit, even when that layout is the
// identity, and then clears it on the circuit and the engine.
TEST(InstructionExecutor, ResetAppliesTheLayoutAndMeasurementFailuresBecomeRunTimeErrors) {
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  circuit->reset(2);
  PrepareForRun(*circuit, 1);
  circuit->final_layout = {0, 1, 2};
  engine->QubitRemapVector = {0, 1, 2};
  Execute(*holder, *circuit);
  EXPECT_EQ(engine->calls, (Calls{"RestoreQubitOrder()", "ResetQubit(2)"}));
  EXPECT_TRUE(circuit->final_layout.empty());
  EXPECT_TRUE(engine->QubitRemapVector.empty());

  struct Case {
    bool fail_measure;
    const char* text;
  };
  // A failing engine measurement or reset is rethrown as a RunTimeError naming the operation. The
  // run stops there: the next x never reaches the engine, and the failed instruction gets no end
  // time.
  for (const Case& c : {Case{true, "Exception in Measurequbits\n"}, Case{false, "Exception in ResetQubit\n"}}) {
    auto [failing, failingEngine] = MakeRecordingHolder();
    failingEngine->fail_measure = c.fail_measure;
    failingEngine->fail_reset = !c.fail_measure;
    auto failingCircuit = MakeTestCircuit(3, 3);
    if (c.fail_measure) {
      failingCircuit->measure(0, 0);
    } else {
      failingCircuit->reset(0);
    }
    failingCircuit->x(1);
    PrepareForRun(*failingCircuit, 1);
    try {
      Execute(*failing, *failingCircuit);
      FAIL() << c.text;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
    // The rest of the list is not run.
    EXPECT_TRUE(failingEngine->CallsStartingWith("ApplyX").empty());
    EXPECT_EQ(InstructionAt(*failingCircuit, 0).end_time, 0);
  }
}

TEST(InstructionExecutor, DelayPausesWholeNanoseconds) {
  struct Case {
    double nanoseconds;
    int64_t at_least;
    int64_t below;
  };
  for (const Case& c : {Case{0.7, 0, 5'000'000}, Case{2.5e7, 25'000'000, 1'000'000'000}}) {
    SCOPED_TRACE(c.nanoseconds);
    auto [holder, engine] = MakeRecordingHolder();
    auto circuit = MakeTestCircuit(3, 3);
    AppendRaw(*circuit, GateDelay, {1}, {c.nanoseconds});
    PrepareForRun(*circuit, 1);
    Execute(*holder, *circuit);
    const Instruction& delay = InstructionAt(*circuit, 0);
    EXPECT_GE(delay.end_time - delay.start_time, c.at_least);
    EXPECT_LT(delay.end_time - delay.start_time, c.below);
  }
  auto [holder, engine] = MakeRecordingHolder();
  auto circuit = MakeTestCircuit(3, 3);
  // A delay with no duration parameter throws std::out_of_range rather than a RunTimeError.
  AppendRaw(*circuit, GateDelay, {1});
  PrepareForRun(*circuit, 1);
  EXPECT_THROW(Execute(*holder, *circuit), std::out_of_range);
}

// The engine reports 5, 9 and 3 in turn over the three instructions; the holder keeps the largest,
// 9.
TEST(InstructionExecutor, PeakMemoryIsTheLargestReading) {
  auto [holder, engine] = MakeRecordingHolder();
  engine->memory_sequence = {5, 9, 3};
  auto circuit = MakeTestCircuit(3, 3);
  circuit->x(0);
  circuit->x(1);
  circuit->x(2);
  PrepareForRun(*circuit, 1);
  Execute(*holder, *circuit);
  EXPECT_EQ(holder->peakMemoryBytes, 9u);
  // After the run, the shared index holds the last instruction run, index 2 of three.
  EXPECT_EQ(CurrentInstructionIndex.load(), 2);
}

// The text is cut to 32 characters or padded to 32 with NUL characters. In the full line, "x
// q[0];" (7 characters) gets 25 NULs, and one space is added before the suffix " Total: 2 MB".
TEST(InstructionExecutor, ProgressTextIsFittedToThirtyTwoCharacters) {
  EXPECT_EQ(detail::FitProgressText(std::string(40, 'a')), std::string(32, 'a'));
  EXPECT_EQ(detail::FitProgressText("0123456789"), "0123456789" + std::string(22, '\0'));
  EXPECT_EQ(detail::ProgressLine(3, 12, "x q[0];", " Total: 2 MB"),
            "\rExec: 3 of 12: x q[0];" + std::string(25, '\0') + "  Total: 2 MB");
}

// Each case changes one setting from the printing case, so quiet and asynchronous each turn the
// line off on their own.
TEST(InstructionExecutor, ProgressLineOnlyInLoudSynchronousRuns) {
  struct Case {
    bool quiet;
    bool asynchronous;
    bool prints;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    auto [holder, engine] = MakeRecordingHolder();
    if (!c.quiet) testing::MakeLoud(*holder);
    auto circuit = MakeTestCircuit(3, 3);
    circuit->x(0);
    circuit->measure(0, 0);
    PrepareForRun(*circuit, 1);
    circuit->asynchronous_run = c.asynchronous;
    std::string printed;
    {
      testing::PrintCapture capture;
      Execute(*holder, *circuit);
      printed = capture.Text();
    }
    // Both texts are padded to 32: "measure q[0] -> meas[0];" is 24 characters plus 8 NULs.
    const std::string expected = c.prints ? "\rExec: 1 of 2: x q[0];" + std::string(25, '\0') + "  Total: 1 MB" +
                                                "\rExec: 2 of 2: measure q[0] -> meas[0];" +
                                                std::string(8, '\0') + "  Total: 1 MB"
                                          : "";
    EXPECT_EQ(printed, expected);
  }
}

}  // namespace
}  // namespace zentrix
