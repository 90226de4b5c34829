// The gates on three or more qubits: their blocks, their unitaries against
// targets built from the gates' definitions, their refusals, and the
// Parameter forms once bound.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <stdexcept>

#include "circuit/parameter_binding.hpp"
#include "foundation/exceptions.hpp"
#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"
#include "transforms/transform_test_support.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix::testing {
namespace {

// Fixed angles that the numeric cases use directly and that the binding test assigns to the
// parameters a, b and c.
constexpr double kTheta = 0.7;
constexpr double kPhi = -1.3;
constexpr double kLambda = 2.1;

// One expected instruction: its opcode, the qubits in order, and its numeric parameters.
struct Step {
  Gates opcode;
  std::vector<int64_t> qubits;
  std::vector<double> params;
};

// The size is asserted first so that indexing expected stays in range. Every instruction must also
// carry the label that was passed in.
void ExpectSteps(const InstructionList& list, const std::vector<Step>& expected, const std::string& label) {
  ASSERT_EQ(list.size(), expected.size());
  size_t n = 0;
  for (const InstructionPtr& instruction : list) {
    SCOPED_TRACE("instruction " + std::to_string(n));
    EXPECT_EQ(instruction->opcode, expected[n].opcode);
    EXPECT_EQ(instruction->qubits, expected[n].qubits);
    EXPECT_EQ(instruction->params, expected[n].params);
    EXPECT_EQ(instruction->label, label);
    ++n;
  }
}

// With two controls the angle 1.0 is divided by 2^(2-1), giving 0.5. Each CX folds control 1 into
// qubit 0, so the phase steps alternate in sign as the Gray-code parity changes.
TEST(MultiControlledSynthesis, TwoControlsWalkTheGrayCode) {
  auto circuit = MakeCircuit(3);
  InstructionList list;
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, {0, 1}, 2, GateCp, {}, list, 1.0, "g"), 0);
  ExpectSteps(list,
              {{GateCp, {1, 2}, {0.5}},
               {GateCx, {1, 0}, {}},
               {GateCp, {0, 2}, {-0.5}},
               {GateCx, {1, 0}, {}},
               {GateCp, {0, 2}, {0.5}}},
              "g");
}

// Here 4.0 / 2^(3-1) gives 1. There are seven phase steps, one for each nonzero three-bit word,
// with six CX between them, 13 instructions in all.
TEST(MultiControlledSynthesis, ThreeControlsLeadAndParity) {
  auto circuit = MakeCircuit(4);
  InstructionList list;
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, {0, 1, 2}, 3, GateCu1, {}, list, 4.0, ""), 0);
  const double q = 1.0;  // theta / 2^(n-1)
  ExpectSteps(list,
              {{GateCu1, {2, 3}, {q}},
               {GateCx, {2, 1}, {}},
               {GateCu1, {1, 3}, {-q}},
               {GateCx, {2, 1}, {}},
               {GateCu1, {1, 3}, {q}},
               {GateCx, {1, 0}, {}},
               {GateCu1, {0, 3}, {-q}},
               {GateCx, {2, 0}, {}},
               {GateCu1, {0, 3}, {q}},
               {GateCx, {1, 0}, {}},
               {GateCu1, {0, 3}, {-q}},
               {GateCx, {2, 0}, {}},
               {GateCu1, {0, 3}, {q}}},
              "");
}

// For n controls the sizes are 2^n - 1 phase steps plus 2^n - 2 CX, which is 2^(n+1) - 3. One
// control gives 1, two give 5 and six give 125, while zero controls give an empty list.
TEST(MultiControlledSynthesis, SizesStatusesAndRefusals) {
  auto circuit = MakeCircuit(32);
  for (size_t n = 0; n <= 6; ++n) {
    std::vector<int64_t> controls;
    for (size_t k = 0; k < n; ++k) controls.push_back(static_cast<int64_t>(k + 1));
    InstructionList list;
    ASSERT_EQ(SynthesizeMultiControlled(*circuit, controls, 0, GateCp, {}, list, 1.0, ""), 0);
    EXPECT_EQ(list.size(), n == 0 ? 0 : (size_t{1} << (n + 1)) - 3) << n << " controls";
  }
  InstructionList list;
  // The refusals after this point share one list, and the final check shows that none of them
  // appended anything, including the two that throw out_of_range.
  EXPECT_EQ(SynthesizeMultiControlled(*circuit, {1, 2, 3}, 0, GateCx, {}, list, 1.0, ""), kUnsupportedSynthesisKind);
  EXPECT_EQ(SynthesizeMultiControlled(*circuit, Parameter("p"), {1, 2}, 0, GateCz, {}, {}, list, ""),
            kUnsupportedSynthesisKind);
  std::vector<int64_t> many(31);
  for (size_t k = 0; k < many.size(); ++k) many[k] = static_cast<int64_t>(k + 1);
  EXPECT_EQ(SynthesizeMultiControlled(*circuit, many, 0, GateCp, {}, list, 1.0, ""), kTooManySynthesisControls);
  EXPECT_THROW(SynthesizeMultiControlled(*circuit, {1, 2}, 0, GateCu, {0.0, 0.0}, list, 1.0, ""), std::out_of_range);
  EXPECT_THROW(SynthesizeMultiControlled(*circuit, Parameter("p"), {1, 2}, 0, GateMcCuParam, {}, {0.0}, list, ""),
               std::out_of_range);
  EXPECT_TRUE(list.empty());
}

TEST(MultiControlledSynthesis, ParameterStepsKeepCountAndSign) {
  auto circuit = MakeCircuit(4);
  InstructionList list;
  // In the Parameter form each phase step records its parameter name, the control count and a sign
  // as text. The CX steps are skipped.
  ASSERT_EQ(SynthesizeMultiControlled(*circuit, Parameter("p"), {0, 1, 2}, 3, GateCp, {}, {}, list, ""), 0);
  std::vector<std::vector<std::string>> steps;
  for (const InstructionPtr& instruction : list) {
    if (instruction->opcode == GateCx) continue;
    EXPECT_EQ(instruction->opcode, GateMcPhaseParam);
    steps.push_back(instruction->param_names);
  }
  // Words 001, 011, 010, 110, 111, 101, 100: odd, even, odd, even, odd, even, odd.
  ASSERT_EQ(steps.size(), 7U);
  for (size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k], (std::vector<std::string>{"p", "3", k % 2 == 0 ? "1" : "-1"}));
  }
  InstructionList root;
  // The root form puts its three numbers as text first, then the parameter name, and then further
  // fields that the test fixes exactly.
  ASSERT_EQ(
      SynthesizeMultiControlled(*circuit, Parameter("q"), {0, 1}, 3, GateMcCuParam, {}, {0.25, 0.5, 0.0}, root, ""), 0);
  EXPECT_EQ(root.front()->opcode, GateMcRotationRootParam);
  EXPECT_EQ(root.front()->param_names, (std::vector<std::string>{"0.25", "0.5", "q", "0", "2", "1"}));
}

// ---- Multi-controlled gates against their targets, 1 to 5 controls ----

using ControlledAppend = std::function<void(QuantumCircuit&, const std::vector<int64_t>&, uint64_t)>;

// One gate family: how to append it with given controls and target, and the 2x2 matrix that acts
// on the target when every control is 1.
struct ControlledCase {
  const char* name;
  ControlledAppend append;
  Eigen::Matrix2cd gate;
};

std::vector<ControlledCase> ControlledCases() {
  return {
      {"mcx", [](auto& c, auto& q, auto t) { mcx(c, q, t); }, PauliX()},
      {"mcy", [](auto& c, auto& q, auto t) { mcy(c, q, t); }, PauliY()},
      {"mcz", [](auto& c, auto& q, auto t) { mcz(c, q, t); }, PauliZ()},
      {"mch", [](auto& c, auto& q, auto t) { mch(c, q, t); }, Hadamard()},
      {"mcsgate", [](auto& c, auto& q, auto t) { mcsgate(c, q, t); }, PhaseGate(kPi / 2)},
      {"mctgate", [](auto& c, auto& q, auto t) { mctgate(c, q, t); }, PhaseGate(kPi / 4)},
      {"mcp", [](auto& c, auto& q, auto t) { mcp(c, kTheta, q, t); }, PhaseGate(kTheta)},
      {"mcr1", [](auto& c, auto& q, auto t) { mcr1(c, kTheta, q, t); }, PhaseGate(kTheta)},
      {"mcrx", [](auto& c, auto& q, auto t) { mcrx(c, kTheta, q, t); }, RotX(kTheta)},
      {"mcry", [](auto& c, auto& q, auto t) { mcry(c, kTheta, q, t); }, RotY(kTheta)},
      // The phase form, not rz: diag(1, E(theta)).
      {"mcrz", [](auto& c, auto& q, auto t) { mcrz(c, kTheta, q, t); }, PhaseGate(kTheta)},
      {"mcu3", [](auto& c, auto& q, auto t) { mcu3(c, kTheta, kPhi, kLambda, q, t); }, U3(kTheta, kPhi, kLambda)},
      // phi = -lambda is the only case a walk of cu steps alone would get right; this one is not.
      {"mcu3 pi 0 pi", [](auto& c, auto& q, auto t) { mcu3(c, kPi, 0.0, kPi, q, t); }, U3(kPi, 0.0, kPi)},
  };
}

// Every family is checked with 1 to 5 controls and at both precisions. The error bound is 50 times
// the base tolerance.
TEST(MultiControlledGates, UnitariesMatchTheControlledGate) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const ControlledCase& gate_case : ControlledCases()) {
      for (int64_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(std::string(gate_case.name) + " with " + std::to_string(n) + " controls, " +
                     (double_precision ? "double" : "single"));
        // Target 1, the controls every other qubit, listed downwards with a repeat.
        auto circuit = MakeCircuit(static_cast<int32_t>(n + 1));
        std::vector<int64_t> controls;
        // For n = 3 this gives controls {3, 2, 0}, and pushing the front again makes {3, 2, 0, 3}.
        for (int64_t q = n; q >= 0; --q) {
          if (q != 1) controls.push_back(q);
        }
        controls.push_back(controls.front());
        gate_case.append(*circuit, controls, 1);
        // A single instruction shows that the repeated control still produces one block.
        ASSERT_EQ(circuit->instruction_list.size(), 1U);
        // The reference drops the appended repeat, so it sees the controls {3, 2, 0} in the
        // example above.
        std::vector<int64_t> sorted(controls.begin(), controls.end() - 1);
        const Dense expected = ControlledTarget(gate_case.gate, sorted, 1, n + 1);
        EXPECT_LT(MaxDifference(CircuitUnitary(*circuit), expected), 50 * Tolerance(double_precision));
      }
    }
  }
}

TEST(MultiControlledGates, BlocksAndReturnedGates) {
  auto circuit = MakeCircuit(6);
  // Five controls exceed the fixed blocks and produce a general block. Its qubits are the sorted
  // controls followed by the target, with 63 nested unlabelled instructions, the first of them an
  // H.
  const auto gate = mcx(*circuit, {4, 1, 3, 0, 5}, 2);
  const Instruction& block = *circuit->instruction_list.back();
  EXPECT_EQ(block.opcode, GateComposite);
  EXPECT_EQ(block.label, "mcx");
  EXPECT_EQ(block.control_count, 5);
  EXPECT_EQ(block.qubits, (std::vector<int64_t>{0, 1, 3, 4, 5, 2}));
  EXPECT_EQ(block.nested.size(), 63U);
  EXPECT_EQ(block.nested.front()->opcode, GateH);
  for (const InstructionPtr& inner : block.nested) EXPECT_EQ(inner->label, "");
  EXPECT_EQ(gate->label, "");
  EXPECT_EQ(gate->num_qubits, 6);
  EXPECT_EQ(gate->LiveInstructions().front(), circuit->instruction_list.back());

  // Fewer controls hand over to the fixed blocks, one control to the plain gate.
  mcx(*circuit, {2, 2}, 0, {7}, "any mode");
  EXPECT_EQ(circuit->instruction_list.back()->opcode, GateCx);
  EXPECT_EQ(circuit->instruction_list.back()->qubits, (std::vector<int64_t>{2, 0}));
  // Two, three and four distinct controls go to the ccx, c3x and c4x blocks, whose sizes are 3, 4
  // and 5 qubits.
  EXPECT_EQ(mcx(*circuit, {3, 1, 3}, 0)->num_qubits, 3);
  EXPECT_EQ(circuit->instruction_list.back()->label, "ccx");
  EXPECT_EQ(mcx(*circuit, {3, 1, 2}, 0)->num_qubits, 4);
  EXPECT_EQ(circuit->instruction_list.back()->label, "c3x");
  EXPECT_EQ(mcx(*circuit, {3, 1, 2, 4}, 0)->num_qubits, 5);
  EXPECT_EQ(circuit->instruction_list.back()->label, "c4x");
  EXPECT_EQ(mcy(*circuit, {0}, 1)->num_qubits, 2);
  EXPECT_EQ(circuit->instruction_list.back()->opcode, GateCy);

  // A label given to the call becomes the gate's label and name, and also the label of the block
  // and of every nested instruction.
  const auto labelled = mcz(*circuit, {0, 1}, 2, {}, "noancilla", "g");
  EXPECT_EQ(labelled->label, "g");
  EXPECT_EQ(labelled->name, "g");
  EXPECT_EQ(circuit->instruction_list.back()->label, "g");
  for (const InstructionPtr& inner : circuit->instruction_list.back()->nested) EXPECT_EQ(inner->label, "g");

  // The repeated control 3 is removed, and the block keeps the angle numerically. The gate's texts
  // still record it, and the gate does not count as parameterized.
  const auto rotation = mcrz(*circuit, 0.5, {3, 0, 3}, 1, true);
  const Instruction& rz_block = *circuit->instruction_list.back();
  EXPECT_EQ(rz_block.label, "mcrz");
  EXPECT_EQ(rz_block.qubits, (std::vector<int64_t>{0, 3, 1}));
  EXPECT_EQ(rz_block.params, std::vector<double>{0.5});
  EXPECT_EQ(rotation->param_texts, std::vector<std::string>{"0.5"});
  EXPECT_TRUE(rotation->params.empty());
  EXPECT_FALSE(rotation->is_parameterized());

  // With one control, mcrx becomes a single CU with theta, -pi/2, pi/2 and 0.
  mcrx(*circuit, 0.5, {4}, 1);
  ASSERT_EQ(circuit->instruction_list.back()->nested.size(), 1U);
  const Instruction& cu = *circuit->instruction_list.back()->nested.front();
  EXPECT_EQ(cu.opcode, GateCu);
  EXPECT_EQ(cu.params, (std::vector<double>{0.5, -kPi / 2, kPi / 2, 0.0}));

  const auto u3 = mcu3(*circuit, 0.1, 0.25, 0.125, {0}, 1);
  EXPECT_EQ(circuit->instruction_list.back()->params, (std::vector<double>{0.1, 0.25, 0.125}));
  // The texts keep the full double digits, so 0.1 prints with its 17 significant digits while 0.25
  // and 0.125 are exact.
  EXPECT_EQ(u3->param_texts, (std::vector<std::string>{"0.10000000000000001", "0.25", "0.125"}));
}

// ---- The fixed Toffoli-family blocks ----

struct FixedBlockCase {
  // The expected number of nested instructions, the label used when none is given, the control
  // count recorded on the block, and the block's qubits in order.
  const char* name;
  std::function<void(QuantumCircuit&, const std::string&)> append;
  size_t inner_count;
  const char* default_label;
  int64_t control_count;
  std::vector<int64_t> qubits;
};

// The alias entries (toffoli, fredkin, rcccx) expect the default label and body of the gate they
// alias.
std::vector<FixedBlockCase> FixedBlockCases() {
  return {
      {"ccx", [](auto& c, auto& l) { ccx(c, 2, 0, 1, l); }, 15, "ccx", 0, {2, 0, 1}},
      {"toffoli", [](auto& c, auto& l) { toffoli(c, 2, 0, 1, l); }, 15, "ccx", 0, {2, 0, 1}},
      {"ccz", [](auto& c, auto& l) { ccz(c, 2, 0, 1, l); }, 17, "ccz", 0, {2, 0, 1}},
      {"cswap", [](auto& c, auto& l) { cswap(c, 1, 2, 0, l); }, 17, "cswap", 0, {1, 2, 0}},
      {"fredkin", [](auto& c, auto& l) { fredkin(c, 1, 2, 0, l); }, 17, "cswap", 0, {1, 2, 0}},
      {"rccx", [](auto& c, auto& l) { rccx(c, 0, 1, 2, l); }, 9, "Rccx", 0, {0, 1, 2}},
      {"rcccx", [](auto& c, auto& l) { rcccx(c, 0, 1, 2, 3, l); }, 18, "rc3x", 3, {0, 1, 2, 3}},
      {"rc3x", [](auto& c, auto& l) { rc3x(c, 0, 1, 2, 3, l); }, 18, "rc3x", 3, {0, 1, 2, 3}},
      {"c3sqrtx", [](auto& c, auto& l) { c3sqrtx(c, 3, 1, 4, 0, l); }, 27, "c3sqrtx", 3, {3, 1, 4, 0}},
      {"c3x", [](auto& c, auto& l) { c3x(c, 3, 1, 4, 0, l); }, 31, "c3x", 3, {3, 1, 4, 0}},
      {"c4x", [](auto& c, auto& l) { c4x(c, 3, 1, 4, 2, 0, l); }, 95, "c4x", 4, {3, 1, 4, 2, 0}},
  };
}

TEST(ToffoliFamily, BlocksCarryTheirBodiesAndLabels) {
  for (const FixedBlockCase& block_case : FixedBlockCases()) {
    // An empty label falls back to the default on the block only. The nested instructions always
    // carry exactly the label passed, so they stay empty in that case.
    for (const std::string label : {"", "lab"}) {
      SCOPED_TRACE(std::string(block_case.name) + " label '" + label + "'");
      auto circuit = MakeCircuit(5);
      block_case.append(*circuit, label);
      ASSERT_EQ(circuit->instruction_list.size(), 1U);
      const Instruction& block = *circuit->instruction_list.front();
      EXPECT_EQ(block.opcode, GateComposite);
      EXPECT_EQ(block.label, label.empty() ? block_case.default_label : label);
      EXPECT_EQ(block.qubits, block_case.qubits);
      EXPECT_EQ(block.control_count, block_case.control_count);
      EXPECT_TRUE(block.params.empty());
      EXPECT_EQ(block.nested.size(), block_case.inner_count);
      for (const InstructionPtr& inner : block.nested) {
        EXPECT_FALSE(inner->IsComposite());
        EXPECT_EQ(inner->label, label);
      }
      // Every qubit the block touches must be marked as used in the circuit.
      for (int64_t q : block_case.qubits) EXPECT_EQ(circuit->qubit_used[static_cast<size_t>(q)], 1);
    }
  }
}

// These blocks are built from fixed gate sequences, so a loose factor of 20 on the tolerance
// covers the rounding at single precision.
TEST(ToffoliFamily, UnitariesMatchTheirDefinitions) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    SCOPED_TRACE(double_precision ? "double" : "single");
    const double tolerance = 20 * Tolerance(double_precision);
    auto check = [&](const char* name, auto append, int64_t qubits, const Dense& expected) {
      auto circuit = MakeCircuit(static_cast<int32_t>(qubits));
      append(*circuit);
      EXPECT_LT(MaxDifference(CircuitUnitary(*circuit), expected), tolerance) << name;
    };
    check(
        "ccx", [](auto& c) { ccx(c, 2, 0, 1); }, 3, ControlledTarget(PauliX(), {2, 0}, 1, 3));
    check(
        "ccz", [](auto& c) { ccz(c, 2, 0, 1); }, 3, ControlledTarget(PauliZ(), {2, 0}, 1, 3));
    check(
        "cswap", [](auto& c) { cswap(c, 1, 2, 0); }, 3, ControlledSwap({1}, 2, 0, 3));
    check(
        "c3x", [](auto& c) { c3x(c, 3, 1, 2, 0); }, 4, ControlledTarget(PauliX(), {3, 1, 2}, 0, 4));
    check(
        "c3sqrtx", [](auto& c) { c3sqrtx(c, 3, 1, 2, 0); }, 4, ControlledTarget(SqrtX(), {3, 1, 2}, 0, 4));
    check(
        "c4x", [](auto& c) { c4x(c, 3, 1, 4, 2, 0); }, 5, ControlledTarget(PauliX(), {3, 1, 4, 2}, 0, 5));
    // The two relative-phase variants are compared against matrices read from files. Their 64 and
    // 256 entries are mapped as 8x8 and 16x16.
    const auto rccx_rows = ReadReferenceRows<64>("rccx_matrix.txt");
    const auto rc3x_rows = ReadReferenceRows<256>("rc3x_matrix.txt");
    ASSERT_EQ(rccx_rows.size(), 1U);
    ASSERT_EQ(rc3x_rows.size(), 1U);
    check(
        "rccx", [](auto& c) { rccx(c, 0, 1, 2); }, 3, Eigen::Map<const Dense>(rccx_rows[0].matrix.data(), 8, 8));
    check(
        "rc3x", [](auto& c) { rc3x(c, 0, 1, 2, 3); }, 4, Eigen::Map<const Dense>(rc3x_rows[0].matrix.data(), 16, 16));
  }
}

TEST(ToffoliFamily, BodiesFollowTheLibraryDefinitions) {
  auto circuit = MakeCircuit(3);
  ccz(*circuit, 0, 1, 2);
  const auto ccz = Instructions(*circuit).back();
  // Copied into a vector so that fixed positions of the body can be indexed.
  std::vector<InstructionPtr> body(ccz->nested.begin(), ccz->nested.end());
  EXPECT_EQ(body[0]->opcode, GateH);
  EXPECT_EQ(body[1]->opcode, GateH);
  EXPECT_EQ(body[2]->qubits, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(body[15]->qubits, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(body[16]->opcode, GateH);
  cswap(*circuit, 0, 1, 2);
  const auto cswap = Instructions(*circuit).back();
  EXPECT_EQ(cswap->nested.front()->qubits, (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(cswap->nested.back()->qubits, (std::vector<int64_t>{2, 1}));
  rccx(*circuit, 0, 1, 2);
  const auto rccx = Instructions(*circuit).back();
  EXPECT_EQ(rccx->nested.front()->opcode, GateU2);
  EXPECT_EQ(rccx->nested.front()->params, (std::vector<double>{0.0, kPi}));
  // The second instruction of rccx carries the single angle pi/4.
  EXPECT_EQ((*std::next(rccx->nested.begin()))->params, std::vector<double>{kPi / 4});
}

TEST(MultiQubitGates, GmsIsRxxOnEveryPair) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    auto circuit = MakeCircuit(4);
    // Four qubits give C(4,2) = 6 Rxx steps, taken in the order of the list's positions. The first
    // is (2, 0) and the last is (3, 1).
    const auto gate = gms(*circuit, kTheta, {2, 0, 3, 1}, "ms1");
    const Instruction& block = *circuit->instruction_list.back();
    EXPECT_EQ(block.label, "ms1");
    EXPECT_EQ(block.qubits, (std::vector<int64_t>{2, 0, 3, 1}));
    EXPECT_EQ(block.params, std::vector<double>{kTheta});
    ASSERT_EQ(block.nested.size(), 6U);
    EXPECT_EQ(block.nested.front()->qubits, (std::vector<int64_t>{2, 0}));
    EXPECT_EQ(block.nested.back()->qubits, (std::vector<int64_t>{3, 1}));
    EXPECT_EQ(gate->num_qubits, 4);
    EXPECT_EQ(gate->param_texts, std::vector<std::string>{"0.69999999999999996"});
    Dense expected = Dense::Identity(16, 16);
    for (int64_t a = 0; a < 4; ++a) {
      // The reference walks index pairs a < b in a different order. This does not matter because
      // XX terms on any pairs commute.
      for (int64_t b = a + 1; b < 4; ++b) expected = Rxx(kTheta, a, b, 4) * expected;
    }
    EXPECT_LT(MaxDifference(CircuitUnitary(*circuit), expected), 20 * Tolerance(double_precision));
  }
  auto circuit = MakeCircuit(4);
  // A single qubit has no pairs, so the block is empty.
  EXPECT_EQ(ms(*circuit, 1.0, {3})->num_qubits, 1);
  EXPECT_TRUE(circuit->instruction_list.back()->nested.empty());
}

// ---- Refusals: the texts, their order, and a circuit left as it was ----

struct RefusalCase {
  const char* call;
  std::function<void(QuantumCircuit&)> append;
  const char* message;
};

// The texts are compared exactly, and the numeric and Parameter forms differ in wording. Several
// cases also fix which check comes first: mch({9,9},9) reports the target among the controls
// rather than an out-of-range qubit.
TEST(MultiQubitGates, RefusalsLeaveTheCircuitUnchanged) {
  const char* empty = "The control qubit list is empty.";
  const char* among = "The target qubit is found in the control qubits list.";
  const char* target = "Invalid Parameter passed to the gate instruction.";
  const char* vector = "Invalid Qubit Vector Parameter passed to the gate instruction.";
  const char* invalid = "Invalid qubit passed to the gate instruction.";
  const Parameter p("p");
  const std::vector<RefusalCase> cases = {
      {"mcx([], 9)", [](auto& c) { mcx(c, {}, 9); }, empty},
      {"mcx([0, 1], 1)",
       [](auto& c) {
         mcx(c, {0, 1}, 1);
       },
       among},
      {"mcx([0], 5)", [](auto& c) { mcx(c, {0}, 5); }, target},
      {"mcx([-1], 0)", [](auto& c) { mcx(c, {-1}, 0); }, vector},
      {"mcx([0, 7], 1)",
       [](auto& c) {
         mcx(c, {0, 7}, 1);
       },
       vector},
      {"mch([9, 9], 9)",
       [](auto& c) {
         mch(c, {9, 9}, 9);
       },
       among},
      {"mcrx(theta, [], 7)", [](auto& c) { mcrx(c, 1.0, {}, 7); }, empty},
      {"mcp(theta, [])", [](auto& c) { mcp(c, 1.0, {}, 0); }, invalid},
      {"mcp(p, [])", [&](auto& c) { mcp(c, p, {}, 0); }, "The control qubits list is empty."},
      {"mcp(theta, [0, 2], 2)",
       [](auto& c) {
         mcp(c, 1.0, {0, 2}, 2);
       },
       invalid},
      {"mcp(p, [0, 2], 2)",
       [&](auto& c) {
         mcp(c, p, {0, 2}, 2);
       },
       "Target qubit is found in the control qubit list."},
      {"mcp(p, [0], 3)", [&](auto& c) { mcp(c, p, {0}, 3); }, target},
      {"mcr1(theta, [1], 1)", [](auto& c) { mcr1(c, 1.0, {1}, 1); },
       "Target qubit is found in the control qubit list."},
      {"mcr1(p, [1], 1)", [&](auto& c) { mcr1(c, p, {1}, 1); }, "The target qubit is found in the control qubit list."},
      {"mcu3(numbers, [1], 1)", [](auto& c) { mcu3(c, 1, 2, 3, {1}, 1); },
       "The target qubit is found in the control qubit list."},
      {"mcu3(p, [1], 1)", [&](auto& c) { mcu3(c, p, p, p, {1}, 1); },
       "The target qubit is found in the control qubits list."},
      {"mcu3(p, [], 1)", [&](auto& c) { mcu3(c, p, p, p, {}, 1); }, empty},
      {"ccx(0, 0, 2)", [](auto& c) { ccx(c, 0, 0, 2); }, invalid},
      {"ccx(2, 1, 2)", [](auto& c) { ccx(c, 2, 1, 2); }, invalid},
      {"ccx(0, 1, 3)", [](auto& c) { ccx(c, 0, 1, 3); }, invalid},
      {"c3x(0, 1, 2, 4)", [](auto& c) { c3x(c, 0, 1, 2, 4); }, target},
      {"c3x(0, 1, 1, 7)", [](auto& c) { c3x(c, 0, 1, 1, 7); }, invalid},
      {"c4x(0, 1, 2, 3, 3)", [](auto& c) { c4x(c, 0, 1, 2, 3, 3); }, invalid},
      {"rc3x(0, 1, 2, 5)", [](auto& c) { rc3x(c, 0, 1, 2, 5); }, target},
      {"gms([5, 5])",
       [](auto& c) {
         gms(c, 1.0, {5, 5});
       },
       "The qubit list is not unique."},
      {"gms([0, -1])",
       [](auto& c) {
         gms(c, 1.0, {0, -1});
       },
       vector},
      {"gms(p, [0, 4])",
       [&](auto& c) {
         gms(c, p, {0, 4});
       },
       vector},
      {"gms([])", [](auto& c) { gms(c, 1.0, {}); }, "The qubit list is empty."},
      {"ms(p, [])", [&](auto& c) { ms(c, p, {}); }, "The qubit list is empty."},
  };
  for (const RefusalCase& refusal : cases) {
    auto circuit = MakeCircuit(2, 1);  // two qubits and an ancilla: 3 is the first qubit outside
    // The one H gives a known size, so any partial append by a refused call would raise the count
    // above 1.
    circuit->h(0);
    try {
      refusal.append(*circuit);
      // Reached only when nothing threw. Any exception other than RunTimeError leaves the test as
      // an error.
      ADD_FAILURE() << refusal.call << " was accepted";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), refusal.message) << refusal.call;
    }
    EXPECT_EQ(circuit->instruction_list.size(), 1U) << refusal.call;
  }
}

TEST(MultiQubitGates, ThirtyOneControlsAreRefusedBeforeAnythingIsBuilt) {
  auto circuit = MakeCircuit(40);
  std::vector<int64_t> controls(31);
  for (size_t k = 0; k < controls.size(); ++k) controls[k] = static_cast<int64_t>(k + 1);
  // The inner catch checks the text and then rethrows, so EXPECT_THROW still sees a RunTimeError.
  EXPECT_THROW(
      {
        try {
          mcx(*circuit, controls, 0);
        } catch (const RunTimeError& error) {
          EXPECT_STREQ(error.what(), "Error handling multi control gate.");
          throw;
        }
      },
      RunTimeError);
  EXPECT_THROW(mcp(*circuit, 1.0, controls, 0), RunTimeError);
  EXPECT_THROW(mcu3(*circuit, 1.0, 2.0, 3.0, controls, 0), RunTimeError);
  // All three refusals happen before any instruction is added to the circuit.
  EXPECT_TRUE(circuit->instruction_list.empty());
}

// ---- Parameter forms: bound, they are the numeric forms ----

struct BindingCase {
  // The same gate with a numeric angle and with a Parameter, built on the same controls.
  const char* name;
  std::function<void(QuantumCircuit&, const std::vector<int64_t>&)> numeric;
  std::function<void(QuantumCircuit&, const std::vector<int64_t>&)> symbolic;
};

TEST(MultiControlledGates, ParameterFormsBindToTheNumericUnitaries) {
  const Parameter a("a"), b("b"), c("c");
  const ParameterValuePairs values = {{"a", kTheta}, {"b", kPhi}, {"c", kLambda}};
  const std::vector<BindingCase> cases = {
      {"mcp", [](auto& q, auto& ctl) { mcp(q, kTheta, ctl, 0); }, [&](auto& q, auto& ctl) { mcp(q, a, ctl, 0); }},
      {"mcr1", [](auto& q, auto& ctl) { mcr1(q, kTheta, ctl, 0); }, [&](auto& q, auto& ctl) { mcr1(q, a, ctl, 0); }},
      {"mcrx", [](auto& q, auto& ctl) { mcrx(q, kTheta, ctl, 0); }, [&](auto& q, auto& ctl) { mcrx(q, a, ctl, 0); }},
      {"mcry", [](auto& q, auto& ctl) { mcry(q, kTheta, ctl, 0); }, [&](auto& q, auto& ctl) { mcry(q, a, ctl, 0); }},
      {"mcrz", [](auto& q, auto& ctl) { mcrz(q, kTheta, ctl, 0); }, [&](auto& q, auto& ctl) { mcrz(q, a, ctl, 0); }},
      {"mcu3", [](auto& q, auto& ctl) { mcu3(q, kTheta, kPhi, kLambda, ctl, 0); },
       [&](auto& q, auto& ctl) { mcu3(q, a, b, c, ctl, 0); }},
      {"gms", [](auto& q, auto& ctl) { gms(q, kTheta, ctl); }, [&](auto& q, auto& ctl) { gms(q, a, ctl); }},
  };
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const BindingCase& binding : cases) {
      // The controls run n down to 1 with target 0. For gms the controls are the whole qubit list,
      // so qubit 0 stays idle.
      for (int64_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(std::string(binding.name) + " with " + std::to_string(n) + " controls");
        std::vector<int64_t> controls;
        for (int64_t k = n; k >= 1; --k) controls.push_back(k);
        auto numeric = MakeCircuit(static_cast<int32_t>(n + 1));
        auto symbolic = MakeCircuit(static_cast<int32_t>(n + 1));
        binding.numeric(*numeric, controls);
        binding.symbolic(*symbolic, controls);
        // The symbolic block must record parameter names. Otherwise binding would have nothing to
        // replace, and the unitary comparison would be meaningless.
        EXPECT_FALSE(symbolic->instruction_list.back()->param_names.empty());
        const auto bound = AssignParameters(*symbolic, values, false);
        EXPECT_LT(MaxDifference(CircuitUnitary(*bound), CircuitUnitary(*numeric)), 50 * Tolerance(double_precision));
      }
    }
  }
}

TEST(MultiControlledGates, ParameterBlocksRecordTheirNames) {
  auto circuit = MakeCircuit(3);
  const auto gate = mcu3(*circuit, Parameter("t"), Parameter("f"), Parameter("l"), {0, 1}, 2);
  // The block records its three names followed by one further field, "0".
  EXPECT_EQ(circuit->instruction_list.back()->param_names, (std::vector<std::string>{"t", "f", "l", "0"}));
  EXPECT_EQ(gate->param_texts, (std::vector<std::string>{"t", "f", "l"}));
  EXPECT_TRUE(gate->is_parameterized());
  mcrx(*circuit, Parameter("p"), {0}, 2);
  const Instruction& cu = *circuit->instruction_list.back()->nested.front();
  EXPECT_EQ(cu.opcode, GateCuParam);
  // The fixed CU angles are stored as round-trip texts of -pi/2 and pi/2 next to the parameter
  // name.
  EXPECT_EQ(cu.param_names, (std::vector<std::string>{"p", "-1.5707963267948966", "1.5707963267948966", "0"}));
  gms(*circuit, Parameter("g"), {0, 1, 2});
  // Three qubits give three Rxx steps, and each one names only the parameter g.
  for (const InstructionPtr& rxx : circuit->instruction_list.back()->nested) {
    EXPECT_EQ(rxx->opcode, GateRxxParam);
    EXPECT_EQ(rxx->param_names, std::vector<std::string>{"g"});
  }
}

}  // namespace
}  // namespace zentrix::testing
