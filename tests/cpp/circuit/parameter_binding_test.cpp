// Binding values to parameterised circuits: every parameterised kind becomes
// the instruction its numeric gate method appends, the multi-controlled steps
// become their cp, cu and cu1 steps, composite bodies are bound, and a refused
// binding leaves the refused instruction as it was.
#include "circuit/parameter_binding.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "circuit/gate_method_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::Instructions;
using testing::MakeCircuit;
using testing::PrecisionScope;

using testing::ErrorOf;

// Binds the circuit's top-level list in place; the composite test shows that
// AssignParametersInList reaches nested bodies itself.
void Bind(QuantumCircuit& circuit, const ParameterValuePairs& pairs) {
  AssignParametersInList(circuit.instruction_list, ParameterValues(pairs));
}

// Same opcode, params, names, precision flag, and both matrices bit for bit.
void ExpectSameInstruction(const Instruction& actual, const Instruction& expected) {
  EXPECT_EQ(actual.opcode, expected.opcode);
  EXPECT_EQ(actual.params, expected.params);
  EXPECT_EQ(actual.param_names, expected.param_names);
  EXPECT_EQ(actual.double_precision, expected.double_precision);
  EXPECT_EQ(actual.qubits, expected.qubits);
  EXPECT_TRUE(actual.matrix == expected.matrix) << actual.matrix << "\n---\n" << expected.matrix;
  EXPECT_TRUE(actual.matrix_float == expected.matrix_float) << actual.matrix_float << "\n---\n"
                                                            << expected.matrix_float;
}

// InstructionListsEqual allows small matrix differences and ignores a plain gate's qubits, so each
// pair is also compared exactly.
void ExpectSameCircuit(const QuantumCircuit& actual, const QuantumCircuit& expected) {
  ASSERT_EQ(actual.instruction_list.size(), expected.instruction_list.size());
  EXPECT_TRUE(InstructionListsEqual(actual.instruction_list, expected.instruction_list));
  auto a = Instructions(actual);
  auto e = Instructions(expected);
  for (size_t n = 0; n < a.size(); ++n) ExpectSameInstruction(*a[n], *e[n]);
}

// ---- Every gate method with Parameters, bound, against the same method with numbers ----

struct MethodCase {
  // One gate method with its test values, callable with those numbers or with one Parameter per
  // value.
  std::string name;
  std::vector<double> values;
  std::function<void(QuantumCircuit&, const std::vector<double>&)> numeric;
  std::function<void(QuantumCircuit&, const std::vector<Parameter>&)> symbolic;
};

// call(circuit, a0, a1, ...) runs once with numbers and once with Parameters.
template <size_t N, class Call>
MethodCase Method(std::string name, std::array<double, N> values, Call call) {
  // spread passes arguments[0] to arguments[N-1] as N separate arguments through an index
  // sequence, so one generic lambda serves both numbers and Parameters; the vector must hold at
  // least N entries.
  auto spread = [call](QuantumCircuit& circuit, const auto& arguments) {
    [&]<size_t... I>(std::index_sequence<I...>) { call(circuit, arguments[I]...); }
    (std::make_index_sequence<N>{});
  };
  return {std::move(name),
          {values.begin(), values.end()},
          [spread](QuantumCircuit& c, const std::vector<double>& v) { spread(c, v); },
          [spread](QuantumCircuit& c, const std::vector<Parameter>& v) { spread(c, v); }};
}

const std::vector<MethodCase>& MethodCases() {
  // Built once as a static; each lambda captures q1 by value, so the table does not depend on this
  // local. The all-zero rv case covers a rotation vector of length zero.
  const QubitSelection q1(uint64_t{1});
  static const std::vector<MethodCase> cases = {
      Method<1>("p", {0.3}, [q1](QuantumCircuit& c, const auto&... a) { c.p(a..., q1); }),
      Method<2>("r", {0.7, -1.1}, [q1](QuantumCircuit& c, const auto&... a) { c.r(a..., q1); }),
      Method<3>("rv", {0.3, -0.4, 1.2}, [q1](QuantumCircuit& c, const auto&... a) { c.rv(a..., q1); }),
      Method<3>("rv zero vector", {0.0, 0.0, 0.0}, [q1](QuantumCircuit& c, const auto&... a) { c.rv(a..., q1); }),
      Method<1>("rx", {2.5}, [q1](QuantumCircuit& c, const auto&... a) { c.rx(a..., q1); }),
      Method<1>("ry", {-0.9}, [q1](QuantumCircuit& c, const auto&... a) { c.ry(a..., q1); }),
      Method<1>("rz", {1.3}, [q1](QuantumCircuit& c, const auto&... a) { c.rz(a..., q1); }),
      Method<3>("u", {0.4, 1.9, -2.2}, [q1](QuantumCircuit& c, const auto&... a) { c.u(a..., q1); }),
      Method<1>("u0", {0.8}, [q1](QuantumCircuit& c, const auto&... a) { c.u0(a..., q1); }),
      Method<1>("u1", {-0.6}, [q1](QuantumCircuit& c, const auto&... a) { c.u1(a..., q1); }),
      Method<2>("u2", {0.25, 3.0}, [q1](QuantumCircuit& c, const auto&... a) { c.u2(a..., q1); }),
      Method<1>("delay us", {3.0}, [q1](QuantumCircuit& c, const auto&... a) { c.delay(a..., q1, "us"); }),
      Method<1>("delay dt", {2.0}, [q1](QuantumCircuit& c, const auto&... a) { c.delay(a..., q1, "dt"); }),
      Method<1>("cp", {0.3}, [](QuantumCircuit& c, const auto&... a) { c.cp(a..., 2, 0); }),
      Method<1>("crx", {-1.7}, [](QuantumCircuit& c, const auto&... a) { c.crx(a..., 2, 0); }),
      Method<1>("cry", {0.9}, [](QuantumCircuit& c, const auto&... a) { c.cry(a..., 2, 0); }),
      Method<1>("crz", {2.1}, [](QuantumCircuit& c, const auto&... a) { c.crz(a..., 2, 0); }),
      Method<1>("rxx", {0.35}, [](QuantumCircuit& c, const auto&... a) { c.rxx(a..., 0, 2); }),
      Method<1>("ryy", {-0.45}, [](QuantumCircuit& c, const auto&... a) { c.ryy(a..., 0, 2); }),
      Method<1>("rzx", {1.15}, [](QuantumCircuit& c, const auto&... a) { c.rzx(a..., 0, 2); }),
      Method<1>("rzz", {-2.6}, [](QuantumCircuit& c, const auto&... a) { c.rzz(a..., 0, 2); }),
      Method<1>("cu1", {0.5}, [](QuantumCircuit& c, const auto&... a) { c.cu1(a..., 2, 0); }),
      Method<3>("cu3", {0.4, -1.2, 2.3}, [](QuantumCircuit& c, const auto&... a) { c.cu3(a..., 2, 0); }),
      Method<4>("cu", {1.4, 0.2, -0.7, 0.9}, [](QuantumCircuit& c, const auto&... a) { c.cu(a..., 2, 0); }),
  };
  return cases;
}

// The parameterised instruction may have been made in the other precision:
// binding rebuilds in the precision in force and derives the other matrix.
TEST(ParameterBinding, EveryParameterisedMethodBindsToItsNumericInstruction) {
  // All four pairings of build and bind precision are run. The numeric circuit is built while the
  // binding scope is still in force, so it uses the binding's precision.
  for (const MethodCase& method : MethodCases()) {
    for (bool built_in_double : {true, false}) {
      for (bool bound_in_double : {true, false}) {
        SCOPED_TRACE(method.name + (built_in_double ? " built in double" : " built in float") +
                     (bound_in_double ? ", bound in double" : ", bound in float"));
        std::vector<Parameter> parameters;
        ParameterValuePairs pairs;
        for (size_t n = 0; n < method.values.size(); ++n) {
          // Parameters are named theta0, theta1 and so on, and each pair maps a name to the value
          // in the same position.
          parameters.emplace_back("theta" + std::to_string(n));
          pairs.emplace_back(parameters.back().name, method.values[n]);
        }
        auto bound = MakeCircuit(3);
        {
          PrecisionScope build(built_in_double);
          method.symbolic(*bound, parameters);
        }
        // Guards that the symbolic call stored names, so the comparison is not between two numeric
        // instructions.
        ASSERT_FALSE(bound->instruction_list.back()->param_names.empty());
        PrecisionScope bind(bound_in_double);
        Bind(*bound, pairs);
        auto numeric = MakeCircuit(3);
        method.numeric(*numeric, method.values);
        ExpectSameCircuit(*bound, *numeric);
      }
    }
  }
}

// Values read from independent formulas, not from the builders.
TEST(ParameterBinding, BoundMatricesHoldTheGateEntries) {
  {
    PrecisionScope precision(true);
    auto circuit = MakeCircuit(2);
    circuit->rx(Parameter("t"), uint64_t{0});
    circuit->cu1(Parameter("t"), 0, 1);
    circuit->delay(Parameter("d"), uint64_t{1}, "dt");
    // rx(pi) holds cos(pi/2) on the diagonal and -i off it.
    Bind(*circuit, {{"t", M_PI}, {"d", 2}});
    auto list = Instructions(*circuit);
    EXPECT_EQ(list[0]->matrix(0, 0), std::complex<double>(std::cos(M_PI / 2), 0));
    EXPECT_EQ(list[0]->matrix(1, 0), std::complex<double>(0, -1));
    EXPECT_EQ(list[0]->matrix(0, 1), std::complex<double>(0, -1));
    // cu1 keeps the angle itself at (3, 3).
    EXPECT_EQ(list[1]->matrix(3, 3), std::complex<double>(M_PI, 0));
    EXPECT_EQ(list[2]->opcode, GateDelay);
    EXPECT_EQ(list[2]->params, std::vector<double>{2e6});
  }
  {
    PrecisionScope precision(false);
    auto circuit = MakeCircuit(1);
    circuit->u2(Parameter("a"), Parameter("b"), uint64_t{0});
    circuit->u0(Parameter("g"), uint64_t{0});
    Bind(*circuit, {{"a", 0.0}, {"b", 0.0}, {"g", 1.5}});
    auto list = Instructions(*circuit);
    // u2(0, 0) in float gives equal diagonal entries of about 0.7071; u0 keeps its value in params
    // with an identity matrix.
    EXPECT_EQ(list[0]->matrix_float(0, 0), std::complex<float>(0.70710677f, 0));
    EXPECT_EQ(list[0]->matrix_float(1, 1), std::complex<float>(0.70710677f, 0));
    EXPECT_EQ(list[1]->opcode, GateU0);
    EXPECT_TRUE(list[1]->matrix_float.isIdentity());
    EXPECT_EQ(list[1]->params, std::vector<double>{1.5});
  }
}

// ---- The multi-controlled steps and cr1, built by hand as the synthesis stores them ----

std::shared_ptr<Instruction> HandBuilt(Gates opcode, std::vector<std::string> names) {
  // A zero 4x4 matrix on qubits 0 and 1, with the given texts as its stored names, the shape the
  // tests below bind.
  auto instruction = std::make_shared<Instruction>();
  instruction->SetMatrix(ComplexMatrixDouble(ComplexMatrixDouble::Zero(4, 4)));
  instruction->opcode = opcode;
  instruction->qubits = {0, 1};
  instruction->param_names = std::move(names);
  return instruction;
}

// A step kind, its angle values and its control count k.
struct StepCase {
  Gates opcode;
  std::vector<double> angles;  // theta, or theta, phi, lambda, gamma
  int controls;
};

// theta / 2^(k-1) and, for 81, lambda / 2^(k-1), in Real; the adjoint of
// cu(t, p, l, g) is cu(-t, -l, -p, -g).
template <class Real>
std::vector<double> ExpectedStepAngles(const StepCase& step, int sign) {
  // d is 2^(k-1); with theta 1.0, k 3 and sign -1, theta becomes 1.0 × -1 / 4 = -0.25. Working in
  // Real rounds the float expectations to float before they widen back to double.
  const Real d = static_cast<Real>(std::ldexp(1.0, step.controls - 1));
  const Real theta = static_cast<Real>(step.angles[0]) * static_cast<Real>(sign) / d;
  if (step.angles.size() == 1) return {theta};
  const Real phi = static_cast<Real>(step.angles[1]);
  Real lambda = static_cast<Real>(step.angles[2]);
  // For the root kind, lambda is scaled too, multiplied by the reciprocal of d: 0.8 with k 2 gives
  // 0.4.
  if (step.opcode == GateMcRotationRootParam) lambda = lambda * (Real(1) / d);
  const Real gamma = static_cast<Real>(step.angles[3]);
  // The adjoint swaps phi and lambda and negates both, together with gamma; theta already carries
  // the sign.
  if (sign == -1) return {theta, -lambda, -phi, -gamma};
  return {theta, phi, lambda, gamma};
}

// Each step kind is bound under both signs and both precisions and compared with what its Append
// method makes from the expected angles: the phase step becomes cp, the cu1 step cu1, and both
// rotation kinds cu.
TEST(ParameterBinding, MultiControlledStepsBecomeTheirScaledOrAdjointSteps) {
  const std::vector<StepCase> steps = {
      {GateMcPhaseParam, {1.0}, 3},
      {GateMcRotationParam, {0.6, 0.3, -1.4, 0.25}, 2},
      {GateMcRotationRootParam, {0.4, -0.2, 0.8, 0.7}, 2},
      {GateMcRotationRootParam, {1.3, 0.5, -0.9, -0.1}, 4},
      {GateMcCu1Param, {0.9}, 3},
  };
  for (const StepCase& step : steps) {
    for (int sign : {1, -1}) {
      for (bool double_precision : {true, false}) {
        SCOPED_TRACE(std::to_string(step.opcode) + " k=" + std::to_string(step.controls) +
                     " sign=" + std::to_string(sign) + (double_precision ? " double" : " float"));
        PrecisionScope precision(double_precision);
        std::vector<std::string> names;
        ParameterValuePairs pairs;
        for (size_t n = 0; n < step.angles.size(); ++n) {
          names.emplace_back("a");
          names.back() += std::to_string(n);
          pairs.emplace_back(names.back(), step.angles[n]);
        }
        // The last two texts are not names but the control count and the sign, which
        // ParameterValues reads as numbers.
        names.push_back(std::to_string(step.controls));
        names.push_back(std::to_string(sign));
        auto bound = MakeCircuit(2);
        bound->instruction_list.push_back(HandBuilt(step.opcode, names));
        Bind(*bound, pairs);

        const std::vector<double> angles =
            double_precision ? ExpectedStepAngles<double>(step, sign) : ExpectedStepAngles<float>(step, sign);
        auto expected = MakeCircuit(2);
        if (step.opcode == GateMcPhaseParam) {
          expected->AppendCP(0, 1, expected->instruction_list, "", angles[0]);
        } else if (step.opcode == GateMcCu1Param) {
          expected->AppendCU1(0, 1, expected->instruction_list, "", angles[0]);
        } else {
          expected->AppendCU(0, 1, expected->instruction_list, "", angles[0], angles[1], angles[2], angles[3]);
        }
        ExpectSameCircuit(*bound, *expected);
      }
    }
  }
}

TEST(ParameterBinding, MultiControlledStepValuesOfTheWorkedExamples) {
  PrecisionScope precision(true);
  auto circuit = MakeCircuit(2);
  // Phase step with t 1.0, k 3 and sign -1: 1.0 × -1 / 2^2 = -0.25.
  circuit->instruction_list.push_back(HandBuilt(GateMcPhaseParam, {"t", "3", "-1"}));
  // Root step with k 2 and sign 1: theta 1.0 / 2 = 0.5 and lambda 0.8 / 2 = 0.4, with phi and
  // gamma unchanged.
  circuit->instruction_list.push_back(HandBuilt(GateMcRotationRootParam, {"t", "p", "l", "g", "2", "1"}));
  Bind(*circuit, {{"t", 1.0}, {"p", 0.0}, {"l", 0.8}, {"g", 0.0}});
  auto list = Instructions(*circuit);
  EXPECT_EQ(list[0]->opcode, GateCp);
  EXPECT_EQ(list[0]->params, std::vector<double>{-0.25});
  EXPECT_EQ(list[1]->opcode, GateCu);
  EXPECT_EQ(list[1]->params, (std::vector<double>{0.5, 0.0, 0.4, 0.0}));
}

TEST(ParameterBinding, ParameterisedCr1BecomesTheControlledPhase) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    auto circuit = MakeCircuit(2);
    // In float, the double matrix is derived from the float one, hence the looser tolerance below.
    circuit->instruction_list.push_back(HandBuilt(GateCr1Alt, {"t"}));
    Bind(*circuit, {{"t", 0.75}});
    const Instruction& bound = *circuit->instruction_list.front();
    EXPECT_EQ(bound.opcode, GateCr1);
    EXPECT_EQ(bound.params, std::vector<double>{0.75});
    const ComplexMatrixDouble expected =
        ComplexMatrixDouble(Eigen::Vector4cd(1, 1, 1, std::polar(1.0, 0.75)).asDiagonal());
    EXPECT_TRUE(bound.matrix.isApprox(expected, double_precision ? 1e-15 : 1e-7)) << bound.matrix;
  }
}

// ---- Composite bodies ----

std::shared_ptr<Instruction> Block(const std::string& label) {
  // A composite on qubits 0 and 1 with an empty body.
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->label = label;
  block->qubits = {0, 1};
  return block;
}

TEST(ParameterBinding, CompositeBodiesAreBoundTwoDeep) {
  PrecisionScope precision(true);
  auto circuit = MakeCircuit(2);
  auto outer = Block("outer");
  auto inner = Block("inner");
  // inner holds rx(a) and cp(b), and outer holds an H and then inner, so a and b are bound two
  // levels down.
  circuit->AppendRXParameterized("a", 0, inner->nested, "");
  circuit->AppendCPParameterized("b", 0, 1, inner->nested, "");
  circuit->AppendH(1, outer->nested, "");
  outer->nested.push_back(inner);
  outer->param_names = {"b"};  // a block's own names become values; it stays a block
  circuit->instruction_list.push_back(outer);
  Bind(*circuit, {{"a", 0.4}, {"b", -1.2}});

  auto expected_inner = MakeCircuit(2);
  expected_inner->AppendRX(0, expected_inner->instruction_list, "", 0.4);
  expected_inner->AppendCP(0, 1, expected_inner->instruction_list, "", -1.2);
  EXPECT_TRUE(InstructionListsEqual(inner->nested, expected_inner->instruction_list));
  auto inner_list = std::vector<InstructionPtr>(inner->nested.begin(), inner->nested.end());
  auto expected_list = Instructions(*expected_inner);
  for (size_t n = 0; n < inner_list.size(); ++n) ExpectSameInstruction(*inner_list[n], *expected_list[n]);
  EXPECT_EQ(outer->opcode, GateComposite);
  // outer's own name "b" turns into its params value -1.2 and its name list empties; the H, which
  // had no names, is untouched.
  EXPECT_EQ(outer->params, std::vector<double>{-1.2});
  EXPECT_TRUE(outer->param_names.empty());
  EXPECT_EQ(outer->nested.front()->opcode, GateH);
}

// ---- Refusals ----

TEST(ParameterBinding, RefusedInstructionStaysAsItWasAndEarlierOnesStayBound) {
  PrecisionScope precision(true);
  auto circuit = MakeCircuit(2);
  // u needs a, b and c, but the binding below lacks b.
  circuit->rx(Parameter("a"), uint64_t{0});
  circuit->u(Parameter("a"), Parameter("b"), Parameter("c"), uint64_t{1});
  circuit->ry(Parameter("c"), uint64_t{0});
  const Instruction refused_before = *Instructions(*circuit)[1];

  // The error names the gate by its display name; the rx before it is already bound.
  EXPECT_EQ(ErrorOf([&] { Bind(*circuit, {{"a", 0.5}, {"c", 0.1}}); }), "Parameter not found for gate: U");
  auto list = Instructions(*circuit);
  EXPECT_EQ(list[0]->opcode, GateRx);
  ExpectSameInstruction(*list[1], refused_before);
  // The ry after the refused u still holds its name although c was given, so binding stops at the
  // first refused instruction.
  EXPECT_EQ(list[2]->opcode, GateRyParam);
  EXPECT_EQ(list[2]->param_names, std::vector<std::string>{"c"});

  // A second, complete binding gives exactly the numeric circuit.
  Bind(*circuit, {{"a", 0.5}, {"b", -0.3}, {"c", 0.1}});
  auto numeric = MakeCircuit(2);
  numeric->rx(0.5, uint64_t{0});
  numeric->u(0.5, -0.3, 0.1, uint64_t{1});
  numeric->ry(0.1, uint64_t{0});
  ExpectSameCircuit(*circuit, *numeric);
}

TEST(ParameterBinding, RefusalNamesTheGateOrTheBlock) {
  auto circuit = MakeCircuit(2);
  circuit->rx(Parameter("theta"), uint64_t{0});
  // Names match case-sensitively, so "Theta" does not bind "theta".
  EXPECT_EQ(ErrorOf([&] { Bind(*circuit, {{"Theta", 1.0}}); }), "Parameter not found for gate: RX");

  auto blocks = MakeCircuit(2);
  auto block = Block("my_block");
  block->param_names = {"missing"};
  blocks->instruction_list.push_back(block);
  // A block is named by its label.
  EXPECT_EQ(ErrorOf([&] { Bind(*blocks, {}); }), "Parameter not found for gate: my_block");
}

TEST(ParameterBinding, TooFewValuesForTheKindAreRefused) {
  auto circuit = MakeCircuit(2);
  auto rv = HandBuilt(GateRvParam, {"x", "y"});
  rv->qubits = {0};
  circuit->instruction_list.push_back(rv);
  circuit->instruction_list.push_back(HandBuilt(GateMcRotationParam, {"t", "p", "l", "g", "2"}));
  // Rv needs three values; with two names, both found, it is still refused and left with no
  // params.
  EXPECT_EQ(ErrorOf([&] { Bind(*circuit, {{"x", 1}, {"y", 2}}); }), "Parameter not found for gate: Rv");
  EXPECT_EQ(rv->param_names.size(), 2u);
  EXPECT_TRUE(rv->params.empty());
  // Removing the refused rv lets the second binding reach the rotation step. Its texts lack the
  // sign the worked example carries, so it is refused too, naming U.
  circuit->instruction_list.erase(circuit->instruction_list.begin());
  EXPECT_EQ(ErrorOf([&] {
              Bind(*circuit, {{"t", 1}, {"p", 1}, {"l", 1}, {"g", 1}});
            }),
            "Parameter not found for gate: U");
}

TEST(ParameterBinding, InstructionsWithoutNamesAreLeftAlone) {
  auto circuit = MakeCircuit(1);
  circuit->rx(0.25, uint64_t{0});
  circuit->instruction_list.front()->matrix(0, 0) = 42.0;  // marks a matrix nobody rebuilt
  const Instruction before = *circuit->instruction_list.front();
  // With no names the instruction is skipped, and the unused pair "x" raises nothing.
  Bind(*circuit, {{"x", 1.0}});
  ExpectSameInstruction(*circuit->instruction_list.front(), before);
}

// ---- The circuit-level call ----

TEST(ParameterBinding, CopyOrInPlace) {
  auto circuit = MakeCircuit(2);
  circuit->rx(Parameter("a"), uint64_t{0});
  const uint64_t names_before = CircuitNameCounter.load();
  // Not in place, the result is a copy made the way CopyCircuit makes one, keeping the name, and
  // only the copy is bound.
  std::unique_ptr<QuantumCircuit> copy = AssignParameters(*circuit, {{"a", 0.5}}, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_GT(CircuitNameCounter.load(), names_before);  // made as copy makes it
  EXPECT_EQ(copy->name, circuit->name);
  EXPECT_EQ(copy->instruction_list.front()->opcode, GateRx);
  EXPECT_EQ(circuit->instruction_list.front()->opcode, GateRxParam);

  // An empty binding is refused before the source changes.
  EXPECT_THROW(AssignParameters(*circuit, {}, false), RunTimeError);
  EXPECT_EQ(circuit->instruction_list.front()->opcode, GateRxParam);

  // In place, null is returned and the circuit itself is bound.
  EXPECT_EQ(AssignParameters(*circuit, {{"a", 0.5}}, true), nullptr);
  EXPECT_EQ(circuit->instruction_list.front()->opcode, GateRx);
}

// ---- Reading stored texts ----

TEST(ParameterValues, WholeNumbersAreNumbersAndEverythingElseIsLookedUp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A text is read as a number when all of it, after leading spaces, is a floating literal,
  // including inf, Infinity, nan and hex forms; "0.5" shows that a number wins even over a pair
  // with the same text. Anything else is looked up: a trailing space, a number prefix such as
  // "info" or "2theta", or an out-of-range literal like "1e999". With duplicate names the first
  // pair is found, and the empty text is looked up like any name.
  const ParameterValues values({{"0.5", 9.0},
                                {"info", 1.0},
                                {"nan_rate", 2.0},
                                {"2theta", 3.0},
                                {"1e999", 4.0},
                                {"0.5 ", 5.0},
                                {"a", 6.0},
                                {"a", 7.0},
                                {"", 8.0}});
  struct Case {
    std::string text;
    double value;
  };
  const std::vector<Case> cases = {
      {"0.5", 0.5},      {"  -0.25", -0.25}, {"1e-05", 1e-05}, {"inf", inf},      {"-Infinity", -inf},
      {"0x1p-3", 0.125}, {"nan", nan},       {"info", 1.0},    {"nan_rate", 2.0}, {"2theta", 3.0},
      {"1e999", 4.0},    {"0.5 ", 5.0},      {"a", 6.0},       {"", 8.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const std::optional<double> found = values.Find(c.text);
    ASSERT_TRUE(found.has_value());
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(*found));
    } else {
      EXPECT_EQ(*found, c.value);
    }
  }
  // A text with no pair and no number reading is not found; the embedded NUL keeps "1" from being
  // read as a number.
  EXPECT_FALSE(values.Find("b").has_value());
  EXPECT_FALSE(values.Find(std::string("1\0", 2)).has_value());
}

}  // namespace
}  // namespace zentrix
