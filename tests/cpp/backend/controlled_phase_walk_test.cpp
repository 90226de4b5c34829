// Finding the multi-controlled phase in a block's body by what its gates do, and
// the executor handing it to an engine that takes it in one step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "backend/controlled_phase_walk.hpp"
#include "backend_test_support.hpp"
#include "circuit/parameter_binding.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;


// The block the append step just added is the circuit's last instruction.
Instruction& Last(QuantumCircuit& circuit) { return *circuit.instruction_list.back(); }

// The body is walked from its start, so index must be below the body's size.
Instruction& BodyAt(Instruction& block, size_t index) {
  auto at = block.nested.begin();
  std::advance(at, index);
  return **at;
}

// For each block of the phase family, the walk is checked for its start index in the body, its
// gate count, its qubits and its angle.
TEST(ControlledPhaseWalk, FoundInTheBlocksOfThePhaseFamily) {
  struct Case {
    const char* name;
    std::function<void(QuantumCircuit&)> append;
    int64_t first;
    int64_t controls;
    double angle;
  };
  // For mcy, mch and mcx the walk follows some leading body gates (it starts at index 2, 1 and 1),
  // and its angle is pi. mcu3 counts only its first walk.
  const Case cases[] = {
      {"mcp", [](QuantumCircuit& c) { mcp(c, 0.7, {4, 0, 2}, 5); }, 0, 3, 0.7},
      {"mcp two controls", [](QuantumCircuit& c) { mcp(c, -2.5, {1, 3}, 0); }, 0, 2, -2.5},
      {"mcr1", [](QuantumCircuit& c) { mcr1(c, 1.9, {0, 1, 2, 3}, 5); }, 0, 4, 1.9},
      {"mcz", [](QuantumCircuit& c) { mcz(c, {0, 1, 2}, 4); }, 0, 3, kPi},
      {"mcy", [](QuantumCircuit& c) { mcy(c, {0, 1, 5}, 2); }, 2, 3, kPi},
      {"mch", [](QuantumCircuit& c) { mch(c, {2, 3}, 1); }, 1, 2, kPi},
      {"mcx five controls", [](QuantumCircuit& c) { mcx(c, {0, 1, 2, 3, 4}, 5); }, 1, 5, kPi},
      // mcu3: its first walk, the phase of lambda; the cu walk after it stays gates.
      {"mcu3", [](QuantumCircuit& c) { mcu3(c, 0.3, 0.4, 0.5, {0, 1}, 2); }, 0, 2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Six qubits are enough for every case's largest index, 5.
    auto circuit = MakeTestCircuit(6, 0);
    c.append(*circuit);
    const auto walk = FindControlledPhaseWalk(Last(*circuit));
    ASSERT_TRUE(walk.has_value());
    EXPECT_EQ(walk->first, c.first);
    // 2^c - 1 phase steps and 2^c - 2 cx gates.
    EXPECT_EQ(walk->count, (int64_t{1} << (c.controls + 1)) - 3);
    // The walk reports the block's own qubit list, in its order.
    EXPECT_EQ(walk->qubits, Last(*circuit).qubits);
    EXPECT_NEAR(walk->angle, c.angle, 1e-12);
  }
}

// While the angle is an unbound parameter no walk is found. Binding t to 1.25 makes the same body
// match, with that value as the angle.
TEST(ControlledPhaseWalk, BoundParameterGivesItsValue) {
  auto circuit = MakeTestCircuit(4, 0);
  mcp(*circuit, Parameter("t"), {0, 1, 2}, 3);
  EXPECT_FALSE(FindControlledPhaseWalk(Last(*circuit)).has_value());
  AssignParametersInList(circuit->instruction_list, ParameterValues({{"t", 1.25}}));
  const auto walk = FindControlledPhaseWalk(Last(*circuit));
  ASSERT_TRUE(walk.has_value());
  EXPECT_NEAR(walk->angle, 1.25, 1e-12);
}

// Each case starts from an mcp with controls 0, 1, 2 and target 3. It first checks that a walk is
// found, then changes one detail of the body or block and expects no match.
TEST(ControlledPhaseWalk, OtherBodiesAreNotTakenForOne) {
  struct Case {
    const char* name;
    std::function<void(Instruction&)> change;
  };
  // Body indices name single gates in the walk: 0 is a phase step, 1 a cx, and the last is dropped
  // for a missing step.
  const Case cases[] = {
      {"one step's angle", [](Instruction& b) { BodyAt(b, 4).params[0] += 0.01; }},
      {"a cx reversed", [](Instruction& b) { std::swap(BodyAt(b, 1).qubits[0], BodyAt(b, 1).qubits[1]); }},
      {"a step between controls", [](Instruction& b) { BodyAt(b, 0).qubits = {1, 2}; }},
      {"a conditioned step", [](Instruction& b) { BodyAt(b, 2).condition.is_set = true; }},
      {"a step on an outside qubit", [](Instruction& b) { BodyAt(b, 0).qubits[1] = 4; }},
      {"a repeated block qubit", [](Instruction& b) { b.qubits[1] = b.qubits[0]; }},
      {"a missing step", [](Instruction& b) { b.nested.erase(std::prev(b.nested.end())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto circuit = MakeTestCircuit(5, 0);
    mcp(*circuit, 0.9, {0, 1, 2}, 3);
    ASSERT_TRUE(FindControlledPhaseWalk(Last(*circuit)).has_value());
    c.change(Last(*circuit));
    EXPECT_FALSE(FindControlledPhaseWalk(Last(*circuit)).has_value());
  }
  // One control: the block holds the plain controlled gate.
  auto circuit = MakeTestCircuit(3, 0);
  // A single control leaves nothing for the walk to find.
  mcp(*circuit, 0.9, {0}, 1);
  EXPECT_FALSE(FindControlledPhaseWalk(Last(*circuit)).has_value());
}

// mcx with five controls on seven qubits runs once through an engine that declines the walk and
// once through one that takes it.
TEST(ControlledPhaseWalk, ExecutorHandsTheWalkToAnEngineThatTakesIt) {
  for (const bool takes : {false, true}) {
    SCOPED_TRACE(takes);
    auto [holder, engine] = MakeRecordingHolder(7, 0);
    engine->takes_controlled_phase = takes;
    auto circuit = MakeTestCircuit(7, 0);
    mcx(*circuit, {0, 1, 2, 3, 4}, 6);
    PrepareForRun(*circuit, 1);
    holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);

    // For five controls, 31 phase steps plus 30 cx gates: (1 << 6) - 3 = 61.
    const size_t walkGates = (size_t{1} << 6) - 3;
    const auto phases = engine->CallsStartingWith("ControlledPhase");
    // The walk's two-qubit gates are counted whether they reach the engine as TwoQubit or as
    // ApplyCX calls.
    const auto twoQubitCalls = engine->CallsStartingWith("TwoQubit").size() + engine->CallsStartingWith("ApplyCX").size();
    if (takes) {
      // One call carries the controls 0 to 4, the target 6 and the angle pi, and replaces all 61
      // gates.
      EXPECT_EQ(phases, (std::vector<std::string>{"ControlledPhase(0,1,2,3,4,6," + std::to_string(kPi) + ")"}));
      EXPECT_EQ(twoQubitCalls, 0u);
    } else {
      EXPECT_TRUE(phases.empty());
      EXPECT_EQ(twoQubitCalls, walkGates);
    }
    // The H on either side runs as before. A body kept as its description ran as one
    // step with the block's timestamps; a body that was made has them on every gate.
    EXPECT_EQ(engine->CallsStartingWith("ApplyH").size() + engine->CallsStartingWith("OneQubit").size(), 2u);
    if (takes) {
      EXPECT_NE(Last(*circuit).start_time, 0);
    } else {
      for (const InstructionPtr& gate : Last(*circuit).nested) EXPECT_NE(gate->start_time, 0);
    }
  }
}

// The block is conditioned on clbit 0 equalling 1, and the engine's clbit is set to 0, then 1.
TEST(ControlledPhaseWalk, ConditionOnTheBlockStillDecides) {
  for (const long bit : {0L, 1L}) {
    SCOPED_TRACE(bit);
    auto [holder, engine] = MakeRecordingHolder(4, 1);
    engine->takes_controlled_phase = true;
    engine->clbits[0] = bit;
    auto circuit = MakeTestCircuit(4, 1);
    mcp(*circuit, 0.5, {0, 1, 2}, 3);
    Last(*circuit).condition.is_set = true;
    Last(*circuit).condition.clbit = 0;
    Last(*circuit).condition.value = 1;
    PrepareForRun(*circuit, 1);
    holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);
    // The one-step call happens only when the condition holds. In neither case does the body fall
    // back to two-qubit gates.
    EXPECT_EQ(engine->CallsStartingWith("ControlledPhase").size(), static_cast<size_t>(bit));
    EXPECT_TRUE(engine->CallsStartingWith("TwoQubit").empty());
  }
}

}  // namespace
}  // namespace zentrix
