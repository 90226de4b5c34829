/*
 * Tests how a gate applies and reports a classical condition on the instructions it names. A gate
 * collects handles to instructions appended to a circuit's list, through AddInstruction, or owns a
 * block through AdoptInstruction, and SetCircuit gives it the circuit whose classical registers
 * turn a clbit index into a register name. c_if writes one condition onto each instruction still
 * alive, and condition() and condition_bits() read it back from them. The tests also remove the
 * instructions or the circuit to show that a stale gate then acts on nothing, and they check the
 * repr text and the subclass defaults.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "circuit/gate_classes.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// c0 (2 bits, start 0) and c1 (2 bits, start 2) on three qubits.
std::unique_ptr<QuantumCircuit> Circuit() {
  return std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(3, "q")}, std::vector<AncillaRegisterPtr>{},
      std::vector<ClassicalRegisterPtr>{std::make_shared<ClassicalRegister>(2, "c0"),
                                        std::make_shared<ClassicalRegister>(2, "c1")},
      "g", 0.0);
}

// What a list-form h returns: one gate naming an H on each of the qubits.
HGate HOnQubits(QuantumCircuit& circuit, std::vector<uint64_t> qubits, const std::string& label = "") {
  // Appends one H per qubit and registers each new instruction with the gate before setting the
  // name, num_qubits = 1 and the circuit, as the library's list form does.
  HGate gate(label);
  for (uint64_t qubit : qubits) {
    circuit.AppendH(qubit, circuit.instruction_list, label);
    gate.AddInstruction(circuit.instruction_list.back());
  }
  gate.name = label;
  gate.num_qubits = 1;
  gate.SetCircuit(circuit);
  return gate;
}

TEST(Gate, ConditionOnAClbitNamesItsRegister) {
  auto circuit = Circuit();
  HGate gate = HOnQubits(*circuit, {0, 1, 2});
  EXPECT_EQ(gate.condition(), "");
  EXPECT_TRUE(gate.condition_bits().empty());

  // Clbit 3 lies in c1 (start 2) at offset 1, hence "c1[1]"; the later c_if(0, 0) replaces this
  // condition on every instruction.
  gate.c_if(3, 1);
  EXPECT_EQ(gate.condition(), "c1[1] == 1");
  EXPECT_EQ(gate.condition_bits(), std::vector<int64_t>({3}));
  gate.c_if(0, 0);
  EXPECT_EQ(gate.condition(), "c0[0] == 0");
  for (const InstructionPtr& instruction : circuit->instruction_list) {
    EXPECT_TRUE(instruction->condition.is_set);
    EXPECT_EQ(instruction->condition.kind, ConditionOnClbit);
    EXPECT_EQ(instruction->condition.clbit, 0);
  }

  gate.c_if(9, 1);  // accepted; only naming it fails
  try {
    gate.condition();
    ADD_FAILURE() << "named";
  } catch (const RunTimeError& error) {
    // The failure happens only when reading the condition, because no register holds bit 9, and
    // the message names the index.
    EXPECT_STREQ(error.what(), "Invalid Classical Bit Index: 9");
  }
}

TEST(Gate, ConditionOnARegisterKeepsItsValues) {
  auto circuit = Circuit();
  HGate gate = HOnQubits(*circuit, {0, 1, 2});
  gate.c_if(4, 1);
  auto c1 = std::make_unique<ClassicalRegister>(*circuit->classical_registers[1]);
  // A register condition replaces the clbit condition and stores its own copy of name, start and
  // size, so its bits come out as {2, 3} from start 2 and size 2.
  gate.c_if(*c1, 2);
  c1.reset();  // the caller's register is gone; the condition kept what it needs
  EXPECT_EQ(gate.condition(), "c1 == 2");
  EXPECT_EQ(gate.condition_bits(), std::vector<int64_t>({2, 3}));
  for (const InstructionPtr& instruction : circuit->instruction_list) {
    const ClassicalCondition& condition = instruction->condition;
    EXPECT_EQ(condition.kind, ConditionOnRegister);
    EXPECT_EQ(condition.value, 2u);
    EXPECT_EQ(condition.clbit, 4);  // the old bit stays and no longer matters
    EXPECT_EQ(condition.classical_register.name, "c1");
    EXPECT_EQ(condition.classical_register.start, 2);
    EXPECT_EQ(condition.classical_register.size, 2);
  }

  ClassicalRegister empty(0, "e");
  // A zero-size register is accepted and yields no condition bits.
  gate.c_if(empty, 0);
  EXPECT_TRUE(gate.condition_bits().empty());
}

TEST(Gate, CompositeBlockAloneIsConditioned) {
  auto circuit = Circuit();
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->label = "ccx";
  block->qubits = {0, 1, 2};
  circuit->instruction_list.push_back(block);
  circuit->AppendH(2, block->nested, "");
  CCXGate gate;
  gate.AddInstruction(block);
  gate.SetCircuit(*circuit);
  // For a composite block, only the top-level instruction takes the condition; its nested H is
  // left unconditioned.
  gate.c_if(*circuit->classical_registers[0], 3);
  EXPECT_TRUE(block->condition.is_set);
  EXPECT_FALSE(block->nested.front()->condition.is_set);
}

TEST(Gate, WithoutCircuitOrInstructions) {
  // A block made for the gate itself, as a circuit-to-gate conversion does, and no circuit.
  Gate gate("blk");
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  // The adopted block stays alive after the local pointer is reset, so the gate still has one live
  // instruction; with no circuit there is no register name, so the text begins with " ==".
  gate.AdoptInstruction(block);
  block.reset();
  gate.c_if(0, 1);
  EXPECT_EQ(gate.condition(), " == 1");
  EXPECT_EQ(gate.LiveInstructions().size(), 1u);

  HGate empty;
  // A gate with no instructions accepts c_if silently but throws out_of_range on any read.
  EXPECT_NO_THROW(empty.c_if(0, 1));
  EXPECT_THROW(empty.condition(), std::out_of_range);
  EXPECT_THROW(empty.condition_bits(), std::out_of_range);
  EXPECT_FALSE(empty.is_parameterized());
  EXPECT_EQ(empty.circuit(), nullptr);
}

TEST(Gate, StaleGateNeitherCrashesNorActs) {
  enum Removal { Cleared, ListReplaced, CircuitDestroyed };
  // Each way of removing the instructions leaves the gate with no live ones: c_if then does
  // nothing and the readers throw.
  for (Removal removal : {Cleared, ListReplaced, CircuitDestroyed}) {
    SCOPED_TRACE(removal);
    auto circuit = Circuit();
    HGate gate = HOnQubits(*circuit, {0, 1});
    gate.c_if(1, 1);
    ClassicalRegister c0 = *circuit->classical_registers[0];
    switch (removal) {
      case Cleared:
        circuit->instruction_list.clear();
        break;
      case ListReplaced:
        circuit->instruction_list = InstructionList();
        break;
      case CircuitDestroyed:
        circuit.reset();
        break;
    }
    EXPECT_NO_THROW(gate.c_if(c0, 1));
    EXPECT_NO_THROW(gate.c_if(0, 0));
    EXPECT_THROW(gate.condition(), std::out_of_range);
    EXPECT_THROW(gate.condition_bits(), std::out_of_range);
    EXPECT_TRUE(gate.LiveInstructions().empty());
    if (circuit) {
      // An instruction appended later is not picked up by the old gate, so its c_if leaves it
      // unconditioned.
      circuit->AppendH(0, circuit->instruction_list, "");  // new instructions are not the gate's
      gate.c_if(0, 1);
      EXPECT_FALSE(circuit->instruction_list.front()->condition.is_set);
    } else {
      EXPECT_EQ(gate.circuit(), nullptr);
    }
  }
}

TEST(Gate, ActsOnTheInstructionsThatRemain) {
  auto circuit = Circuit();
  HGate gate = HOnQubits(*circuit, {0, 1, 2});
  circuit->instruction_list.erase(circuit->instruction_list.begin());
  gate.c_if(2, 1);
  EXPECT_EQ(gate.LiveInstructions().size(), 2u);
  // After the first H is erased, the two that remain take the condition; clbit 2 is offset 0 of
  // c1.
  EXPECT_EQ(gate.condition(), "c1[0] == 1");
  for (const InstructionPtr& instruction : circuit->instruction_list) EXPECT_TRUE(instruction->condition.is_set);
}

TEST(Gate, CircuitGoneButBlockAliveFallsBackToNoCircuit) {
  Gate gate;
  auto block = std::make_shared<Instruction>();
  {
    auto circuit = Circuit();
    gate.SetCircuit(*circuit);
    gate.AdoptInstruction(block);
  }
  gate.c_if(3, 1);
  // The block outlives the circuit the gate was given, so the text falls back to the form used
  // when there is no circuit.
  EXPECT_EQ(gate.condition(), " == 1");
}

TEST(Gate, Text) {
  EXPECT_EQ(HGate().repr(),
            "Gate(label = ,name = ,unit = dt,mutable = True,parameterized = False,qubits = 0,classical_bits = 0,"
            "'parameters': [])");
  RXGate rx("a");
  rx.name = "a";
  rx.num_qubits = 1;
  rx.param_texts = {"0.5"};
  EXPECT_EQ(rx.repr(),
            "Gate(label = a,name = a,unit = dt,mutable = True,parameterized = False,qubits = 1,classical_bits = 0,"
            "'parameters': ['0.5'])");
  Gate valued("v");
  valued.params = {0.5, -2.0};
  valued.param_texts = {"ignored"};
  valued.parameterized = true;
  valued.num_clbits = 2;
  // When numeric params exist they are printed with six decimals in place of param_texts;
  // otherwise the texts are printed quoted, as for rx.
  EXPECT_EQ(valued.repr(),
            "Gate(label = v,name = ,unit = dt,mutable = True,parameterized = True,qubits = 0,classical_bits = 2,"
            "'parameters': ['0.500000','-2.000000'])");
}

TEST(Gate, SubclassesAreGates) {
  std::unique_ptr<Gate> gate = std::make_unique<RVGate>("l");
  EXPECT_NE(dynamic_cast<RVGate*>(gate.get()), nullptr);
  EXPECT_EQ(gate->label, "l");
  CTGate ct;
  // A default-constructed gate starts with unit "dt" and is_mutable set to true.
  EXPECT_EQ(ct.unit, "dt");
  EXPECT_TRUE(ct.is_mutable);
}

}  // namespace
}  // namespace zentrix
