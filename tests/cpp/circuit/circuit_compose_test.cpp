/*
 * Tests how gates and circuits are attached to a target circuit as composite blocks. The body is
 * copied and renumbered: the source's qubits and clbits are matched by position to the lists
 * passed in, the block carries the label, condition and a matrix where one applies, and the mapped
 * target qubits are flagged in qubit_used. Bad mappings and gates with no live instruction are
 * refused with RunTimeError and leave the target as it was. Describe flattens a list into one
 * string, opcodes printed as numbers, so each result is checked in one comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "circuit/circuit_compose.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/circuit_reorder.hpp"
#include "circuit/circuit_to_gate.hpp"
#include "circuit/gate_classes.hpp"
#include "foundation/constant_matrices.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

std::unique_ptr<QuantumCircuit> Circuit(uint64_t qubits, uint64_t clbits, const std::string& name) {
  return MakeCircuitFromCounts(qubits, clbits, name, 0.0);
}

// A bare instruction with only opcode, qubits and clbits set, enough for Describe and the
// remapping checks.
InstructionPtr Op(Gates opcode, std::vector<int64_t> qubits, std::vector<int64_t> clbits = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->clbits = std::move(clbits);
  return instruction;
}

// "opcode(qubits|clbits)", blocks as "label[qubits]{body}".
std::string Describe(const InstructionList& list) {
  std::string text;
  auto bits = [](const std::vector<int64_t>& indices) {
    std::string joined;
    for (int64_t i : indices) {
      if (!joined.empty()) joined += ',';
      joined += std::to_string(i);
    }
    return joined;
  };
  // Blocks recurse into their nested list; the clbit part is printed only when there are clbits.
  for (const InstructionPtr& instruction : list) {
    if (!text.empty()) text += " ";
    if (instruction->IsComposite()) {
      text += instruction->label + "[" + bits(instruction->qubits) + "]{" + Describe(instruction->nested) + "}";
    } else {
      text += std::to_string(instruction->opcode) + "(" + bits(instruction->qubits);
      if (!instruction->clbits.empty()) text += "|" + bits(instruction->clbits);
      text += ")";
    }
  }
  return text;
}

// Gives the RunTimeError text, or "(accepted)" when nothing is thrown, so one EXPECT_EQ covers
// both outcomes; other exception types pass through.
std::string RefusalText(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "(accepted)";
}

// A gate naming a ccx-like block on qubits 3, 4, 5 of a six-qubit circuit,
// whose body (circuit-wide numbering) holds a cx and a nested block.
struct BlockOnHighQubits {
  std::unique_ptr<QuantumCircuit> circuit = Circuit(6, 0, "src");
  Gate gate{"blk"};

  // The same block object goes into the circuit's list and into the gate, so edits made through
  // the circuit show up in the gate.
  BlockOnHighQubits() {
    auto inner = Op(GateComposite, {5});
    inner->label = "inner";
    inner->nested.push_back(Op(GateH, {5}));
    auto block = Op(GateComposite, {3, 4, 5});
    block->label = "blk";
    // The body uses circuit-wide indices 3 to 5, not gate-relative 0 to 2.
    block->nested.push_back(Op(GateCx, {4, 3}));
    block->nested.push_back(inner);
    circuit->instruction_list.push_back(block);
    gate.AddInstruction(block);
    gate.SetCircuit(*circuit);
  }
};

TEST(CircuitCompose, GateBodyQubitsFollowTheirPositionInTheGateInstruction) {
  BlockOnHighQubits source;
  auto target = Circuit(3, 0, "t");
  AppendGate(*target, source.gate, {2, 0, 1}, {});
  // Gate qubit 3 (position 0) -> 2, 4 -> 0, 5 -> 1.
  EXPECT_EQ(Describe(target->instruction_list), "blk[2,0,1]{20(0,2) inner[1]{1(1)}}");
  EXPECT_EQ(target->qubit_used, (std::vector<int64_t>{1, 1, 1}));
  // The source keeps its own numbering.
  EXPECT_EQ(Describe(source.circuit->instruction_list), "blk[3,4,5]{20(4,3) inner[5]{1(5)}}");
}

TEST(CircuitCompose, BodyQubitOutsideTheGateInstructionIsRefusedBeforeAnyChange) {
  BlockOnHighQubits source;
  source.circuit->instruction_list.front()->nested.push_back(Op(GateX, {1}));  // qubit 1 is not one of 3, 4, 5
  auto target = Circuit(3, 0, "t");
  // Both the in-place and the copying form check the body before the target is touched.
  for (bool inplace : {true, false}) {
    EXPECT_EQ(RefusalText([&] { ComposeGate(*target, source.gate, {0, 1, 2}, {}, false, inplace); }),
              "Invalid Qubit Vector Parameter passed to the gate instruction.");
  }
  // Nothing added and no flag set: the refusal came before any change.
  EXPECT_TRUE(target->instruction_list.empty());
  EXPECT_EQ(target->qubit_used, (std::vector<int64_t>{0, 0, 0}));
}

TEST(CircuitCompose, PlainGateBecomesABlockThatAppliesIt) {
  auto source = Circuit(5, 2, "src");
  source->AppendH(4, source->instruction_list, "hh");
  HGate gate("hh");
  gate.AddInstruction(source->instruction_list.back());
  gate.c_if(1, 1);

  auto target = Circuit(2, 2, "t");
  // The body's qubit 4 is the gate's first qubit position, so it lands on target qubit 1.
  AppendGate(*target, gate, {1}, {});
  const Instruction& block = *target->instruction_list.back();
  EXPECT_EQ(Describe(target->instruction_list), "hh[1]{1(1)}");
  // The block holds the Hadamard matrix in both precisions.
  EXPECT_TRUE(block.matrix.isApprox(HadamardMatrixDouble, 1e-6));
  EXPECT_TRUE(block.matrix_float.isApprox(HadamardMatrixFloat, 1e-6f));
  // The condition goes on the block alone, so the gate is not conditioned twice.
  EXPECT_TRUE(block.condition.is_set);
  EXPECT_EQ(block.condition.clbit, 1);
  EXPECT_FALSE(block.nested.front()->condition.is_set);
  EXPECT_EQ(target->qubit_used, (std::vector<int64_t>{0, 1}));
}

TEST(CircuitCompose, MeasurementGateBodyClbitGoesThroughTheClbitMap) {
  auto source = Circuit(2, 2, "src");
  source->instruction_list.push_back(Op(GateMeasure, {1}, {0}));
  MeasGate gate("m");
  gate.AddInstruction(source->instruction_list.back());
  auto target = Circuit(3, 3, "t");
  AppendGate(*target, gate, {2}, {2});
  // Body qubit 1, the gate's only qubit, maps to 2 and body clbit 0 to 2; the label is empty.
  EXPECT_EQ(Describe(target->instruction_list), "[2]{41(2|2)}");
  // Body clbit c lands on clbit_map[c]: clbit 1 has no entry in a one-entry map.
  source->instruction_list.back()->clbits = {1};
  EXPECT_EQ(RefusalText([&] { AppendGate(*target, gate, {2}, {2}); }),
            "Invalid Classical Vector Parameter passed to the gate instruction.");
  // The refused append added nothing.
  EXPECT_EQ(target->instruction_list.size(), 1u);
}

TEST(CircuitCompose, ComposeWithoutListsCoversEveryQubitOfTheTarget) {
  auto other = Circuit(2, 0, "two");
  other->AppendCX(1, 0, other->instruction_list, "");
  auto target = Circuit(5, 0, "five");
  // Empty lists map the other circuit's qubits onto the target's in order, and the block spans all
  // five; with the last argument false the target stays unchanged and a new circuit comes back.
  auto result = ComposeCircuit(*target, *other, {}, {}, false, false);
  EXPECT_EQ(Describe(result->instruction_list), "two[0,1,2,3,4]{20(1,0)}");
  // All five are flagged, including 2 to 4, which the body never uses.
  EXPECT_EQ(result->qubit_used, std::vector<int64_t>(5, 1));
  EXPECT_TRUE(target->instruction_list.empty());
  EXPECT_EQ(target->qubit_used, std::vector<int64_t>(5, 0));
}

TEST(CircuitCompose, CircuitAttachedToItselfHoldsItsEarlierInstructions) {
  auto circuit = Circuit(2, 0, "self");
  circuit->AppendH(0, circuit->instruction_list, "");
  circuit->AppendCX(0, 1, circuit->instruction_list, "");
  // Appends a copy renumbered by {1, 0}: h(0) becomes h(1) and cx(0,1) becomes cx(1,0).
  AppendCircuit(*circuit, *circuit, {1, 0}, {});
  // With the fifth argument true the block goes first, and its body is the three instructions as
  // they stood before the call.
  ComposeCircuit(*circuit, *circuit, {}, {}, true, true);
  EXPECT_EQ(Describe(circuit->instruction_list),
            "self[0,1]{1(0) 20(0,1) self[1,0]{1(1) 20(1,0)}} 1(0) 20(0,1) self[1,0]{1(1) 20(1,0)}");
}

TEST(CircuitCompose, GateWithoutLiveInstructionIsRefusedFirst) {
  auto target = Circuit(1, 0, "t");
  HGate never_appended;
  auto source = Circuit(1, 0, "src");
  source->AppendH(0, source->instruction_list, "");
  HGate stale;
  stale.AddInstruction(source->instruction_list.back());
  // Once the source circuit is gone, the stale gate has no live instruction and is refused like
  // one that never had any.
  source.reset();
  for (const Gate* gate : {static_cast<const Gate*>(&never_appended), static_cast<const Gate*>(&stale)}) {
    // An empty qubit list would be refused too, but the missing instruction comes first.
    EXPECT_EQ(RefusalText([&] { ComposeGate(*target, *gate, {}, {}, false, true); }),
              "The gate has no instruction to attach.");
    // Qubit 5 is out of range for the one-qubit target, yet the missing instruction is reported
    // first.
    EXPECT_EQ(RefusalText([&] { AppendGate(*target, *gate, {5}, {}); }), "The gate has no instruction to attach.");
  }
  EXPECT_TRUE(target->instruction_list.empty());
}

TEST(CircuitCompose, ToGateBlockLivesExactlyAsLongAsItsGate) {
  auto circuit = Circuit(2, 1, "conv");
  circuit->AppendCX(1, 0, circuit->instruction_list, "");
  std::weak_ptr<Instruction> block;
  {
    std::unique_ptr<Gate> gate = BuildCompositeGate(*circuit, {0.5}, "");
    // Only a weak reference is kept, so its expiry shows when the last owner of the block is gone.
    block = gate->LiveInstructions().front();
    circuit.reset();  // the block is a copy: the circuit may go first
    ASSERT_FALSE(block.expired());
    EXPECT_EQ(Describe(block.lock()->nested), "20(1,0)");
    EXPECT_EQ(block.lock()->clbits.size(), 1u);
    // The values given are stored as params, and the block has one clbit, as the circuit does.
    EXPECT_EQ(block.lock()->params, std::vector<double>{0.5});
    EXPECT_TRUE(block.lock()->param_names.empty());
  }
  // Leaving the scope destroyed the gate, the block's last owner.
  EXPECT_TRUE(block.expired());

  auto named = Circuit(1, 0, "named");
  std::unique_ptr<Gate> symbolic = BuildParameterizedCompositeGate(*named, {"theta", "phi"}, "sym");
  const Instruction& symbolic_block = *symbolic->LiveInstructions().front();
  EXPECT_EQ(symbolic_block.param_names, (std::vector<std::string>{"theta", "phi"}));
  EXPECT_TRUE(symbolic_block.params.empty());
  EXPECT_EQ(symbolic_block.label, "sym");
}

TEST(CircuitCompose, ReverseBitsPermutesTheQubitUsedFlags) {
  auto circuit = Circuit(4, 0, "rb");
  circuit->AppendH(0, circuit->instruction_list, "");
  circuit->AppendCX(0, 1, circuit->instruction_list, "");
  // In four qubits, qubit i becomes 3 - i: h(0) goes to 3 and cx(0,1) to cx(3,2).
  auto reversed = ReverseBits(*circuit);
  EXPECT_EQ(reversed->qubit_used, (std::vector<int64_t>{0, 0, 1, 1}));
  EXPECT_EQ(Describe(reversed->instruction_list), "1(3) 20(3,2)");
  // The source keeps its flags, since ReverseBits returns a new circuit.
  EXPECT_EQ(circuit->qubit_used, (std::vector<int64_t>{1, 1, 0, 0}));
}

}  // namespace
}  // namespace zentrix
