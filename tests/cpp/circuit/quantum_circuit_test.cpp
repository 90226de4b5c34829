/*
 * Checks how QuantumCircuit lays out, names and looks up its registers. Quantum and ancilla
 * registers share one qubit numbering in list order, while classical registers get their own
 * numbering. Default names are drawn from counters, and an explicit name used twice is refused
 * before anything changes. AddClBits and ReplaceClassicalRegisters re-lay the classical bits and
 * pass the new total to an attached engine. RefusalText turns a RunTimeError into its message so
 * each refusal can be compared as text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// Each helper makes a new shared register record of the given size and name; an empty name lets
// the circuit pick a default.
QuantumRegisterPtr Q(int32_t size, const std::string& name = "") {
  return std::make_shared<QuantumRegister>(size, name);
}
AncillaRegisterPtr A(int32_t size, const std::string& name = "") {
  return std::make_shared<AncillaRegister>(size, name);
}
ClassicalRegisterPtr C(int32_t size, const std::string& name = "") {
  return std::make_shared<ClassicalRegister>(size, name);
}

using testing::ClbitResizeRecorder;

// Only RunTimeError is caught; any other exception type reaches the test. "(accepted)" marks an
// action that threw nothing.
std::string RefusalText(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "(accepted)";
}

// q0 takes qubits 0–1, q1 takes 2–4 and a0 takes 5–6, so total_qubits is 7. The classical bits are
// numbered separately: c0 has bit 0 and c1 has bits 1–4, five in all.
TEST(QuantumCircuit, LayoutNumbersRegistersInListOrder) {
  auto q0 = Q(2), q1 = Q(3);
  auto a0 = A(2);
  auto c0 = C(1), c1 = C(4);
  QuantumCircuit circuit({q0, q1}, {a0}, {c0, c1}, "x", 0.25);
  EXPECT_EQ(q0->start, 0);
  EXPECT_EQ(q1->start, 2);
  EXPECT_EQ(a0->start, 5);
  EXPECT_EQ(c0->start, 0);
  EXPECT_EQ(c1->start, 1);
  EXPECT_EQ(circuit.num_qubits, 5u);
  EXPECT_EQ(circuit.num_ancillas, 2u);
  EXPECT_EQ(circuit.total_qubits, 7);
  EXPECT_EQ(circuit.num_clbits, 5u);
  EXPECT_EQ(circuit.clbit_values, std::vector<int64_t>(5, 0));
  EXPECT_EQ(circuit.qubit_used, std::vector<int64_t>(7, 0));
  EXPECT_EQ(circuit.name, "x");
  EXPECT_EQ(circuit.global_phase, 0.25);
  EXPECT_EQ(circuit.header, "OPENQASM 2.0;");
  EXPECT_EQ(circuit.instances, 153);
  EXPECT_EQ(circuit.prefix, "circuit");
  EXPECT_EQ(circuit.max_bond_dimension, 64u);
  EXPECT_EQ(circuit.shots, 1u);
  EXPECT_EQ(circuit.first_measure_index, -1);
  EXPECT_TRUE(circuit.asynchronous_run);
}

// 600 + 400 = 1000 is accepted as the largest total, and ancillas alone count. A total of 1001, no
// registers at all, or a single zero-size register all throw range_error.
TEST(QuantumCircuit, QubitTotalMustLieBetweenOneAndAThousand) {
  EXPECT_NO_THROW(QuantumCircuit({Q(600)}, {A(400)}, {}, "", 0));
  EXPECT_NO_THROW(QuantumCircuit({}, {A(3)}, {}, "", 0));  // ancillas alone are enough
  for (auto registers : {std::vector<QuantumRegisterPtr>{Q(1001)}, std::vector<QuantumRegisterPtr>{},
                         std::vector<QuantumRegisterPtr>{Q(0)}}) {
    const uint64_t counter = CircuitNameCounter.load();
    try {
      QuantumCircuit circuit(registers, {}, {C(2)}, "", 0);
      ADD_FAILURE() << "accepted";
    } catch (const std::range_error& error) {
      EXPECT_STREQ(error.what(), "Invalid number of qubits passed.");
    }
    EXPECT_EQ(CircuitNameCounter.load(), counter);  // refused before a name is drawn
  }
}

// Default names count every register of their kind, named ones included: quantum q, q1, q2;
// ancilla a, a1; classical meas, meas_1, meas_2.
TEST(QuantumCircuit, DefaultRegisterNamesCountEveryRegister) {
  QuantumCircuit plain({Q(1), Q(1), Q(1)}, {A(1), A(1)}, {C(1), C(1), C(1)}, "n", 0);
  auto names = [](const auto& registers) {
    std::vector<std::string> result;
    for (const auto& reg : registers) result.push_back(reg->name);
    return result;
  };
  EXPECT_EQ(names(plain.quantum_registers), std::vector<std::string>({"q", "q1", "q2"}));
  EXPECT_EQ(names(plain.ancilla_registers), std::vector<std::string>({"a", "a1"}));
  EXPECT_EQ(names(plain.classical_registers), std::vector<std::string>({"meas", "meas_1", "meas_2"}));

  // The explicit "foo" takes position 0, so the unnamed register after it becomes q1.
  QuantumCircuit named_first({Q(1, "foo"), Q(1)}, {}, {}, "n", 0);
  EXPECT_EQ(names(named_first.quantum_registers), std::vector<std::string>({"foo", "q1"}));
  // Default names are not checked against the others.
  QuantumCircuit twice_q1({Q(1, "q1"), Q(1)}, {}, {}, "n", 0);
  EXPECT_EQ(names(twice_q1.quantum_registers), std::vector<std::string>({"q1", "q1"}));
  // The classical register still gets meas although a quantum register already holds that name.
  QuantumCircuit twice_meas({Q(1, "meas")}, {}, {C(1)}, "n", 0);
  EXPECT_EQ(twice_meas.classical_registers[0]->name, "meas");
}

// Each case gives the name r to two registers, across or within kinds. The message starts with the
// clashing name.
TEST(QuantumCircuit, ExplicitNameUsedTwiceIsRefusedAndNothingChanges) {
  struct Case {
    const char* what;
    std::vector<QuantumRegisterPtr> quantum;
    std::vector<AncillaRegisterPtr> ancilla;
    std::vector<ClassicalRegisterPtr> classical;
  };
  std::vector<Case> cases;
  cases.push_back({"two quantum", {Q(1, "r"), Q(1, "r")}, {}, {}});
  cases.push_back({"quantum and ancilla", {Q(1, "r")}, {A(1, "r")}, {}});
  cases.push_back({"quantum and classical", {Q(1), Q(1, "r")}, {}, {C(1, "r")}});
  cases.push_back({"ancilla and classical", {Q(1)}, {A(1, "r")}, {C(1, "r")}});
  cases.push_back({"two classical", {Q(1)}, {}, {C(1), C(1, "r"), C(1, "r")}});
  // Collects each record's name and start so the test can show that a refusal left the shared
  // records untouched.
  auto fields = [](const Case& c) {
    std::vector<std::pair<std::string, int32_t>> all;
    for (const auto& reg : c.quantum) all.emplace_back(reg->name, reg->start);
    for (const auto& reg : c.ancilla) all.emplace_back(reg->name, reg->start);
    for (const auto& reg : c.classical) all.emplace_back(reg->name, reg->start);
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = fields(c);
    EXPECT_EQ(RefusalText([&] { QuantumCircuit circuit(c.quantum, c.ancilla, c.classical, "n", 0); }),
              "r Register name already defined.");
    EXPECT_EQ(fields(c), before);  // the shared records keep the names and starts they came with
  }
}

TEST(QuantumCircuit, LayingOutAgainKeepsStartsAndRefusesDefaultNameClashes) {
  auto instruction = std::make_shared<Instruction>();
  instruction->start_time = 5;
  instruction->end_time = 6;
  auto nested = std::make_shared<Instruction>();
  nested->start_time = 7;
  instruction->nested.push_back(nested);

  QuantumCircuit circuit({Q(2), Q(3)}, {A(1)}, {C(2)}, "n", 0);
  circuit.instruction_list.push_back(instruction);
  // Laying out again recomputes the same starts. It resets the top-level instruction's times to 0
  // but leaves the nested body alone.
  circuit.LayoutRegisters();
  EXPECT_EQ(circuit.quantum_registers[1]->start, 2);
  EXPECT_EQ(circuit.ancilla_registers[0]->start, 5);
  EXPECT_EQ(circuit.num_qubits, 5u);
  EXPECT_EQ(circuit.quantum_register_counter, 4);
  EXPECT_EQ(instruction->start_time, 0);
  EXPECT_EQ(instruction->end_time, 0);
  EXPECT_EQ(nested->start_time, 7);  // bodies keep their times

  // Unlike construction, a second layout checks the default name q1 given to the second register
  // against the explicit q1, and refuses.
  QuantumCircuit clash({Q(1, "q1"), Q(1)}, {}, {}, "n", 0);
  EXPECT_EQ(RefusalText([&] { clash.LayoutRegisters(); }), "q1 Register name already defined.");
  EXPECT_EQ(clash.quantum_register_counter, 2);
}

// Each unnamed circuit takes the next counter value as circuit_<n>. A named circuit takes none, so
// three circuits move the counter by only two.
TEST(QuantumCircuit, DefaultCircuitNamesFollowTheCounter) {
  const uint64_t counter = CircuitNameCounter.load();
  QuantumCircuit first({Q(1)}, {}, {}, "", 0);
  QuantumCircuit second({Q(1)}, {}, {}, "", 0);
  EXPECT_EQ(first.name, "circuit_" + std::to_string(counter));
  EXPECT_EQ(second.name, "circuit_" + std::to_string(counter + 1));
  QuantumCircuit named({Q(1)}, {}, {}, "mine", 0);
  EXPECT_EQ(CircuitNameCounter.load(), counter + 2);
}

TEST(QuantumCircuit, AddClBitsAppendsALaidOutRegister) {
  QuantumCircuit circuit({Q(1)}, {}, {C(3)}, "n", 0);
  const int32_t total = ClassicalRegisterTotal.load();
  // The new register starts after the existing 3 bits, giving 5 clbits, and ClassicalRegisterTotal
  // rises by the 2 added bits.
  circuit.AddClBits(2, "");
  ASSERT_EQ(circuit.classical_registers.size(), 2u);
  EXPECT_EQ(circuit.classical_registers[1]->name, "meas_2");
  EXPECT_EQ(circuit.classical_registers[1]->start, 3);
  EXPECT_EQ(circuit.num_clbits, 5u);
  EXPECT_EQ(circuit.clbit_values, std::vector<int64_t>(5, 0));
  EXPECT_EQ(ClassicalRegisterTotal.load(), total + 2);

  // A zero-size register is accepted and added to the list, but it adds no clbits.
  circuit.AddClBits(0, "x");
  EXPECT_EQ(circuit.classical_registers[2]->name, "x");
  EXPECT_EQ(circuit.classical_registers[2]->size, 0);
  EXPECT_EQ(circuit.num_clbits, 5u);
}

TEST(QuantumCircuit, AddClBitsRefusalsChangeNothing) {
  QuantumCircuit circuit({Q(2, "qr")}, {}, {C(3, "c")}, "n", 0);
  auto engine = std::make_shared<ClbitResizeRecorder>();
  circuit.AttachEngine(engine);
  const int32_t total = ClassicalRegisterTotal.load();
  const int64_t counter = circuit.classical_register_counter;

  EXPECT_EQ(RefusalText([&] { circuit.AddClBits(2, "qr"); }), "qr Register name already defined.");
  EXPECT_EQ(RefusalText([&] { circuit.AddClBits(2, "c"); }), "c Register name already defined.");
  // A negative count and 2^31 both throw invalid_argument rather than RunTimeError.
  for (int64_t count : {int64_t{-1}, int64_t{1} << 31}) {
    try {
      circuit.AddClBits(count, "ok");
      ADD_FAILURE() << "accepted " << count;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid number of classical bits passed.");
    }
  }
  // After all four refusals the registers, totals, counters and engine are exactly as before.
  EXPECT_EQ(circuit.classical_registers.size(), 1u);
  EXPECT_EQ(circuit.num_clbits, 3u);
  EXPECT_EQ(circuit.classical_layout_total, 3u);
  EXPECT_EQ(circuit.clbit_values.size(), 3u);
  EXPECT_EQ(circuit.classical_register_counter, counter);
  EXPECT_EQ(ClassicalRegisterTotal.load(), total);
  EXPECT_TRUE(engine->resizes.empty());
}

TEST(QuantumCircuit, AddClBitsRefusesWhatTheWholeLoopWouldRefuse) {
  // The layout gave the classical register the default name meas although a
  // quantum register is named meas; every later AddClBits re-checks it.
  QuantumCircuit circuit({Q(1, "meas")}, {}, {C(1)}, "n", 0);
  // The message names the older meas clash, not the new name "fresh".
  EXPECT_EQ(RefusalText([&] { circuit.AddClBits(1, "fresh"); }), "meas Register name already defined.");
  EXPECT_EQ(circuit.classical_registers.size(), 1u);
  EXPECT_EQ(circuit.num_clbits, 1u);
}

TEST(QuantumCircuit, AttachedEngineFollowsAddClBits) {
  QuantumCircuit circuit({Q(1)}, {}, {C(2)}, "n", 0);
  auto engine = std::make_shared<ClbitResizeRecorder>();
  circuit.AttachEngine(engine);
  circuit.AddClBits(3, "x");
  circuit.AddClBits(1, "");
  // The engine receives the running clbit total after each add: 2 + 3 = 5, then 5 + 1 = 6.
  EXPECT_EQ(engine->resizes, std::vector<size_t>({5, 6}));

  // The run's result owns the record; once it is gone the circuit skips it.
  engine.reset();
  // Once the test drops its only owner, LockAttachedEngine yields null and AddClBits carries on
  // without the engine: 6 + 2 = 8.
  EXPECT_EQ(circuit.LockAttachedEngine(), nullptr);
  EXPECT_NO_THROW(circuit.AddClBits(2, "y"));
  EXPECT_EQ(circuit.num_clbits, 8u);
}

TEST(QuantumCircuit, ReplacedClassicalRegistersAreLaidOutAfreshAndTheEngineFollows) {
  QuantumCircuit circuit({Q(2, "q")}, {}, {C(2, "c")}, "n", 0);
  auto engine = std::make_shared<ClbitResizeRecorder>();
  circuit.AttachEngine(engine);
  const int32_t total = ClassicalRegisterTotal.load();
  // A refusal keeps the registers, their layout and the engine's bits.
  EXPECT_EQ(RefusalText([&] { circuit.ReplaceClassicalRegisters({C(1, "b"), C(2, "q")}); }),
            "q Register name already defined.");
  EXPECT_EQ(RefusalText([&] { circuit.ReplaceClassicalRegisters({C(1, "b"), C(2, "b")}); }),
            "b Register name already defined.");
  ASSERT_EQ(circuit.classical_registers.size(), 1u);
  EXPECT_EQ(circuit.classical_registers[0]->name, "c");
  EXPECT_EQ(circuit.num_clbits, 2u);
  EXPECT_EQ(ClassicalRegisterTotal.load(), total);
  EXPECT_TRUE(engine->resizes.empty());

  // Sizes 3, 0 and 2 give starts 0, 3 and 3, so d holds bits 3–4 and d[1] is bit 4. The engine
  // gets a single resize, to 5.
  circuit.ReplaceClassicalRegisters({C(3, "c"), C(0, "z"), C(2, "d")});
  ASSERT_EQ(circuit.classical_registers.size(), 3u);
  EXPECT_EQ(circuit.classical_registers[2]->name, "d");
  EXPECT_EQ(circuit.classical_registers[2]->start, 3);
  EXPECT_EQ(circuit.num_clbits, 5u);
  EXPECT_EQ(circuit.clbit_values, std::vector<int64_t>(5, 0));
  EXPECT_EQ(circuit.GetClbitIndex("d", 1), 4);
  EXPECT_EQ(engine->resizes, std::vector<size_t>({5}));
}

TEST(QuantumCircuit, LookupsByRegisterName) {
  QuantumCircuit circuit({Q(4, "qa"), Q(3, "qb")}, {A(2, "anc")}, {C(2, "c0"), C(3, "c1")}, "n", 0);
  // qa takes qubits 0–3, qb takes 4–6 and anc takes 7–8, so qb with index 7 gives 4 + 7 = 11 and
  // anc with index 1 gives 8.
  EXPECT_EQ(circuit.GetQubitIndex("qb", 7), 11);  // unchecked against the size
  EXPECT_EQ(circuit.GetQubitIndex("anc", 1), 8);
  // c1 starts at 2, so index 1 gives 3, while a negative index returns -1 instead of 1.
  EXPECT_EQ(circuit.GetClbitIndex("c1", 1), 3);
  EXPECT_EQ(circuit.GetClbitIndex("c1", -1), -1);
  EXPECT_EQ(circuit.GetQuantumRegisterSize("anc"), 2);
  EXPECT_EQ(circuit.GetQuantumRegisterSize("qa"), 4);
  EXPECT_EQ(circuit.FindClassicalRegister("c1"), circuit.classical_registers[1]);
  EXPECT_EQ(circuit.GetQubitIndex("none", 0), -1);
  EXPECT_EQ(circuit.GetClbitIndex("none", 0), -1);
  EXPECT_EQ(circuit.GetQuantumRegisterSize("none"), -1);
  // An unknown name gives -1 from every index or size lookup and nullptr from
  // FindClassicalRegister.
  EXPECT_EQ(circuit.FindClassicalRegister("none"), nullptr);
  EXPECT_TRUE(circuit.IsRegisterNameUsed("anc", 0));
  // The second argument changes the answer for the same name: c1 is reported with 2 but not with
  // 1.
  EXPECT_FALSE(circuit.IsRegisterNameUsed("c1", 1));
  EXPECT_TRUE(circuit.IsRegisterNameUsed("c1", 2));
}

TEST(QuantumCircuit, BitNamesFromRegisters) {
  QuantumCircuit circuit({Q(3, "q")}, {A(2, "a")}, {C(2, "c0"), C(2, "c1")}, "n", 0);
  struct Case {
    int64_t index;
    int64_t within;
    const char* register_name;
  };
  // Qubits q take 0–2 and a takes 3–4, so index 4 is a[1]. Index 5 equals the total and is
  // refused.
  for (const Case& c : {Case{4, 1, "a"}, Case{2, 2, "q"}, Case{0, 0, "q"}}) {
    const BitLocation location = circuit.GetQubitName(c.index);
    EXPECT_EQ(location.index, c.within);
    EXPECT_EQ(location.register_name, c.register_name);
  }
  EXPECT_EQ(RefusalText([&] { circuit.GetQubitName(5); }), "Invalid Qubit Index: 5");
  // c0 has bits 0–1 and c1 has bits 2–3, so bit 3 is c1[1] and bit 4 is refused.
  EXPECT_EQ(circuit.GetClbitName(3).register_name, "c1");
  EXPECT_EQ(circuit.GetClbitName(3).index, 1);
  EXPECT_EQ(RefusalText([&] { circuit.GetClbitName(4); }), "Invalid Classical Bit Index: 4");

  QuantumCircuit no_clbits({Q(1)}, {}, {}, "n", 0);
  // With no classical registers, even bit 0 is refused.
  EXPECT_EQ(RefusalText([&] { no_clbits.GetClbitName(0); }), "Invalid Classical Bit Index: 0");
}

}  // namespace
}  // namespace zentrix
