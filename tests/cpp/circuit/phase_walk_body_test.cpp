// A multi-controlled gate's body kept as its description: the same instructions as
// the appenders make, made only when read and within the budget, shared by copies
// and mapped in place.
#include <gtest/gtest.h>

#include "circuit/instruction.hpp"
#include "circuit/phase_walk_body.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/instruction_budget.hpp"
#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/transform_test_support.hpp"

namespace zentrix::testing {
namespace {

// The walk through the appenders: a list that already holds an instruction is no whole body.
InstructionList AppendedWalk(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target,
                             Gates step, double theta, const std::vector<double>& values) {
  // The placeholder makes the list non-empty, so SynthesizeMultiControlled appends each gate one
  // at a time instead of keeping a pending walk. Erasing the placeholder afterwards leaves only
  // the appended gates.
  InstructionList list;
  list.push_back(std::make_shared<Instruction>());
  EXPECT_EQ(SynthesizeMultiControlled(circuit, controls, target, step, values, list, theta, "w"), 0);
  list.erase(list.begin());
  return list;
}

// Compares every field the instructions carry, pair by pair in order. The size check is an ASSERT
// so the paired iterator cannot run past the end of appended when the lengths differ.
void ExpectSameInstructions(const InstructionList& made, const InstructionList& appended) {
  ASSERT_EQ(made.size(), appended.size());
  auto other = appended.begin();
  for (const InstructionPtr& instruction : made) {
    const Instruction& expected = **other++;
    EXPECT_EQ(instruction->opcode, expected.opcode);
    EXPECT_EQ(instruction->qubits, expected.qubits);
    EXPECT_EQ(instruction->params, expected.params);
    EXPECT_EQ(instruction->label, expected.label);
    EXPECT_EQ(instruction->double_precision, expected.double_precision);
    EXPECT_EQ(instruction->matrix, expected.matrix);
    EXPECT_EQ(instruction->matrix_float, expected.matrix_float);
  }
}

// Covers both precisions, the three step gates and two control sets (two and four controls) on
// target 6 with theta 0.9, checking each pending body against the gate-by-gate walk.
TEST(PhaseWalkBody, MakesWhatTheAppendersMake) {
  for (const bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const Gates step : {GateCp, GateCu1, GateCu}) {
      // The cu steps' phi, lambda and gamma; the others take none.
      const std::vector<double> values = step == GateCu ? std::vector<double>{-0.4, 1.3, 0.2} : std::vector<double>{};
      for (const std::vector<int64_t>& controls : std::vector<std::vector<int64_t>>{{3, 0}, {4, 1, 5, 2}}) {
        SCOPED_TRACE(std::to_string(controls.size()) + " controls, precision " + std::to_string(double_precision));
        auto circuit = MakeCircuit(7);
        InstructionList body;
        ASSERT_EQ(SynthesizeMultiControlled(*circuit, controls, 6, step, values, body, 0.9, "w"), 0);
        ASSERT_TRUE(body.PendingWalk());
        // size() answers without making instructions: n controls give 2^(n+1) − 3 gates, so 2
        // controls give 8 − 3 = 5 and 4 controls give 32 − 3 = 29.
        EXPECT_EQ(body.size(), (size_t{1} << (controls.size() + 1)) - 3);
        ASSERT_TRUE(body.PendingWalk()) << "size() made the instructions";
        const InstructionList appended = AppendedWalk(*circuit, controls, 6, step, 0.9, values);
        // The range-for inside ExpectSameInstructions goes through begin(), and that is the read
        // that makes the instructions, so the walk is no longer pending afterwards.
        ExpectSameInstructions(body, appended);
        EXPECT_FALSE(body.PendingWalk());
      }
    }
  }
}

// Target gates with the same controls, target and label, added before and after the walk, join the
// pending body instead of making it.
TEST(PhaseWalkBody, GatesOnTheTargetAndWalksFollowInOrder) {
  auto circuit = MakeCircuit(5);
  InstructionList body;
  const std::vector<int64_t> controls = {0, 2, 3};
  ASSERT_EQ(AppendTargetGate(*circuit, controls, 1, GateRy, {0.3}, body, "w"), 0);
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, controls, 1, GateCp, {}, body, 0.9, "w"), 0);
  ASSERT_EQ(AppendTargetGate(*circuit, controls, 1, GateH, {}, body, "w"), 0);
  ASSERT_TRUE(body.PendingWalk());
  // Two target gates plus the three-control walk: 2 + (16 − 3) = 15.
  EXPECT_EQ(body.size(), 2 + (size_t{1} << 4) - 3);
  // Another label (or other qubits) is not the same body: its gates are made.
  InstructionList other = body;
  ASSERT_EQ(AppendTargetGate(*circuit, controls, 1, GateH, {}, other, "v"), 0);
  EXPECT_FALSE(other.PendingWalk());

  // The reference is built with the per-gate appenders on a list seeded with a placeholder, so the
  // walk in the middle is also appended gate by gate.
  InstructionList appended;
  appended.push_back(std::make_shared<Instruction>());
  ASSERT_EQ(circuit->AppendRY(1, appended, "w", 0.3), 0);
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, controls, 1, GateCp, {}, appended, 0.9, "w"), 0);
  ASSERT_EQ(circuit->AppendH(1, appended, "w"), 0);
  appended.erase(appended.begin());
  ExpectSameInstructions(body, appended);
}

// With 25 controls the walk would need 2^26 − 3 = 67108861 instructions. size() still reports that
// count, but any read is refused.
TEST(PhaseWalkBody, ReadingPastTheInstructionBudgetIsRefusedBeforeAnythingIsMade) {
  auto circuit = MakeCircuit(27);
  std::vector<int64_t> controls(25);
  for (size_t k = 0; k < controls.size(); ++k) controls[k] = static_cast<int64_t>(k);
  InstructionList body;
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, controls, 26, GateCu1, {}, body, 0.5, ""), 0);
  EXPECT_EQ(body.size(), (size_t{1} << 26) - 3);
  size_t visited = 0;
  // The refusal comes before the callback runs even once, so visited must stay zero.
  EXPECT_THROW(body.PendingWalk()->ForEachInstruction([&](const InstructionPtr&) { ++visited; }),
               InstructionBudgetError);
  EXPECT_THROW(body.begin(), InstructionBudgetError);
  EXPECT_EQ(visited, 0U);
  EXPECT_TRUE(body.PendingWalk()) << "a refused read changed the body";
  EXPECT_STREQ(InstructionBudgetError().what(), "Error E3: Insufficient memory.");
}

TEST(PhaseWalkBody, CopiesShareAndMapsFollowWithoutMaking) {
  auto circuit = MakeCircuit(6);
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->qubits = {0, 1, 2, 3};
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, {0, 1, 2}, 3, GateCp, {}, block->nested, 0.4, "w"), 0);
  InstructionList list;
  list.push_back(block);

  const InstructionList copy(list);
  // Comparing the pointers shows that the copy shares the same pending walk object and has not
  // made the instructions.
  EXPECT_EQ(copy.front()->nested.PendingWalk(), block->nested.PendingWalk());

  const std::vector<int64_t> qubit_map = {5, 4, 3, 2, 1, 0};
  InstructionList mapped;
  CopyInstructionListMapped(list, mapped, qubit_map, {});
  const InstructionList& mapped_body = mapped.front()->nested;
  ASSERT_TRUE(mapped_body.PendingWalk());
  // The walk's qubits {0, 1, 2, 3} go through the map 5 − k, giving 5, 4, 3, 2.
  EXPECT_EQ(mapped_body.PendingWalk()->qubits, (std::vector<int64_t>{5, 4, 3, 2}));
  EXPECT_TRUE(block->nested.PendingWalk()) << "mapping made the source's instructions";
  EXPECT_TRUE(InstructionListsEqual(list, copy));

  // The mapped walk makes the mapped instructions of the original walk.
  InstructionList made_then_mapped;
  // begin() forces the source body to make its instructions, so this second mapping works on made
  // instructions; both routes must give the same result.
  block->nested.begin();
  ASSERT_FALSE(block->nested.PendingWalk());
  CopyInstructionListMapped(list, made_then_mapped, qubit_map, {});
  ExpectSameInstructions(mapped_body, made_then_mapped.front()->nested);

  // A three-entry map cannot cover qubit 3 of the body, so the copy is refused with RunTimeError.
  EXPECT_THROW(CopyInstructionListMapped(copy, mapped, {0, 1, 2}, {}), RunTimeError);
}

TEST(PhaseWalkBody, OnlyWholeBodiesOfValidDistinctQubitsAreKept) {
  auto circuit = MakeCircuit(4);
  InstructionList one_control;
  // With a single control the instructions are made at once and no walk is kept.
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, {0}, 3, GateCp, {}, one_control, 0.4, ""), 0);
  EXPECT_FALSE(one_control.PendingWalk());
  InstructionList repeated;
  // A repeated control (1 twice) is refused with RunTimeError.
  EXPECT_THROW(SynthesizeMultiControlled(*circuit, {0, 1, 1}, 3, GateCp, {}, repeated, 0.4, ""), RunTimeError);
  InstructionList outside;
  // Qubit 7 lies outside the 4-qubit circuit and is refused with RunTimeError.
  EXPECT_THROW(SynthesizeMultiControlled(*circuit, {0, 1, 7}, 3, GateCp, {}, outside, 0.4, ""), RunTimeError);
}

}  // namespace
}  // namespace zentrix::testing
