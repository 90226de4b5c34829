// QuantumCircuit.inverse: random circuits of every invertible kind undo
// themselves, and the rules keep labels, conditions and the untouched operations.
#include "transforms/circuit_inversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "circuit/circuit_constructors.hpp"
#include "circuit/parameter.hpp"
#include "foundation/exceptions.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"
#include "transforms/transform_test_support.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix::testing {
namespace {


// Appends one operation on distinct qubits a, b with angles x[0..3]; every kind the inversion has a rule for.
using RandomOperation = std::function<void(QuantumCircuit&, uint64_t a, uint64_t b, const double* x)>;

// One appender per invertible kind, 47 in all. Each takes the circuit, two distinct qubits and
// four angles; single-qubit kinds ignore b, and kinds with fewer angles ignore the rest of x.
std::vector<RandomOperation> InvertibleOperations() {
  return {
      [](auto& c, auto a, auto, auto) { c.h(a); },
      [](auto& c, auto a, auto, auto) { c.x(a); },
      [](auto& c, auto a, auto, auto) { c.i(a); },
      [](auto& c, auto a, auto, auto) { c.id(a); },
      [](auto& c, auto a, auto, auto) { c.y(a); },
      [](auto& c, auto a, auto, auto) { c.z(a); },
      [](auto& c, auto a, auto, auto) { c.t(a); },
      [](auto& c, auto a, auto, auto) { c.s(a); },
      [](auto& c, auto a, auto, auto) { c.tdg(a); },
      [](auto& c, auto a, auto, auto) { c.sdg(a); },
      [](auto& c, auto a, auto, auto) { c.sx(a); },
      [](auto& c, auto a, auto, auto) { c.sxdg(a); },
      [](auto& c, auto a, auto, auto x) { c.p(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.r(x[0], x[1], a); },
      [](auto& c, auto a, auto, auto x) { c.rv(x[0], x[1], x[2], a); },
      [](auto& c, auto a, auto, auto x) { c.rx(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.ry(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.rz(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.u(x[0], x[1], x[2], a); },
      [](auto& c, auto a, auto, auto x) { c.u3(x[0], x[1], x[2], a); },
      [](auto& c, auto a, auto, auto x) { c.u0(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.u1(x[0], a); },
      [](auto& c, auto a, auto, auto x) { c.u2(x[0], x[1], a); },
      [](auto& c, auto a, auto, auto x) {
        // A unitary with a phase of its own: E(x3) u(x0, x1, x2).
        const Eigen::Matrix2cd m = Phase(x[3]) * U3(x[0], x[1], x[2]);
        // The four matrix entries are passed row by row: top-left, top-right, bottom-left,
        // bottom-right.
        c.unitary(m(0, 0), m(0, 1), m(1, 0), m(1, 1), a);
      },
      [](auto& c, auto a, auto b, auto) { c.cx(a, b); },
      [](auto& c, auto a, auto b, auto) { c.cy(a, b); },
      [](auto& c, auto a, auto b, auto) { c.cz(a, b); },
      [](auto& c, auto a, auto b, auto) { c.ch(a, b); },
      [](auto& c, auto a, auto b, auto) { c.cs(a, b); },
      [](auto& c, auto a, auto b, auto) { c.csdg(a, b); },
      [](auto& c, auto a, auto b, auto) { c.csx(a, b); },
      [](auto& c, auto a, auto b, auto) { c.ct(a, b); },
      [](auto& c, auto a, auto b, auto) { c.dcx(a, b); },
      [](auto& c, auto a, auto b, auto) { c.ecr(a, b); },
      [](auto& c, auto a, auto b, auto) { c.iswap(a, b); },
      [](auto& c, auto a, auto b, auto) { c.swap(a, b); },
      [](auto& c, auto a, auto b, auto x) { c.cp(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.crx(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.cry(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.crz(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.cu(x[0], x[1], x[2], x[3], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.cu1(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.cu3(x[0], x[1], x[2], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.rxx(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.ryy(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.rzx(x[0], a, b); },
      [](auto& c, auto a, auto b, auto x) { c.rzz(x[0], a, b); },
  };
}

// For each precision, eight random 4-qubit circuits holding each kind once must give the identity
// when multiplied by their inverse.
TEST(CircuitInversion, RandomCircuitsComposeToTheIdentity) {
  const std::vector<RandomOperation> operations = InvertibleOperations();
  // A fixed seed makes every trial's circuit the same on each run.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::uniform_int_distribution<uint64_t> qubit(0, 3);
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (int trial = 0; trial < 8; ++trial) {
      auto circuit = MakeCircuit(4);
      // Every kind once, in a shuffled order, on random qubits.
      std::vector<size_t> order(operations.size());
      for (size_t k = 0; k < order.size(); ++k) order[k] = k;
      // Shuffling places each kind next to different neighbours from trial to trial.
      std::shuffle(order.begin(), order.end(), rng);
      for (size_t k : order) {
        const uint64_t a = qubit(rng);
        uint64_t b = qubit(rng);
        while (b == a) b = qubit(rng);
        // All four angles are drawn every time, even for kinds that use fewer, so the random
        // sequence does not depend on which kinds came before.
        const double x[4] = {angle(rng), angle(rng), angle(rng), angle(rng)};
        operations[k](*circuit, a, b, x);
      }
      const auto inverse = InvertCircuit(*circuit);
      // Running the circuit and then its inverse is the inverse's unitary times the circuit's, a
      // 16×16 matrix for 4 qubits.
      const Dense product = CircuitUnitary(*inverse) * CircuitUnitary(*circuit);
      // Allows 500 times the precision's tolerance across the 47 operations of each circuit.
      EXPECT_LT(MaxDifference(product, Dense::Identity(16, 16)), 500 * Tolerance(double_precision))
          << "trial " << trial << (double_precision ? " double" : " single");
    }
  }
}

// Lists the opcodes in order for whole-sequence comparisons.
std::vector<Gates> Opcodes(const QuantumCircuit& circuit) {
  std::vector<Gates> opcodes;
  for (const InstructionPtr& instruction : circuit.instruction_list) opcodes.push_back(instruction->opcode);
  return opcodes;
}

// The expected list reads the input backwards, with each operation in its inverse form. The iswap
// becomes six operations, measure stays, ct becomes cp, r stays r, u2 and u both become u, and s
// and t become their daggers.
TEST(CircuitInversion, RulesKeepAnglesLabelsAndConditions) {
  auto circuit = MakeCircuitFromCounts(3, 2, "src", 0.25);
  circuit->t(0, "a");
  circuit->s(0);
  circuit->u(0.1, 0.2, 0.3, 1);
  circuit->u2(0.4, 0.6, 1);
  circuit->r(0.5, 0.7, 2);
  circuit->ct(0, 2);
  circuit->measure(1, 0);
  circuit->iswap(0, 1, "sw")->c_if(1, 1);
  // Building the inverse takes exactly one new name from the counter, yet the result keeps the
  // source's name.
  const uint64_t names_before = CircuitNameCounter.load();
  const auto inverse = InvertCircuit(*circuit);
  EXPECT_EQ(CircuitNameCounter.load(), names_before + 1);
  EXPECT_EQ(inverse->name, "src");
  EXPECT_EQ(inverse->num_clbits, 2U);
  // The global phase is negated: 0.25 becomes -0.25.
  EXPECT_EQ(inverse->global_phase, -0.25);
  EXPECT_EQ(Opcodes(*inverse), (std::vector<Gates>{GateH, GateCx, GateCx, GateH, GateSdg, GateSdg, GateMeasure, GateCp,
                                                   GateR, GateU, GateU, GateSdg, GateTdg}));
  const auto ops = Instructions(*inverse);
  // The six operations from the iswap all carry its label and its condition on clbit 1.
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ops[k]->label, "sw");
    EXPECT_TRUE(ops[k]->condition.is_set);
    EXPECT_EQ(ops[k]->condition.clbit, 1);
  }
  // measure carries no condition.
  EXPECT_FALSE(ops[6]->condition.is_set);
  // ct's inverse is a controlled phase of -π/4 on the same qubits, 0 and 2.
  EXPECT_EQ(ops[7]->params, std::vector<double>{-kPi / 4});
  EXPECT_EQ(ops[7]->qubits, (std::vector<int64_t>{0, 2}));
  // r(θ, φ) inverts to r(-θ, φ): (0.5, 0.7) gives (-0.5, 0.7).
  EXPECT_EQ(ops[8]->params, (std::vector<double>{-0.5, 0.7}));
  // u2(φ, λ) inverts to u(-π/2, -λ, -φ): u2(0.4, 0.6) gives u(-π/2, -0.6, -0.4).
  EXPECT_EQ(ops[9]->params, (std::vector<double>{-kPi / 2, -0.6, -0.4}));
  // u(θ, φ, λ) inverts to u(-θ, -λ, -φ): (0.1, 0.2, 0.3) gives (-0.1, -0.3, -0.2).
  EXPECT_EQ(ops[10]->params, (std::vector<double>{-0.1, -0.3, -0.2}));
  // The tdg at the end keeps the label "a" of the t it came from.
  EXPECT_EQ(ops[12]->label, "a");
}

TEST(CircuitInversion, EmptyCircuitNegatesAZeroPhase) {
  auto circuit = MakeCircuit(2);
  const auto inverse = InvertCircuit(*circuit);
  EXPECT_TRUE(inverse->instruction_list.empty());
  EXPECT_EQ(inverse->name, circuit->name);
  // Negating a 0.0 phase gives -0.0; signbit tells it apart from +0.0, which compares equal.
  EXPECT_TRUE(std::signbit(inverse->global_phase));
}

TEST(CircuitInversion, ControlledSxBecomesABlockThatCannotBeInvertedAgain) {
  auto circuit = MakeCircuit(2);
  circuit->csx(0, 1);
  const auto inverse = InvertCircuit(*circuit);
  EXPECT_EQ(Opcodes(*inverse), (std::vector<Gates>{GateH, GateComposite, GateH}));
  EXPECT_EQ(Instructions(*inverse)[1]->label, "mcphase");
  // The block's angle, 3π/2, is the same phase as -π/2, written as a positive angle.
  EXPECT_EQ(Instructions(*inverse)[1]->params, std::vector<double>{3 * kPi / 2});
  // A refused inversion must take no name from the counter, as checked after the catch.
  const uint64_t names_before = CircuitNameCounter.load();
  try {
    InvertCircuit(*inverse);
    ADD_FAILURE() << "a block was inverted";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "This circuit cannot be inverted");
  }
  EXPECT_EQ(CircuitNameCounter.load(), names_before);
}

// Parameters, an unknown opcode and the ccx circuit are each refused with a RunTimeError.
TEST(CircuitInversion, RefusesBlocksUnknownKindsAndParameters) {
  const char* parameterized =
      "Operation not supported for parameterized circuits. Use 'assign_parameters' and assign values to the "
      "parameters before trying this operation";
  auto with_parameter = MakeCircuit(2);
  with_parameter->h(0);
  with_parameter->rx(Parameter("p"), 1);
  auto with_both = MakeCircuit(3);
  with_both->rx(Parameter("p"), 1);
  ccx(*with_both, 0, 1, 2);
  auto with_unknown_kind = MakeCircuit(2);
  auto unknown = std::make_shared<Instruction>();
  unknown->opcode = GateUnnamed52;
  unknown->qubits = {0};
  with_unknown_kind->instruction_list.push_back(unknown);
  // with_both holds a parameter and a ccx, yet expects the cannot-invert message, so that refusal
  // is reported ahead of the parameter one.
  const std::vector<std::pair<const QuantumCircuit*, const char*>> cases = {
      {with_parameter.get(), parameterized},
      {with_both.get(), "This circuit cannot be inverted"},
      {with_unknown_kind.get(), "This circuit cannot be inverted"},
  };
  for (const auto& [circuit, message] : cases) {
    try {
      InvertCircuit(*circuit);
      ADD_FAILURE() << "inverted";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
  // An angle kind missing its angle is an index error.
  auto short_angles = MakeCircuit(1);
  short_angles->p(0.5, 0);
  // The angle is removed after p is built, so the inversion is expected to throw std::out_of_range
  // rather than RunTimeError.
  short_angles->instruction_list.back()->params.clear();
  EXPECT_THROW(InvertCircuit(*short_angles), std::out_of_range);
}

}  // namespace
}  // namespace zentrix::testing
