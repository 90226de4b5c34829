// What the one-qubit gate methods append and the gates they return: the qubit
// forms, partial appends, labels and precision flags, and the rules of reset,
// barrier, delay and pauli.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "circuit/gate_method_test_support.hpp"
#include "foundation/exceptions.hpp"
#include "gates/unitary_matrix_check.hpp"

namespace zentrix {
namespace {

using testing::Instructions;
using testing::MakeCircuit;
using testing::PrecisionScope;

constexpr const char* kInvalidQubit = "Invalid qubit passed to the gate instruction.";

using testing::ErrorOf;

// Collects the first qubit of each instruction in list order, so one vector shows which qubits a
// call reached, how many instructions it left and where it stopped; an instruction with no qubits
// would make at(0) throw.
std::vector<int64_t> QubitsOf(const QuantumCircuit& circuit) {
  std::vector<int64_t> qubits;
  for (const auto& instruction : circuit.instruction_list) qubits.push_back(instruction->qubits.at(0));
  return qubits;
}

// Whether the gate names exactly the circuit's instructions, in order.
bool NamesAll(const Gate& gate, const QuantumCircuit& circuit) {
  // The equality fails if the gate lost one of the circuit's instructions or names one the circuit
  // no longer holds, so it also checks that skipped qubits left no phantom entry in the gate.
  return gate.LiveInstructions() == Instructions(circuit);
}

// A register placed at `start`, as one laid out for another circuit would be.
QuantumRegister RegisterAt(int32_t start, int32_t size) {
  QuantumRegister reg(size, "r");
  // Setting start after construction lets the register point at any qubits: RegisterAt(1, 3)
  // covers qubits 1, 2 and 3, so on a three-qubit circuit its last qubit is out of range.
  reg.start = start;
  return reg;
}

// ---- The frame, on the fixed gates ----

struct FixedGate {
  // Text used only for SCOPED_TRACE, so a failure names the method under test.
  const char* name;
  // The opcode every instruction appended through this method must carry; i and id both expect
  // GateI.
  Gates opcode;
  // Wraps the method behind one signature, so a single loop can drive all twelve methods with a
  // selection and a label.
  std::function<std::unique_ptr<Gate>(QuantumCircuit&, const QubitSelection&, const std::string&)> call;
};

const std::vector<FixedGate>& FixedGates() {
// Each use becomes one row: the method name as text, its opcode, and a lambda forwarding the
// selection and label to that method; the macro is undefined right after the table.
#define ZENTRIX_FIXED(method, opcode)                                                                    \
  {                                                                                                      \
#method, opcode,                                                                                     \
        [](QuantumCircuit & c, const QubitSelection& q, const std::string& l) -> std::unique_ptr < Gate> \
    { return c.method(q, l); }                                                                           \
  }
  // A function-local static, built on the first call and returned by reference to every later
  // call.
  static const std::vector<FixedGate> gates = {
      ZENTRIX_FIXED(h, GateH),       ZENTRIX_FIXED(x, GateX),     ZENTRIX_FIXED(i, GateI),
      ZENTRIX_FIXED(id, GateI),      ZENTRIX_FIXED(t, GateT),     ZENTRIX_FIXED(s, GateS),
      ZENTRIX_FIXED(tdg, GateTdg),   ZENTRIX_FIXED(sdg, GateSdg), ZENTRIX_FIXED(sx, GateSx),
      ZENTRIX_FIXED(sxdg, GateSxdg), ZENTRIX_FIXED(y, GateY),     ZENTRIX_FIXED(z, GateZ),
  };
#undef ZENTRIX_FIXED
  return gates;
}

TEST(GateMethodFrame, EveryFormOfEveryFixedGate) {
  for (const FixedGate& gate : FixedGates()) {
    SCOPED_TRACE(gate.name);
    // 3 qubits and 2 ancillas: qubits 0-2 in q, 3-4 in a.
    auto circuit = MakeCircuit(3, 2);
    const QuantumRegister& q = *circuit->quantum_registers.at(0);
    const AncillaRegister& a = *circuit->ancilla_registers.at(0);

    // Qubit 4 is the second ancilla, so a single index reaches ancilla qubits as well; a given
    // label also becomes the gate's name.
    auto single = gate.call(*circuit, 4, "lbl");
    EXPECT_EQ(QubitsOf(*circuit), std::vector<int64_t>({4}));
    EXPECT_EQ(single->label, "lbl");
    EXPECT_EQ(single->name, "lbl");
    EXPECT_EQ(single->num_qubits, 1);
    EXPECT_EQ(single->circuit(), circuit.get());

    // Duplicates are not merged: {1, 1, 0} appends three instructions, the register q adds 0, 1, 2
    // and the ancilla register adds 3, 4, which gives the nine qubits checked next.
    auto list = gate.call(*circuit, std::vector<int64_t>{1, 1, 0}, "");
    auto reg = gate.call(*circuit, q, "");
    auto ancilla = gate.call(*circuit, a, "");
    EXPECT_EQ(QubitsOf(*circuit), std::vector<int64_t>({4, 1, 1, 0, 0, 1, 2, 3, 4}));
    for (const auto& instruction : circuit->instruction_list) {
      EXPECT_EQ(instruction->opcode, gate.opcode);
      EXPECT_TRUE(instruction->params.empty());
      // Every fixed gate stores a 2x2 matrix and no parameters, whatever form appended it.
      EXPECT_EQ(instruction->matrix.rows(), 2);
    }
    EXPECT_EQ(circuit->instruction_list.front()->label, "lbl");
    EXPECT_EQ(circuit->instruction_list.back()->label, "");
    // Each gate names only the instructions its own call appended: three for the list, counting
    // the duplicate, three for q and two for a.
    EXPECT_EQ(list->LiveInstructions().size(), 3u);
    EXPECT_EQ(reg->LiveInstructions().size(), 3u);
    EXPECT_EQ(ancilla->LiveInstructions().size(), 2u);
    for (const Gate* many : {list.get(), reg.get(), ancilla.get()}) {
      EXPECT_EQ(many->num_qubits, 1);  // whatever the count
      EXPECT_EQ(many->num_clbits, 0);
      EXPECT_EQ(many->circuit(), circuit.get());
      EXPECT_TRUE(many->param_texts.empty());
      EXPECT_FALSE(many->parameterized);
    }
    // qubit_used reads 1 for every touched qubit, and qubit 1, hit three times, still reads 1, so
    // it is not a count.
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({1, 1, 1, 1, 1}));

    // An empty list gives a bare gate that keeps only its label.
    const size_t before = circuit->instruction_list.size();
    auto empty = gate.call(*circuit, std::vector<int64_t>{}, "e");
    EXPECT_EQ(empty->label, "e");
    // Unlike the angle gates, where an empty list still sets the name and circuit, a fixed gate
    // given no qubits is left bare.
    EXPECT_EQ(empty->name, "");
    EXPECT_EQ(empty->num_qubits, 0);
    EXPECT_EQ(empty->circuit(), nullptr);
    EXPECT_EQ(circuit->instruction_list.size(), before);
  }
}

TEST(GateMethodFrame, ARefusedQubitEndsTheCallAndKeepsWhatCameBefore) {
  // Each case is a call that must throw the invalid-qubit error; kept lists the qubits appended
  // before the refusal, which stay in the circuit.
  struct Case {
    const char* what;
    std::function<void(QuantumCircuit&)> call;
    std::vector<int64_t> kept;
  } cases[] = {
      {"single past the end", [](QuantumCircuit& c) { c.h(5); }, {}},
      {"list",
       [](QuantumCircuit& c) {
         // Qubit 0 is appended, 7 throws, and 1 is never reached.
         c.x(std::vector<int64_t>{0, 7, 1});
       },
       {0}},
      {"negative list element",
       [](QuantumCircuit& c) {
         c.z(std::vector<int64_t>{2, -1});
       },
       {2}},
      {"register reaching past the circuit", [](QuantumCircuit& c) { c.sx(RegisterAt(1, 3)); }, {1, 2}},
      {"angle list",
       [](QuantumCircuit& c) {
         // The angle form follows the same rule: 1 stays and 3 ends the call.
         c.rx(0.5, std::vector<int64_t>{1, 3});
       },
       {1}},
      {"parameter form", [](QuantumCircuit& c) { c.u(Parameter("a"), Parameter("b"), Parameter("c"), 3); }, {}},
      {"unitary", [](QuantumCircuit& c) { c.unitary(1, 0, 0, 1, 3); }, {}},
  };
  // The same cases run under both precisions, so the refusal does not depend on which matrices are
  // built.
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      auto circuit = MakeCircuit(3);
      EXPECT_EQ(ErrorOf([&] { c.call(*circuit); }), kInvalidQubit);
      EXPECT_EQ(QubitsOf(*circuit), c.kept);
    }
  }
  // A default-constructed circuit has no qubits, so even qubit 0 is refused.
  QuantumCircuit no_qubits;
  EXPECT_EQ(ErrorOf([&] { no_qubits.h(0); }), kInvalidQubit);
}

// Precision is read when each instruction is appended, not when it is later used; the two scopes
// leave the first pair in double and the second in float.
TEST(GateMethodFrame, EachInstructionKeepsThePrecisionItWasBuiltIn) {
  auto circuit = MakeCircuit(1);
  {
    PrecisionScope precision(true);
    circuit->rx(0.3, 0);
    circuit->h(0);
  }
  {
    PrecisionScope precision(false);
    circuit->rx(0.3, 0);
    circuit->h(0);
  }
  const auto all = Instructions(*circuit);
  EXPECT_TRUE(all[0]->double_precision && all[1]->double_precision);
  EXPECT_FALSE(all[2]->double_precision || all[3]->double_precision);
  EXPECT_NE(all[0]->matrix, all[2]->matrix);  // the widened float differs from the double
}

TEST(GateMethodFrame, AGateOutlivingItsCircuitNamesNothing) {
  std::unique_ptr<HGate> gate;
  {
    auto circuit = MakeCircuit(2);
    gate = circuit->h(std::vector<int64_t>{0, 1});
    EXPECT_EQ(gate->LiveInstructions().size(), 2u);
  }
  // Once the circuit is destroyed, the gate reports no circuit and no live instructions, and
  // reading a condition throws because there is no instruction left to read it from.
  EXPECT_EQ(gate->circuit(), nullptr);
  EXPECT_TRUE(gate->LiveInstructions().empty());
  gate->c_if(0, 1);  // acts on nothing, and does not crash
  EXPECT_THROW(gate->condition(), std::out_of_range);
}

// ---- Angle gates: what the returned gate holds ----

TEST(AngleGateMethods, GatesCarryTheirArgumentTexts) {
  // Each case gives the angle method, the texts its gate must report and whether it is
  // parameterized: numbers appear as printf's %.17g writes them (0.1 as 0.10000000000000001, 1.0
  // as 1), and Parameters appear by name.
  const Parameter t("t"), u("u"), v("v");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Gate>(QuantumCircuit&, const QubitSelection&)> call;
    std::vector<std::string> texts;
    bool parameterized;
  } cases[] = {
      {"p",
       [](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.p(0.1, q, "L"); },
       {"0.10000000000000001"},
       false},
      {"rz",
       [](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.rz(-2.5, q, "L"); },
       {"-2.5"},
       false},
      {"r",
       [](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.r(1.0, 1e-7, q, "L"); },
       {"1", "9.9999999999999995e-08"},
       false},
      {"u",
       [](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.u(0.1, 0.5, 1.0, q, "L"); },
       {"0.10000000000000001", "0.5", "1"},
       false},
      {"u0",
       [](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.u0(3.0, q, "L"); },
       {"3"},
       false},
      {"rv",
       [&](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.rv(t, u, v, q, "L"); },
       {"t", "u", "v"},
       true},
      {"u2",
       [&](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.u2(t, u, q, "L"); },
       {"t", "u"},
       true},
      {"r1",
       [&](QuantumCircuit& c, const QubitSelection& q) -> std::unique_ptr<Gate> { return c.r1(t, q, "L"); },
       {"t"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto circuit = MakeCircuit(2);
    const QubitSelection forms[] = {QubitSelection(1), QubitSelection(std::vector<int64_t>{0, 1}),
                                    QubitSelection(*circuit->quantum_registers[0]),
                                    QubitSelection(std::vector<int64_t>{})};
    // Counts follow the forms in order: one qubit gives 1, the list {0, 1} gives 2, the two-qubit
    // register gives 2 and the empty list gives 0.
    size_t expected_instructions[] = {1, 2, 2, 0};
    for (size_t f = 0; f < 4; ++f) {
      auto gate = c.call(*circuit, forms[f]);
      EXPECT_EQ(gate->LiveInstructions().size(), expected_instructions[f]);
      EXPECT_EQ(gate->param_texts, c.texts);
      EXPECT_EQ(gate->parameterized, c.parameterized);
      // Values are kept only as texts; the gate's numeric params stay empty even for plain
      // numbers.
      EXPECT_TRUE(gate->params.empty());
      // Completed whatever the walk appended, an empty list included.
      EXPECT_EQ(gate->name, "L");
      EXPECT_EQ(gate->num_qubits, 1);
      EXPECT_EQ(gate->circuit(), circuit.get());
    }
  }
}

// The alias methods u3, r1 and id must append exactly what u, u1 and i append, under the same
// arguments and labels.
TEST(AngleGateMethods, SecondNamesAppendWhatTheFirstNamesDo) {
  auto first = MakeCircuit(2);
  auto second = MakeCircuit(2);
  const Parameter t("t"), u("u"), v("v");
  first->u(0.3, -0.2, 1.1, std::vector<int64_t>{1, 0}, "a");
  second->u3(0.3, -0.2, 1.1, std::vector<int64_t>{1, 0}, "a");
  first->u(t, u, v, 1);
  second->u3(t, u, v, 1);
  first->u1(0.7, 0);
  second->r1(0.7, 0);
  first->u1(t, 0);
  second->r1(t, 0);
  first->i(1);
  second->id(1);
  // Beyond the list comparison, each pair is also checked field by field, so a failure shows
  // whether the opcode, the matrix or the parameter names differ.
  EXPECT_TRUE(InstructionListsEqual(first->instruction_list, second->instruction_list));
  const auto a = Instructions(*first), b = Instructions(*second);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k]->opcode, b[k]->opcode);
    EXPECT_EQ(a[k]->matrix, b[k]->matrix);
    EXPECT_EQ(a[k]->param_names, b[k]->param_names);
  }
}

// ---- delay ----

TEST(DelayMethod, ConvertsTheDurationToNanoseconds) {
  // Each row holds the duration and unit passed in, the nanoseconds stored in params, the text the
  // single-qubit gate reports (six decimals), and the unit's index in the symbolic form (s 0, ms
  // 1, us 2, ns 3, ps 4, dt 5); "MS", "S" and "Ns" show units are matched in any case, and -7
  // shows a negative duration is kept.
  struct Case {
    int32_t duration;
    const char* unit;
    double nanoseconds;
    const char* text;
    int32_t unit_index;
  } cases[] = {
      {5, "us", 5000.0, "5000.000000", 2}, {5, "ps", 0.005, "0.005000", 4},       {3, "dt", 3e6, "3000000.000000", 5},
      {3, "MS", 3e6, "3000000.000000", 1}, {2, "S", 2e9, "2000000000.000000", 0}, {-7, "Ns", -7.0, "-7.000000", 3},
  };
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.unit);
      auto circuit = MakeCircuit(3);
      auto single = circuit->delay(c.duration, 2, c.unit, "w");
      auto list = circuit->delay(c.duration, std::vector<int64_t>{0, 1}, c.unit);
      for (const auto& instruction : circuit->instruction_list) {
        EXPECT_EQ(instruction->opcode, GateDelay);
        // Every instruction stores the converted value, for example 5 us as 5000.0, and no matrix.
        EXPECT_EQ(instruction->params, std::vector<double>({c.nanoseconds}));
        EXPECT_EQ(instruction->matrix.size(), 0);
        EXPECT_EQ(instruction->double_precision, double_precision);
      }
      EXPECT_EQ(QubitsOf(*circuit), std::vector<int64_t>({2, 0, 1}));
      EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({1, 1, 1}));
      // Only the single-qubit form reports the converted value; the list form reports the duration
      // as given, so 5 us gives "5000.000000" but "5".
      EXPECT_EQ(single->param_texts, std::vector<std::string>({c.text}));
      EXPECT_EQ(list->param_texts, std::vector<std::string>({std::to_string(c.duration)}));
      EXPECT_EQ(list->num_qubits, 1);
      EXPECT_EQ(list->LiveInstructions().size(), 2u);
      // The call leaves the gate's own unit and duration at their defaults; the converted value
      // lives only in the instructions.
      EXPECT_EQ(single->unit, "dt");
      EXPECT_EQ(single->duration, 0);

      // A Parameter duration is stored as GateDelayParam, with the parameter name and the unit
      // index as names and no numeric value, because nothing can be converted yet.
      auto symbolic = circuit->delay(Parameter("d"), 0, c.unit);
      auto symbolic_list = circuit->delay(Parameter("d"), std::vector<int64_t>{1}, c.unit);
      const auto& stored = circuit->instruction_list.back();
      EXPECT_EQ(stored->opcode, GateDelayParam);
      EXPECT_EQ(stored->param_names, std::vector<std::string>({"d", std::to_string(c.unit_index)}));
      EXPECT_TRUE(stored->params.empty());
      EXPECT_EQ(symbolic->param_texts, std::vector<std::string>({"d", std::to_string(c.unit_index)}));
      // The list form of the symbolic delay reports only the parameter name, without the unit
      // index.
      EXPECT_EQ(symbolic_list->param_texts, std::vector<std::string>({"d"}));
      EXPECT_TRUE(symbolic->parameterized && symbolic_list->parameterized);
    }
  }
}

// In every form the unit is checked before any qubit is appended, so qubit 9 still yields the unit
// error for each bad unit, and an exact copy of the library's message is compared.
TEST(DelayMethod, TheUnitIsCheckedBeforeTheQubitAtEveryQubit) {
  const std::string unit_error =
      "Invalid input for \"unit\". Try one of - \"s\", \"ms\", \"us\", \"ns\",\"ps\", or , \"dt\".";
  auto circuit = MakeCircuit(2);
  for (const char* bad : {"sec", "min", "", "u s", "\xC2\xB5s"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { circuit->delay(1, 9, bad); }), unit_error);
    EXPECT_EQ(ErrorOf([&] { circuit->delay(Parameter("d"), 9, bad); }), unit_error);
    EXPECT_EQ(ErrorOf([&] { circuit->delay(1, std::vector<int64_t>{0, 1}, bad); }), unit_error);
  }
  // With a valid unit, qubit 9 gives the qubit error instead, and none of the refused calls has
  // appended anything.
  EXPECT_EQ(ErrorOf([&] { circuit->delay(1, 9, "ns"); }), kInvalidQubit);
  EXPECT_TRUE(circuit->instruction_list.empty());
  // An empty selection never meets the unit.
  auto gate = circuit->delay(4, std::vector<int64_t>{}, "sec", "x");
  EXPECT_EQ(gate->param_texts, std::vector<std::string>({"4"}));
  EXPECT_EQ(gate->name, "x");
  EXPECT_EQ(gate->circuit(), circuit.get());
  // A list keeps what it appended before a refused qubit.
  EXPECT_EQ(ErrorOf([&] { circuit->delay(1, std::vector<int64_t>{1, 5}, "ns"); }), kInvalidQubit);
  EXPECT_EQ(QubitsOf(*circuit), std::vector<int64_t>({1}));
}

// ---- unitary ----

TEST(UnitaryMethod, TextsAreTheRealAndImaginaryPartsOfEachElement) {
  // The arguments are the four entries in row order; |a|^2 = 0.25 + 0.0625 = 5/16 and s^2 = 11/16,
  // so the two add up to 1.
  auto circuit = MakeCircuit(1);
  // [[a, -s], [s, conj(a)]] with |a|^2 + s^2 = 1.
  const double s = std::sqrt(11.0) / 4;
  auto gate = circuit->unitary({0.5, -0.25}, {-s, 0}, {s, 0}, {0.5, 0.25}, 0, "U");
  // The texts of s as Python writes it with 17 significant digits.
  EXPECT_EQ(gate->param_texts,
            std::vector<std::string>({"0.5j-0.25", "-0.82915619758884995j0", "0.82915619758884995j0", "0.5j0.25"}));
  EXPECT_EQ(gate->name, "U");
  EXPECT_EQ(gate->num_qubits, 1);
  EXPECT_FALSE(gate->parameterized);
  // An accepted unitary marks its qubit as used, unlike reset and barrier.
  EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({1}));
}

// A matrix is refused unless unitary within one tolerance, whatever the precision, before
// anything of the circuit changes; entries rounded to float are taken in double too.
TEST(UnitaryMethod, AMatrixThatIsNotUnitaryIsRefusedBeforeAnythingChanges) {
  using C = std::complex<double>;
  const double h = std::sqrt(0.5);
  // h rounded to float and widened back; the rows built from it must pass under double precision
  // too.
  const double hf = static_cast<float>(h);  // unitary only as far as float resolves
  // M^H M - I holds `off` on its diagonal, or as the overlap of unit columns.
  const auto long_column = [](double off) { return std::array<C, 4>{std::sqrt(1 + off), 0, 0, 1}; };
  // Both columns have unit length; their inner product is off, which lands off the diagonal of M^H
  // M - I.
  const auto overlap = [](double off) { return std::array<C, 4>{1, off, 0, std::sqrt(1 - off * off)}; };
  struct Case {
    std::array<C, 4> m;
    bool unitary;
  } cases[] = {
      {{1, 0, 0, 1}, true},
      {{C(0, h), h, -h, C(0, -h)}, true},
      {{hf, hf, hf, -hf}, true},
      {{0.7071068, 0.7071068, 0.7071068, -0.7071068}, true},
      {{h + 1e-3, h, h, -h}, false},
      {{h, h, h, h}, false},  // unit columns, not orthogonal
      {{1, 1, 1, 1}, false},
      {{2, 0, 0, 2}, false},
      {{0, 0, 0, 0}, false},
      {{1e-200, 0, 0, 1e-200}, false},
      {{1e200, 0, 0, 1e200}, false},
      {{1, 0, 0, std::nan("")}, false},
      // The bound from both sides, close to it.
      {long_column(9e-6), true},
      {overlap(9e-6), true},
      {long_column(1.0005e-5), true},  // Qiskit's UnitaryGate takes it
      {long_column(2e-5), false},
      {overlap(2e-5), false},
  };
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const Case& c : cases) {
      auto circuit = MakeCircuit(1);
      const auto call = [&] { circuit->unitary(c.m[0], c.m[1], c.m[2], c.m[3], 0, "U"); };
      if (c.unitary) {
        // Streaming the first entry identifies the failing row.
        EXPECT_NO_THROW(call()) << c.m[0];
        continue;
      }
      EXPECT_THROW(call(), NonUnitaryMatrixError) << c.m[0];
      EXPECT_TRUE(circuit->instruction_list.empty());
      // A refused matrix neither appends nor marks the qubit.
      EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0}));
    }
  }
}

// The figures carry as many digits as tell the distance from the bound.
TEST(UnitaryMethod, TheRefusalShowsHowFarPastTheBoundTheMatrixIs) {
  using C = std::complex<double>;
  const std::string prefix = "unitary: the matrix is not unitary (the largest entry of M^H M - I is ";
  struct Case {
    std::array<C, 4> m;
    std::string figures;
  } cases[] = {
      {{1, 1, 1, 1}, "2, above 1.001e-05"},
      {{std::sqrt(1 + 1.0011e-5), 0, 0, 1}, "1.0011e-05, above 1.001e-05"},
      {{std::sqrt(1 + 2e-5), 0, 0, 1}, "2e-05, above 1.001e-05"},
  };
  PrecisionScope precision(true);
  for (const Case& c : cases) {
    auto circuit = MakeCircuit(1);
    try {
      circuit->unitary(c.m[0], c.m[1], c.m[2], c.m[3], 0, "");
      ADD_FAILURE() << "accepted: " << c.figures;
    } catch (const NonUnitaryMatrixError& error) {
      EXPECT_EQ(error.what(), prefix + c.figures + ").");
    }
  }
}

// ---- pauli ----

TEST(PauliMethod, OneCompositeBlockWithTheRightmostLetterOnTheFirstQubit) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    auto circuit = MakeCircuit(5);
    auto gate = circuit->pauli({0, 1, 2}, "xIz", "P");
    ASSERT_EQ(circuit->instruction_list.size(), 1u);
    const Instruction& block = *circuit->instruction_list.back();
    EXPECT_EQ(block.opcode, GateComposite);
    EXPECT_EQ(block.label, "P");
    EXPECT_EQ(block.qubits, std::vector<int64_t>({2, 1, 0}));
    EXPECT_EQ(block.pauli_letters, std::vector<std::string>({"X", "I", "Z"}));
    EXPECT_TRUE(block.params.empty());
    EXPECT_EQ(block.matrix.size(), 0);
    // Only non-identity letters become steps in the block, so "xIz" gives two steps, X on 2 and Z
    // on 0, each carrying the block's label.
    const std::vector<std::shared_ptr<Instruction>> body(block.nested.begin(), block.nested.end());
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->opcode, GateX);
    EXPECT_EQ(body[0]->qubits, std::vector<int64_t>({2}));
    EXPECT_EQ(body[1]->opcode, GateZ);
    EXPECT_EQ(body[1]->qubits, std::vector<int64_t>({0}));
    for (const auto& step : body) {
      EXPECT_EQ(step->label, "P");
      EXPECT_EQ(step->double_precision, double_precision);
      EXPECT_EQ(step->matrix.rows(), 2);
    }
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({1, 1, 1, 0, 0}));  // the identity's qubit too
    EXPECT_EQ(gate->num_qubits, 5);                                         // the circuit's, whatever the list
    EXPECT_EQ(gate->name, "P");
    EXPECT_EQ(gate->LiveInstructions().size(), 1u);
    EXPECT_EQ(gate->circuit(), circuit.get());
  }
}

TEST(PauliMethod, DefaultLabel) {
  auto circuit = MakeCircuit(2);
  auto gate = circuit->pauli({0}, "I");
  const Instruction& block = *circuit->instruction_list.back();
  EXPECT_EQ(block.label, "Pauli");
  // An all-identity string still appends one composite block, with no steps inside it; the default
  // label is stored on the block, not on the returned gate.
  EXPECT_TRUE(block.nested.empty());
  EXPECT_EQ(gate->label, "");
  circuit->pauli({1}, "Y");
  const Instruction& body = *circuit->instruction_list.back()->nested.front();
  EXPECT_EQ(body.opcode, GateY);
  EXPECT_EQ(body.label, "");  // the label as given, also when empty
}

// The walk takes the letters left to right, checking each letter before its paired qubit; with {0,
// 9} "XQ", X meets qubit 9 first, so the qubit error wins, while with "QX" the bad letter comes
// first. Any refusal leaves the circuit unchanged.
TEST(PauliMethod, ARefusedCallChangesNothingAndReportsTheFirstFaultOfTheWalk) {
  const std::string length = "The length of the qubits list does not match the size of the Pauli operator string.";
  struct Case {
    std::vector<int64_t> qubits;
    std::string letters;
    std::string error;
  } cases[] = {
      {{}, "", "The qubit list is empty."},
      {{}, "X", "The qubit list is empty."},  // before the length
      {{0, 1, 2}, "XY", length},
      {{0, 9}, "XYZ", length},  // the length first
      {{0, 1}, "XQ", "Invalid Pauli operator: XQ"},
      {{9, 0}, "XQ", "Invalid Pauli operator: XQ"},  // X pairs with 0; Q, on 9, is the first fault
      {{0, 9}, "QX", "Invalid Pauli operator: QX"},  // Q, on 9, comes first
      {{0, 9}, "XQ", kInvalidQubit},                 // X on 9 comes before Q
      {{0, 9}, "IX", kInvalidQubit},                 // an identity letter's qubit is checked too
      {{-1, 0}, "ZI", kInvalidQubit},
      {{1, 0, 7}, "izx", kInvalidQubit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    auto circuit = MakeCircuit(3);
    EXPECT_EQ(ErrorOf([&] { circuit->pauli(c.qubits, c.letters); }), c.error);
    EXPECT_TRUE(circuit->instruction_list.empty());
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 0, 0}));
  }
}

// ---- reset and barrier ----

TEST(ResetMethod, SkipsQubitsOutsideTheCircuitAndCountsEveryOne) {
  // Reset skips qubits outside the circuit and keeps going, yet num_qubits counts every requested
  // qubit: {0, 9, 1, 1} appends 0, 1, 1 and reports 4.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<ResetGate>(QuantumCircuit&)> call;
    std::vector<int64_t> appended;
    int32_t num_qubits;
  } cases[] = {
      {"single", [](QuantumCircuit& c) { return c.reset(2, "r"); }, {2}, 1},
      {"list",
       [](QuantumCircuit& c) {
         return c.reset(std::vector<int64_t>{0, 9, 1, 1}, "r");
       },
       {0, 1, 1},
       4},
      {"negative", [](QuantumCircuit& c) { return c.reset(std::vector<int64_t>{-1}, "r"); }, {}, 1},
      {"empty", [](QuantumCircuit& c) { return c.reset(std::vector<int64_t>{}, "r"); }, {}, 0},
      {"register past the end", [](QuantumCircuit& c) { return c.reset(RegisterAt(2, 3), "r"); }, {2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto circuit = MakeCircuit(3);
    auto gate = c.call(*circuit);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(QubitsOf(*circuit), c.appended);
    EXPECT_TRUE(NamesAll(*gate, *circuit));
    EXPECT_EQ(gate->num_qubits, c.num_qubits);
    EXPECT_EQ(gate->name, "r");
    EXPECT_EQ(gate->circuit(), circuit.get());
    for (const auto& instruction : circuit->instruction_list) {
      EXPECT_EQ(instruction->opcode, GateReset);
      EXPECT_EQ(instruction->label, "r");
      EXPECT_EQ(instruction->matrix.size(), 0);
      EXPECT_EQ(instruction->matrix_float.size(), 0);
      EXPECT_TRUE(instruction->params.empty());
    }
    // Reset never marks qubits as used.
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 0, 0}));
  }
  auto circuit = MakeCircuit(3);
  // A single out-of-range qubit returns no gate at all and appends nothing.
  EXPECT_EQ(circuit->reset(9), nullptr);
  EXPECT_TRUE(circuit->instruction_list.empty());
}

// With no selection, the barrier covers every qubit, ancillas included; a list stops at its first
// invalid qubit without an error, and num_qubits counts only what was appended.
TEST(BarrierMethod, AllQubitsRegistersAndLists) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<BarrierGate>(QuantumCircuit&)> call;
    std::vector<int64_t> appended;
    int32_t num_qubits;
  } cases[] = {
      {"all, ancillas included", [](QuantumCircuit& c) { return c.barrier("b"); }, {0, 1, 2, 3, 4}, 5},
      {"list stops quietly",
       [](QuantumCircuit& c) {
         return c.barrier(std::vector<int64_t>{0, 5, 1}, "b");
       },
       {0},
       1},
      {"negative element",
       [](QuantumCircuit& c) {
         // Stopping happens at -2, so the trailing 0 is never reached and the duplicate 3 is kept
         // twice.
         return c.barrier(std::vector<int64_t>{3, 3, -2, 0}, "b");
       },
       {3, 3},
       2},
      {"empty list", [](QuantumCircuit& c) { return c.barrier(std::vector<int64_t>{}, "b"); }, {}, 0},
      {"ancilla register", [](QuantumCircuit& c) { return c.barrier(*c.ancilla_registers[0], "b"); }, {3, 4}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto circuit = MakeCircuit(3, 2);
    auto gate = c.call(*circuit);
    EXPECT_EQ(QubitsOf(*circuit), c.appended);
    EXPECT_TRUE(NamesAll(*gate, *circuit));
    EXPECT_EQ(gate->num_qubits, c.num_qubits);
    EXPECT_EQ(gate->name, "b");
    EXPECT_EQ(gate->circuit(), circuit.get());
    for (const auto& instruction : circuit->instruction_list) {
      EXPECT_EQ(instruction->opcode, GateBarrier);
      EXPECT_EQ(instruction->matrix.size(), 0);
    }
    EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 0, 0, 0, 0}));
  }
  // A register refuses its first qubit outside the circuit, after appending those inside.
  auto circuit = MakeCircuit(3);
  // The register form throws instead, after appending qubits 1 and 2.
  EXPECT_EQ(ErrorOf([&] { circuit->barrier(RegisterAt(1, 3)); }), kInvalidQubit);
  EXPECT_EQ(QubitsOf(*circuit), std::vector<int64_t>({1, 2}));
}

TEST(Parameter, TextForms) {
  // ParameterText adds "[0]" to the name as given, even when the name already ends in brackets.
  EXPECT_EQ(ParameterText(Parameter("theta")), "theta[0]");
  EXPECT_EQ(ParameterRepr(Parameter("theta")), "Parameter(theta[0])");
  EXPECT_EQ(ParameterText(Parameter("v[2]")), "v[2][0]");
}

}  // namespace
}  // namespace zentrix
