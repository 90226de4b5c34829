// Measurement methods and circuit copies, where Python cannot look: the
// instructions measure appends, the register measure_all and measure_active add
// (its start, the circuit's counters, the running total, an attached engine),
// and every member a copy takes or leaves at its construction value.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "circuit/circuit_copy.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::Instructions;
using testing::PrecisionScope;

using testing::ClbitResizeRecorder;

// One quantum register "q", an ancilla register "a" only when ancillas is positive, and the given
// classical registers; the circuit is named "m".
std::unique_ptr<QuantumCircuit> MakeCircuit(int32_t qubits, std::vector<ClassicalRegisterPtr> classical,
                                            int32_t ancillas = 0) {
  std::vector<AncillaRegisterPtr> ancilla;
  if (ancillas > 0) ancilla.push_back(std::make_shared<AncillaRegister>(ancillas, "a"));
  return std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(qubits, "q")}, ancilla, std::move(classical),
      "m", 0.0);
}

// Only top-level measures are collected, in list order, as (qubit, clbit).
std::vector<std::pair<int64_t, int64_t>> MeasuredPairs(const QuantumCircuit& circuit) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (const auto& instruction : circuit.instruction_list) {
    if (instruction->opcode == GateMeasure) pairs.emplace_back(instruction->qubits.at(0), instruction->clbits.at(0));
  }
  return pairs;
}

// ---- measure ----

TEST(MeasureMethod, AppendsAMatrixlessInstructionAndLeavesTheQubitUnused) {
  // The appended instruction's precision flag follows the scope in force, while both matrices stay
  // empty in either precision.
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    auto circuit = MakeCircuit(2, {std::make_shared<ClassicalRegister>(2, "c")});
    auto gate = circuit->measure(1, 0, "m");
    const Instruction& instruction = *circuit->instruction_list.back();
    EXPECT_EQ(instruction.opcode, GateMeasure);
    EXPECT_EQ(instruction.qubits, std::vector<int64_t>({1}));
    EXPECT_EQ(instruction.clbits, std::vector<int64_t>({0}));
    EXPECT_EQ(instruction.label, "m");
    EXPECT_EQ(instruction.matrix.size(), 0);
    EXPECT_EQ(instruction.matrix_float.size(), 0);
    EXPECT_TRUE(instruction.params.empty());
    EXPECT_TRUE(instruction.param_names.empty());
    EXPECT_EQ(instruction.double_precision, double_precision);
    EXPECT_FALSE(instruction.condition.is_set);
    // Measuring marks no qubit as used and leaves the classical values at zero.
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 0}));
    EXPECT_EQ(circuit->clbit_values, std::vector<int64_t>({0, 0}));
    // The returned handle sees the circuit's live instructions and points back at the circuit.
    EXPECT_EQ(gate->LiveInstructions(), Instructions(*circuit));
    EXPECT_EQ(gate->circuit(), circuit.get());
  }
}

TEST(MeasureMethod, RegisterFormsUseTheRegistersStartIndices) {
  auto c1 = std::make_shared<ClassicalRegister>(1, "c1");
  auto c2 = std::make_shared<ClassicalRegister>(2, "c2");
  auto circuit = MakeCircuit(2, {c1, c2}, 1);  // q: 0-1, a: 2; c1: 0, c2: 1-2
  const AncillaRegister& ancilla = *circuit->ancilla_registers.at(0);
  const QuantumRegister& qr = *circuit->quantum_registers.at(0);
  // With a classical register, the qubits pair in order with its bits from its start, here 0 and 1
  // with 1 and 2; the one-argument forms pair each qubit with the clbit of the same index, so
  // ancilla qubit 2 goes to clbit 2.
  circuit->measure(qr, *c2);
  circuit->measure(ancilla);
  circuit->measure(qr);
  EXPECT_EQ(MeasuredPairs(*circuit),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 2}, {2, 2}, {0, 0}, {1, 1}}));
  // An ancilla register against a classical register of another size.
  EXPECT_THROW(circuit->measure(ancilla, *c2), RunTimeError);
  // The refused call appended nothing.
  EXPECT_EQ(circuit->instruction_list.size(), 5u);
}

// ---- measure_all and measure_active ----

TEST(MeasureAll, AddsARegisterThatContinuesTheBitNumbering) {
  // Read before the circuit exists, so both of its registers count in the difference below.
  const int32_t total_before = ClassicalRegisterTotal.load();
  {
    auto circuit = MakeCircuit(3, {std::make_shared<ClassicalRegister>(1, "c")});
    const int64_t counter_before = circuit->classical_register_counter;
    // In place, measure_all returns null. Three qubits need three clbits and one exists, so it
    // adds "meas" of size 3 - 1 = 2 starting at 1 and measures qubit k into clbit k.
    EXPECT_EQ(circuit->measure_all(), nullptr);
    ASSERT_EQ(circuit->classical_registers.size(), 2u);
    const ClassicalRegister& meas = *circuit->classical_registers.back();
    EXPECT_EQ(meas.name, "meas");
    EXPECT_EQ(meas.start, 1);
    EXPECT_EQ(meas.size, 2);
    EXPECT_EQ(circuit->num_clbits, 3u);
    EXPECT_EQ(circuit->classical_layout_total, 3u);
    EXPECT_EQ(circuit->classical_register_counter, counter_before + 1);
    EXPECT_EQ(circuit->clbit_values, std::vector<int64_t>({0, 0, 0}));
    EXPECT_EQ(MeasuredPairs(*circuit), (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {1, 1}, {2, 2}}));
    // The register holds its share of the classical running total for as long as it lives.
    EXPECT_EQ(ClassicalRegisterTotal.load() - total_before, 1 + 2);
  }
  // Once the circuit and its registers are gone, the total is back where it was.
  EXPECT_EQ(ClassicalRegisterTotal.load(), total_before);
}

TEST(MeasureAll, EnoughClassicalBitsAddNoRegister) {
  // Three clbits already cover two qubits, so no register is added.
  auto circuit = MakeCircuit(2, {std::make_shared<ClassicalRegister>(3, "c")});
  circuit->measure_all();
  EXPECT_EQ(circuit->classical_registers.size(), 1u);
  EXPECT_EQ(circuit->num_clbits, 3u);
  EXPECT_EQ(MeasuredPairs(*circuit), (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {1, 1}}));
}

// Ancilla qubits count: the register covers qubits plus ancillas.
TEST(MeasureAll, AncillasAreMeasuredToo) {
  // One qubit plus two ancillas need three clbits; with none present, the new register starts at
  // 0.
  auto circuit = MakeCircuit(1, {}, 2);
  circuit->measure_all();
  EXPECT_EQ(circuit->num_clbits, 3u);
  EXPECT_EQ(circuit->classical_registers.back()->start, 0);
  EXPECT_EQ(MeasuredPairs(*circuit).size(), 3u);
}

TEST(MeasureAll, NotInPlaceLeavesTheSourceAsItWas) {
  auto circuit = MakeCircuit(3, {std::make_shared<ClassicalRegister>(1, "c")});
  circuit->h(0);
  const uint64_t layout_total = circuit->classical_layout_total;
  const int64_t counter = circuit->classical_register_counter;
  const uint64_t names_before = CircuitNameCounter.load();

  // Not in place, the source keeps its one H, one register and its counters. The copy gets the new
  // register at start 1, a layout total of 2 and a counter of 1, since a copy counts from zero,
  // and four instructions: the H plus three measures.
  std::unique_ptr<QuantumCircuit> copy = circuit->measure_all(false);

  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CircuitNameCounter.load() - names_before, 1u);  // the copy drew a default name
  EXPECT_EQ(copy->name, "m");
  EXPECT_EQ(circuit->instruction_list.size(), 1u);
  EXPECT_EQ(circuit->classical_registers.size(), 1u);
  EXPECT_EQ(circuit->num_clbits, 1u);
  EXPECT_EQ(circuit->clbit_values.size(), 1u);
  EXPECT_EQ(circuit->classical_layout_total, layout_total);
  EXPECT_EQ(circuit->classical_register_counter, counter);

  ASSERT_EQ(copy->classical_registers.size(), 2u);
  EXPECT_EQ(copy->classical_registers.front(), circuit->classical_registers.front());  // shared record
  const ClassicalRegister& meas = *copy->classical_registers.back();
  EXPECT_EQ(meas.name, "meas");
  EXPECT_EQ(meas.start, 1);  // after the copy's own bits
  EXPECT_EQ(copy->num_clbits, 3u);
  EXPECT_EQ(copy->clbit_values.size(), 3u);
  EXPECT_EQ(copy->classical_layout_total, 2u);  // a copy's total starts at 0
  EXPECT_EQ(copy->classical_register_counter, 1);
  EXPECT_EQ(copy->instruction_list.size(), 4u);
}

// A copy's register counter starts at 0, but its source's registers are its own:
// the new name is checked against all of them.
TEST(MeasureAll, NameIsFreeAmongEveryRegisterOfTheCircuitMeasured) {
  // "meas" and "meas_0" are taken, so each new register below is named "meas_1".
  std::vector<ClassicalRegisterPtr> classical = {std::make_shared<ClassicalRegister>(1, "meas"),
                                                 std::make_shared<ClassicalRegister>(0, "meas_0")};
  auto circuit = MakeCircuit(3, classical);
  auto copy = circuit->measure_all(false);
  EXPECT_EQ(copy->classical_registers.back()->name, "meas_1");
  auto copy_of_copy = CopyCircuit(*copy, "");
  // The copy already holds 1 + 0 + 2 clbits for three qubits, so nothing is added.
  copy_of_copy->measure_all();  // already enough bits: nothing added
  EXPECT_EQ(copy_of_copy->classical_registers.size(), 3u);
  auto short_copy = CopyCircuit(*circuit, "");
  short_copy->measure_active();
  EXPECT_EQ(short_copy->classical_registers.back()->name, "meas_1");
  circuit->measure_all();
  EXPECT_EQ(circuit->classical_registers.back()->name, "meas_1");
}

TEST(MeasureActive, MeasuresTheQubitsGatesWereAppliedTo) {
  auto circuit = MakeCircuit(4, {});
  // Only h and cx mark qubits as active, here 0 and 2; the reset on 1 and the barrier do not.
  circuit->h(0);
  circuit->cx(0, 2);
  circuit->reset(QubitSelection(uint64_t{1}));
  circuit->barrier();
  circuit->measure_active();
  EXPECT_EQ(circuit->num_clbits, 4u);  // sized for every qubit
  EXPECT_EQ(MeasuredPairs(*circuit), (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {2, 2}}));

  auto idle = MakeCircuit(2, {std::make_shared<ClassicalRegister>(2, "c")});
  idle->measure(0);
  idle->reset(QubitSelection(uint64_t{1}));
  // Neither the earlier measure nor the reset makes a qubit active, so nothing more is measured.
  idle->measure_active();
  EXPECT_EQ(MeasuredPairs(*idle).size(), 1u);  // only the measure of before
}

// An attached engine's classical bits must always cover the circuit's: a circuit
// that continues on its engine (after a restore) writes into them.
TEST(MeasureAll, AnAttachedEngineFollowsTheNewBitCount) {
  // Each case starts with three qubits and one clbit, so two bits are added. In place, the engine
  // is resized once to 3; a copy gets the bits but no engine, and the source's engine is left
  // alone.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QuantumCircuit>(QuantumCircuit&)> call;
    std::vector<size_t> resizes;
  } cases[] = {
      {"measure_all", [](QuantumCircuit& c) { return c.measure_all(); }, {3}},
      {"measure_active", [](QuantumCircuit& c) { return c.measure_active(); }, {3}},
      {"measure_all not in place", [](QuantumCircuit& c) { return c.measure_all(false); }, {}},
      {"measure_active not in place", [](QuantumCircuit& c) { return c.measure_active(false); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto engine = std::make_shared<ClbitResizeRecorder>();
    auto circuit = MakeCircuit(3, {std::make_shared<ClassicalRegister>(1, "c")});
    circuit->x(1);
    circuit->AttachEngine(engine);
    auto copy = c.call(*circuit);
    EXPECT_EQ(engine->resizes, c.resizes);
    if (copy) {
      EXPECT_EQ(copy->LockAttachedEngine(), nullptr);
    }
  }
  auto engine = std::make_shared<ClbitResizeRecorder>();
  auto enough = MakeCircuit(2, {std::make_shared<ClassicalRegister>(2, "c")});
  enough->AttachEngine(engine);
  // No register is added, so the engine is not resized.
  enough->measure_all();
  EXPECT_TRUE(engine->resizes.empty());
}

// ---- copies ----

struct SourceCircuit {
  std::unique_ptr<QuantumCircuit> circuit;
  // Keeps the recorder alive beside the circuit, so tests can check that copies never resize it.
  std::shared_ptr<ClbitResizeRecorder> engine = std::make_shared<ClbitResizeRecorder>();
};

// A source with every member away from its construction value.
SourceCircuit MakeSource() {
  // Two qubits, one ancilla and two clbits, with a block holding a block holding an H, so deep
  // copying is tested below the top level.
  SourceCircuit source;
  source.circuit = MakeCircuit(2, {std::make_shared<ClassicalRegister>(2, "c")}, 1);
  QuantumCircuit& c = *source.circuit;
  c.h(0);
  c.cx(0, 2);
  c.measure(1, 1);
  auto outer = std::make_shared<Instruction>();
  outer->opcode = GateComposite;
  outer->qubits = {0, 1};
  auto inner = std::make_shared<Instruction>();
  inner->opcode = GateComposite;
  inner->qubits = {1};
  c.AppendH(1, inner->nested, "");
  outer->nested.push_back(inner);
  c.instruction_list.push_back(outer);
  c.shots = 7;
  c.clbit_values = {1, 0};
  c.global_phase = 0.25;
  c.max_bond_dimension = 32;
  c.engine_setting = 3;
  c.first_measure_index = 2;
  c.terminal_measurements = true;
  c.sequential_measurements = true;
  c.num_ctrl_qubits = 2;
  c.asynchronous_run = false;
  c.final_layout = {1, 0, 2};
  c.performance_mode = PerformanceMode::HIGHESTACCURACY;
  c.restored_state = true;
  c.AttachEngine(source.engine);
  return source;
}

// What both kinds of copy take from the source.
void ExpectCommonMembers(const QuantumCircuit& copy, const QuantumCircuit& source) {
  // Register vectors compare by pointer, so a copy shares the source's register records rather
  // than cloning them.
  EXPECT_EQ(copy.total_qubits, source.total_qubits);
  EXPECT_EQ(copy.shots, source.shots);
  EXPECT_EQ(copy.clbit_values, source.clbit_values);
  EXPECT_EQ(copy.qubit_used, source.qubit_used);
  EXPECT_EQ(copy.quantum_registers, source.quantum_registers);  // the same records
  EXPECT_EQ(copy.ancilla_registers, source.ancilla_registers);
  EXPECT_EQ(copy.classical_registers, source.classical_registers);
  EXPECT_EQ(copy.num_qubits, source.num_qubits);
  EXPECT_EQ(copy.num_ancillas, source.num_ancillas);
  EXPECT_EQ(copy.num_clbits, source.num_clbits);
  EXPECT_EQ(copy.global_phase, source.global_phase);
  EXPECT_EQ(copy.max_bond_dimension, source.max_bond_dimension);
  EXPECT_EQ(copy.first_measure_index, source.first_measure_index);
  EXPECT_EQ(copy.terminal_measurements, source.terminal_measurements);
  EXPECT_EQ(copy.sequential_measurements, source.sequential_measurements);
  EXPECT_EQ(copy.num_ctrl_qubits, source.num_ctrl_qubits);
  EXPECT_EQ(copy.asynchronous_run, source.asynchronous_run);
  // Never taken: a copy runs on an engine of its own.
  EXPECT_EQ(copy.LockAttachedEngine(), nullptr);
  EXPECT_FALSE(copy.restored_state);
  EXPECT_EQ(copy.engine_setting, 0);
  EXPECT_EQ(copy.quantum_layout_total, 0u);
  EXPECT_EQ(copy.ancilla_layout_total, 0u);
  EXPECT_EQ(copy.classical_layout_total, 0u);
  EXPECT_EQ(copy.quantum_register_counter, 0);
  EXPECT_EQ(copy.ancilla_register_counter, 0);
  EXPECT_EQ(copy.classical_register_counter, 0);
  EXPECT_EQ(copy.header, "OPENQASM 2.0;");
  EXPECT_EQ(copy.instances, 153);
  EXPECT_EQ(copy.prefix, "circuit");
}

TEST(CircuitCopy, CopyTakesTheMembersOfItsTableAndDeepCopiesEveryLevel) {
  SourceCircuit source = MakeSource();
  const QuantumCircuit& s = *source.circuit;
  const uint64_t names_before = CircuitNameCounter.load();
  // An empty name keeps the source's "m", yet one value is still drawn from the name counter.
  auto copy = CopyCircuit(s, "");
  EXPECT_EQ(CircuitNameCounter.load() - names_before, 1u);
  ExpectCommonMembers(*copy, s);
  EXPECT_EQ(copy->name, "m");
  EXPECT_EQ(copy->final_layout, s.final_layout);
  EXPECT_EQ(copy->performance_mode, PerformanceMode::HIGHESTACCURACY);

  ASSERT_TRUE(InstructionListsEqual(copy->instruction_list, s.instruction_list));
  const auto copied = Instructions(*copy);
  const auto original = Instructions(s);
  // Every top-level instruction is a new object, and so are both nested levels of the block.
  for (size_t k = 0; k < copied.size(); ++k) EXPECT_NE(copied[k], original[k]);
  const InstructionPtr& copied_inner = copied.back()->nested.front();
  const InstructionPtr& original_inner = original.back()->nested.front();
  EXPECT_NE(copied_inner, original_inner);
  EXPECT_NE(copied_inner->nested.front(), original_inner->nested.front());
  // Setting a flag on the copy's innermost H must leave the source's H as it was.
  copied_inner->nested.front()->condition.is_set = true;
  EXPECT_FALSE(original_inner->nested.front()->condition.is_set);

  EXPECT_EQ(CopyCircuit(s, "other")->name, "other");
  // Copying never resizes the source's engine.
  EXPECT_TRUE(source.engine->resizes.empty());
}

TEST(CircuitCopy, EmptyLikeTakesNoInstructionFinalLayoutOrPerformanceMode) {
  SourceCircuit source = MakeSource();
  const uint64_t names_before = CircuitNameCounter.load();
  // Besides the common members, the empty copy takes no instruction or final layout, and its
  // performance mode is HIGHESTEFFICIENCY whatever the source's is.
  auto copy = CopyCircuitEmptyLike(*source.circuit, "e");
  EXPECT_EQ(CircuitNameCounter.load() - names_before, 1u);
  ExpectCommonMembers(*copy, *source.circuit);
  EXPECT_EQ(copy->name, "e");
  EXPECT_TRUE(copy->instruction_list.empty());
  EXPECT_TRUE(copy->final_layout.empty());
  EXPECT_EQ(copy->performance_mode, PerformanceMode::HIGHESTEFFICIENCY);
}

}  // namespace
}  // namespace zentrix
