/*
 * Tests run preparation on circuits: the bond dimension each performance mode picks for a qubit
 * count, SetPerformanceMode storing that choice on a circuit, the detection of terminal and
 * sequential measurements, applying a final layout to a bit string, and removing final
 * measurements either on a copy or in place. Small helpers build circuits from counts and from
 * instruction lists, and blocks from nested bodies. Describe flattens an instruction tree into
 * text, so a whole list can be compared in one expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_constructors.hpp"
#include "circuit/instruction.hpp"
#include "circuit/run_preparation.hpp"

namespace zentrix {
namespace {

// Every test circuit gets the name "prep" and the same last argument; only the qubit and clbit
// counts vary.
std::unique_ptr<QuantumCircuit> Circuit(uint64_t qubits, uint64_t clbits = 0) {
  return MakeCircuitFromCounts(qubits, clbits, "prep", 0.0);
}

// Builds a bare instruction with only its opcode and operands set; every other field keeps its
// default.
InstructionPtr Op(Gates opcode, std::vector<int64_t> qubits, std::vector<int64_t> clbits = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->clbits = std::move(clbits);
  return instruction;
}

InstructionPtr Measure(int64_t qubit, int64_t clbit) { return Op(GateMeasure, {qubit}, {clbit}); }

// A composite on qubits 0 and 1 whose nested list takes the body; the body's pointers are moved
// out of the argument.
InstructionPtr Block(std::vector<InstructionPtr> body) {
  auto block = Op(GateComposite, {0, 1});
  for (InstructionPtr& instruction : body) block->nested.push_back(std::move(instruction));
  return block;
}

// Always two classical bits, whatever the qubit count, so measurements may name clbits 0 and 1.
std::unique_ptr<QuantumCircuit> CircuitOf(std::vector<InstructionPtr> instructions, uint64_t qubits = 2) {
  auto circuit = Circuit(qubits, 2);
  for (InstructionPtr& instruction : instructions) circuit->instruction_list.push_back(std::move(instruction));
  return circuit;
}

TEST(RunPreparation, BondDimensionOfEachMode) {
  using enum PerformanceMode;
  struct Case {
    PerformanceMode mode;
    int64_t qubits;
    uint64_t custom;
    uint64_t expected;
  };
  // Worked examples: AUTOMATIC at 13 qubits takes max(12 from the ladder, 2^6) = 64, and at 17
  // only the ladder value 28 remains. HIGHESTEFFICIENCY at 16 gives the ladder's 24, not 256.
  // Modes other than CUSTOM ignore the third argument (77 still gives 8). The out-of-range mode 12
  // gives 8 at 10 qubits, where AUTOMATIC would give 32.
  const Case cases[] = {
      // The default mode keeps circuits of up to 16 qubits exact: 2^floor(n/2) at least.
      {AUTOMATIC, 3, 0, 8},          {AUTOMATIC, 8, 0, 16},         {AUTOMATIC, 13, 0, 64},
      {AUTOMATIC, 16, 0, 256},       {AUTOMATIC, 17, 0, 28},        {HIGHESTEFFICIENCY, 16, 0, 24},
      {AUTOMATIC, 26, 0, 37},        {AUTOMATIC, 27, 0, 48},        {AUTOMATIC, 45, 0, 132},
      {AUTOMATIC, 48, 0, 120},       {AUTOMATIC, 64, 0, 256},       {AUTOMATIC, 65, 0, 512},
      {STANDARD, 16, 0, 16},         {STANDARD, 17, 0, 32},         {STANDARD, 32, 0, 32},
      {STANDARD, 33, 0, 64},         {STANDARD, 64, 0, 64},         {STANDARD, 65, 0, 100},
      {BALANCEDACCURACY, 49, 0, 256}, {BALANCEDACCURACY, 50, 0, 512}, {HIGHESTACCURACY, 3, 0, 512},
      {CUSTOM, 10, 100, 100},        {CUSTOM, 70, 0, 0},            {LIBERAL, 5, 0, 4294967295u},
      {FIXED_128, 900, 0, 128},      {FIXED_256, 1, 0, 256},        {FIXED_512, 1, 0, 512},
      {FIXED_1024, 1, 0, 1024},      {FIXED_2048, 1, 0, 2048},      {HIGHESTEFFICIENCY, 10, 77, 8},
      {static_cast<PerformanceMode>(12), 10, 0, 8},
      {static_cast<PerformanceMode>(-1), 40, 0, 80},  // above 11 as an unsigned value
  };
  // The failure message prints the mode as its integer value, because out-of-range modes have no
  // name.
  for (const Case& c : cases) {
    EXPECT_EQ(MaxBondDimension(c.mode, c.qubits, c.custom), c.expected)
        << "mode " << static_cast<int32_t>(c.mode) << ", " << c.qubits << " qubits";
  }
}

// Both ends of every row are checked, so a row boundary that is off by one fails.
TEST(RunPreparation, QubitCountLadderAtEveryRowBoundary) {
  // {first count, last count, bond dimension} as the run modes document them.
  struct Row {
    int64_t first, last;
    uint64_t bond;
  };
  // The values fall as well as rise (132 at 45, then 128 at 46 and 120 at 48), so no row can be
  // checked by assuming the values only increase.
  const Row ladder[] = {
      {-3, 12, 8},  {13, 14, 12}, {15, 16, 24}, {17, 20, 28}, {21, 22, 32}, {23, 24, 36},
      {25, 26, 37}, {27, 32, 48}, {33, 34, 52}, {35, 38, 64}, {39, 39, 74}, {40, 40, 80},
      {41, 42, 88}, {43, 44, 128}, {45, 45, 132}, {46, 47, 128}, {48, 48, 120}, {49, 51, 128},
      {52, 64, 256}, {65, 1000, 512},
  };
  for (const Row& row : ladder) {
    for (int64_t q : {row.first, row.last}) {
      EXPECT_EQ(MaxBondDimension(PerformanceMode::HIGHESTEFFICIENCY, q, 0), row.bond) << q << " qubits";
      // Exact is 2^floor(q/2) for q up to 16 and 0 above, with negative counts clamped to 0. At q
      // = 12 that gives 64, so AUTOMATIC takes max(8, 64) = 64; at q = -3 it gives 1, and the
      // ladder's 8 wins.
      const uint64_t exact = q > 16 ? 0 : uint64_t{1} << (std::max<int64_t>(q, 0) / 2);
      EXPECT_EQ(MaxBondDimension(PerformanceMode::AUTOMATIC, q, 0), std::max(row.bond, exact)) << q << " qubits";
    }
  }
}

// 20 data qubits plus 6 ancillas, so the bond dimension has to come from 26.
TEST(RunPreparation, SetPerformanceModeUsesQubitsWithAncillasAndStoresTheMode) {
  QuantumCircuit circuit({std::make_shared<QuantumRegister>(20, "q")}, {std::make_shared<AncillaRegister>(6, "a")},
                         {}, "anc", 0.0);
  SetPerformanceMode(circuit, PerformanceMode::AUTOMATIC, 0);
  EXPECT_EQ(circuit.max_bond_dimension, 37u);  // 26 qubits, not 20
  EXPECT_EQ(circuit.performance_mode, PerformanceMode::AUTOMATIC);
  // CUSTOM takes the third argument as the bond dimension unchanged.
  SetPerformanceMode(circuit, PerformanceMode::CUSTOM, 300);
  EXPECT_EQ(circuit.max_bond_dimension, 300u);
  EXPECT_EQ(circuit.performance_mode, PerformanceMode::CUSTOM);
}

// Each case names itself, gives the instructions and gives the three results
// FindTerminalMeasurements should store.
struct TerminalCase {
  const char* what;
  std::vector<InstructionPtr> instructions;
  int64_t first_measure_index;
  bool terminal;
  bool sequential;
};

TEST(RunPreparation, TerminalMeasurementDetection) {
  const auto h = [](int64_t q) { return Op(GateH, {q}); };
  const auto cx = [] { return Op(GateCx, {0, 1}); };
  std::vector<TerminalCase> cases;
  cases.push_back({"gates then measurements in qubit order", {h(0), cx(), Measure(0, 0), Measure(1, 1)}, 2, true, true});
  cases.push_back({"measurements out of qubit order", {h(0), cx(), Measure(1, 1), Measure(0, 0)}, 2, true, false});
  cases.push_back({"a gate after a measurement", {h(0), Measure(0, 0), Op(GateX, {0})}, 1, false, false});
  cases.push_back({"no measurement", {h(0), h(1), cx(), h(0), h(1)}, 5, false, false});
  // first_measure_index is the index of the first top-level instruction that holds a measurement
  // or a reset, or the list size when there is none (5 for the case above, 0 when empty); a reset
  // makes a circuit non-terminal.
  cases.push_back({"reset first", {Op(GateReset, {0}), Measure(0, 0), Measure(1, 1)}, 0, false, false});
  cases.push_back({"empty", {}, 0, false, false});
  // A block counts as a whole: its index, 1, is the first measure index, and measuring inside it
  // stops the circuit being terminal.
  cases.push_back({"measurement inside a block", {h(0), Block({h(1), Measure(1, 1)}), Measure(0, 0)}, 1, false, false});
  cases.push_back({"reset inside a nested block", {h(0), Block({Block({Op(GateReset, {1})})})}, 1, false, false});
  cases.push_back({"kind-42 barrier, i and id may follow",
                   {h(0), Measure(0, 0), Op(GateBarrierAlt, {0, 1}), Op(GateI, {1}), Op(GateId, {0}), Measure(1, 1)},
                   1, true, true});
  cases.push_back({"a kind-43 barrier may not", {Measure(0, 0), Op(GateBarrier, {1}), Measure(1, 1)}, 0, false, false});
  cases.push_back({"a reset after a measurement", {Measure(0, 0), Op(GateReset, {1})}, 0, false, false});
  // Measuring one qubit twice is still terminal, but it is not sequential.
  cases.push_back({"same qubit twice", {Measure(0, 0), Measure(0, 1)}, 0, true, false});
  cases.push_back({"a single measurement", {h(1), Measure(1, 0)}, 1, true, true});

  for (TerminalCase& c : cases) {
    auto circuit = CircuitOf(std::move(c.instructions));
    // Set to true beforehand, so a case expecting false shows that the flag is overwritten rather
    // than left alone.
    circuit->sequential_measurements = true;  // left over from an earlier run
    FindTerminalMeasurements(*circuit);
    EXPECT_EQ(circuit->first_measure_index, c.first_measure_index) << c.what;
    EXPECT_EQ(circuit->terminal_measurements, c.terminal) << c.what;
    EXPECT_EQ(circuit->sequential_measurements, c.sequential) << c.what;
  }
}

// Sequential needs the measured qubits to rise by one at a time; they need not start at 0, and the
// clbits (0, 1, 0) do not matter.
TEST(RunPreparation, SequentialMeasurementsOverFourQubits) {
  auto ascending = CircuitOf({Measure(1, 0), Measure(2, 1), Measure(3, 0)}, 4);
  FindTerminalMeasurements(*ascending);
  EXPECT_TRUE(ascending->sequential_measurements);
  // Qubits 0, 2, 3 skip qubit 1, so the measurements are terminal but not sequential.
  auto gap = CircuitOf({Measure(0, 0), Measure(2, 1), Measure(3, 0)}, 4);
  FindTerminalMeasurements(*gap);
  EXPECT_TRUE(gap->terminal_measurements);
  EXPECT_FALSE(gap->sequential_measurements);
}

// The circuit always has three qubits whatever the layout length; the function returns the text
// after ApplyFinalLayout has changed it in place.
std::string Laid(std::vector<int64_t> layout, std::string bits) {
  auto circuit = Circuit(3);
  circuit->final_layout = std::move(layout);
  ApplyFinalLayout(*circuit, bits);
  return bits;
}

TEST(RunPreparation, FinalLayoutMovesPositionPToLayoutP) {
  // Layout {2, 0, 1}: the '1' at position 0 moves to position 2, and the two zeros fill positions
  // 0 and 1, giving "001".
  EXPECT_EQ(Laid({2, 0, 1}, "100"), "001");
  EXPECT_EQ(Laid({}, "100"), "100");
  EXPECT_EQ(Laid({2, 0}, "100"), "100");       // text longer than the layout
  EXPECT_EQ(Laid({0, 0, 1}, "110"), "100");    // first occurrence wins; position 2 is named by none
  EXPECT_EQ(Laid({1, 0, 3, 2}, "1100"), "1100");
  // The '1' at position 0 goes to layout[0] = 1, giving "0100".
  EXPECT_EQ(Laid({1, 0, 3, 2}, "1000"), "0100");
  EXPECT_EQ(Laid({3, 2, 1, 0}, "1101"), "1011");
  EXPECT_EQ(Laid({-1, 0, 1}, "011"), "111");  // a negative entry names nothing
}

TEST(RunPreparation, FinalLayoutLongerThanTheTextUsesOnlyPositionsInsideIt) {
  // Positions 2 and 3 lie past the text and take no part; targets 2 and 3 are
  // outside it too. Only p = 1 -> 0 remains: character 1 moves to position 0.
  EXPECT_EQ(Laid({3, 0, 1, 2}, "10"), "00");
  // p = 0 sends '1' to position 1 and p = 1 sends '0' to position 0; entries 2 to 4 lie past the
  // two-character text, so the result is "01".
  EXPECT_EQ(Laid({1, 0, 0, 1, 7}, "10"), "01");
  EXPECT_EQ(Laid({5, 6, 7}, "1"), "1");
  std::string empty;
  // An empty text stays empty whatever the layout.
  EXPECT_EQ(Laid({0, 1}, empty), "");
}

// The instructions of a list as "opcode:qubit" texts, blocks as their bodies in brackets.
std::string Describe(const InstructionList& list) {
  // A leaf is written as its opcode and first qubit, so every leaf must have at least one qubit; a
  // composite is written as its nested list in brackets, built recursively.
  std::string text;
  for (const InstructionPtr& instruction : list) {
    if (!text.empty()) text += " ";
    if (instruction->IsComposite()) {
      text += '[';
      text += Describe(instruction->nested);
      text += ']';
    } else {
      text += std::to_string(instruction->opcode) + ":" + std::to_string(instruction->qubits.front());
    }
  }
  return text;
}

TEST(RunPreparation, RemovingFinalMeasurementsWalksBlocksFromTheBack) {
  // 41 measure, 43 barrier, 1 h. Qubit 1's last measurement sits inside the
  // block after its barrier and goes; the barrier before it stays (a measurement
  // follows it). Qubit 0's measurement is followed by nothing; qubit 2's barrier
  // is the last thing on it.
  auto circuit = CircuitOf({Op(GateH, {1}), Measure(0, 0), Op(GateBarrier, {1}),
                            Block({Measure(1, 1), Op(GateH, {2}), Op(GateBarrier, {2})})},
                           3);
  // With false the function returns a new circuit and leaves the original's instructions
  // unchanged, as the check on the original below shows.
  auto copy = RemoveFinalMeasurements(*circuit, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Describe(copy->instruction_list), "1:1 43:1 [1:2]");
  // 3 is the size of the copy's list: no measurement is left, and the index then equals the list
  // size.
  EXPECT_EQ(copy->first_measure_index, 3);
  EXPECT_EQ(Describe(circuit->instruction_list), "1:1 41:0 43:1 [41:1 1:2 43:2]");

  // With true the same removal happens on the circuit itself and nullptr is returned.
  EXPECT_EQ(RemoveFinalMeasurements(*circuit, true), nullptr);
  EXPECT_EQ(Describe(circuit->instruction_list), "1:1 43:1 [1:2]");
}

}  // namespace
}  // namespace zentrix
