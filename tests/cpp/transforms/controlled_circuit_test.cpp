// QuantumCircuit.control: the result's unitary is the source's controlled on the
// new qubits (with this system's ctrl_state polarity), for random sources of
// every accepted kind, sources with rz, crz and a global phase, and the
// Parameter forms once bound; the refusals and the result's layout.
#include "transforms/controlled_circuit.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>

#include "circuit/circuit_constructors.hpp"
#include "circuit/circuit_to_gate.hpp"
#include "circuit/parameter_binding.hpp"
#include "foundation/exceptions.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"
#include "transforms/transform_test_support.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix::testing {
namespace {


// The source's unitary (with its global phase) on the qubits above n controls;
// the controls fire on 1, or on 0 where their ctrl_state character (the last
// one for control 0) is '1'.
Dense ControlledReference(const Dense& source, int64_t n, const std::string& ctrl_state) {
  // Controls occupy the low n index bits and the source's qubits sit above them, so a column fires
  // only when every control bit matches its polarity; firing columns get the source's column, and
  // all others stay as identity.
  const int64_t source_dim = source.rows();
  // Each control doubles the dimension: a five-qubit source (32 rows) under two controls gives
  // 128.
  const int64_t dim = source_dim << n;
  Dense result = Dense::Identity(dim, dim);
  for (int64_t column = 0; column < dim; ++column) {
    bool fires = true;
    for (int64_t k = 0; k < n; ++k) {
      // ctrl_state is read from its end, so control k uses character size-1-k. For n=2 and "10",
      // control 0 reads '0' and fires on 1, while control 1 reads '1' and fires on 0. The column
      // fires only when its low two bits are 01. An empty string makes every control fire on 1.
      const bool on_zero = !ctrl_state.empty() && ctrl_state[ctrl_state.size() - 1 - static_cast<size_t>(k)] == '1';
      // The comparison is true when the bit is 1 and the control fires on 1, or when the bit is 0
      // and the control fires on 0; one mismatch clears fires for good.
      fires = fires && Bit(static_cast<uint64_t>(column), k) != on_zero;
    }
    if (!fires) continue;
    // low keeps the control bits unchanged, and column >> n is the source's input index. With n=1,
    // column 3 (binary 11) gives low 1 and source column 1.
    const int64_t low = column & ((int64_t{1} << n) - 1);
    // The identity's diagonal 1 must be cleared before the source column is written, or the firing
    // column would keep a stray entry.
    result.col(column).setZero();
    // Each source row out lands above the same control bits. In the n=1 example, rows 1|(0<<1)=1
    // and 1|(1<<1)=3 receive source(0,1) and source(1,1).
    for (int64_t out = 0; out < source_dim; ++out) result(low | (out << n), column) = source(out, column >> n);
  }
  return result;
}

// The global phase is folded in as a factor, so the reference includes it even though the
// controlled result is checked to hold no global phase of its own.
Dense SourceUnitary(const QuantumCircuit& source) {
  return std::polar(1.0, source.global_phase) * CircuitUnitary(source);
}

using SourceOperation = std::function<void(QuantumCircuit&, std::mt19937_64&)>;

// Inclusive range, so the draw is any of the qubits 0 to qubits-1.
uint64_t RandomQubit(std::mt19937_64& rng, int64_t qubits) {
  return std::uniform_int_distribution<uint64_t>(0, static_cast<uint64_t>(qubits - 1))(rng);
}
double RandomAngle(std::mt19937_64& rng) { return std::uniform_real_distribution<double>(-kPi, kPi)(rng); }

// `count` distinct qubits of the source, in random order.
std::vector<int64_t> DistinctQubits(std::mt19937_64& rng, int64_t qubits, size_t count) {
  // The caller must keep count no larger than qubits; the truncation after the shuffle is what
  // makes the picks distinct.
  std::vector<int64_t> all(static_cast<size_t>(qubits));
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int64_t>(k);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(count);
  return all;
}

// Blocks every control count accepts, on sources of five qubits.
std::vector<SourceOperation> BlockOperations() {
  // v is taken by value, and the cast gives the unsigned qubit type the gate helpers take.
  auto q = [](std::vector<int64_t> v, size_t k) { return static_cast<uint64_t>(v[k]); };
  // Each lambda draws fresh qubits and angles every time it runs, so repeated runs build different
  // sources.
  return {
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 3);
        ccx(c, q(v, 0), q(v, 1), q(v, 2));
      },
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 4);
        c3x(c, q(v, 0), q(v, 1), q(v, 2), q(v, 3));
      },
      [=](auto& c, auto& rng) {
        // c4x needs all five qubits of the source, so the draw is a random permutation of them.
        auto v = DistinctQubits(rng, 5, 5);
        c4x(c, q(v, 0), q(v, 1), q(v, 2), q(v, 3), q(v, 4));
      },
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 5);
        // Four controls plus the target again use every qubit, here through the general
        // multi-controlled form.
        mcx(c, {v[0], v[1], v[2], v[3]}, q(v, 4));
      },
      [=](auto& c, auto& rng) {
        // The rotation and phase blocks take their controls as a list; one or two are drawn here,
        // leaving room for the added controls.
        auto v = DistinctQubits(rng, 5, 2);
        mcp(c, RandomAngle(rng), {v[0]}, q(v, 1));
      },
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 3);
        mcrx(c, RandomAngle(rng), {v[0], v[1]}, q(v, 2));
      },
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        mcry(c, RandomAngle(rng), {v[0]}, q(v, 1));
      },
      [=](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 3);
        mcrz(c, RandomAngle(rng), {v[0], v[1]}, q(v, 2));
      },
  };
}

// These gates are controlled with one added control; BlockOperations is appended after them.
std::vector<SourceOperation> OneControlOperations() {
  std::vector<SourceOperation> operations = {
      [](auto& c, auto& rng) { c.h(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.x(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.t(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.s(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.sdg(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.sx(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.y(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.z(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.p(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.rx(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.ry(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.rz(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.u(RandomAngle(rng), RandomAngle(rng), RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.u1(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.u2(RandomAngle(rng), RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.u0(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto&) { c.barrier(); },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.cx(static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.cz(static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.swap(static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.cp(RandomAngle(rng), static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.crx(RandomAngle(rng), static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.cry(RandomAngle(rng), static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
      [](auto& c, auto& rng) {
        auto v = DistinctQubits(rng, 5, 2);
        c.crz(RandomAngle(rng), static_cast<uint64_t>(v[0]), static_cast<uint64_t>(v[1]));
      },
  };
  // Moving the block lambdas keeps one pool in which each operation appears once.
  for (SourceOperation& block : BlockOperations()) operations.push_back(std::move(block));
  return operations;
}

std::vector<SourceOperation> SeveralControlOperations() {
  // Only x, p, the rotations and barriers are drawn for two or more controls. The refusal cases
  // show h refused under two controls and z under three.
  std::vector<SourceOperation> operations = {
      [](auto& c, auto& rng) { c.x(RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.p(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.rx(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.ry(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto& rng) { c.rz(RandomAngle(rng), RandomQubit(rng, 5)); },
      [](auto& c, auto&) { c.barrier(); },
  };
  for (SourceOperation& block : BlockOperations()) operations.push_back(std::move(block));
  return operations;
}

// One scenario: how many controls to add, their polarity string (empty means every control fires
// on 1), and the pool applied once each in shuffled order.
struct ControlCase {
  int32_t controls;
  std::string ctrl_state;
  std::vector<SourceOperation> operations;
  // Appends one z after the pool. It is set only for two controls, since z is refused under three.
  bool with_z;
};

TEST(ControlledCircuit, UnitaryIsTheControlledSource) {
  // A fixed seed keeps the shuffles, qubits and angles the same on every run.
  std::mt19937_64 rng(7);
  const std::vector<ControlCase> cases = {
      {1, "", OneControlOperations(), false},    {1, "1", OneControlOperations(), false},
      {1, "0", OneControlOperations(), false},   {2, "10", SeveralControlOperations(), true},
      {2, "", SeveralControlOperations(), true}, {3, "011", SeveralControlOperations(), false},
  };
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const ControlCase& control_case : cases) {
      // The nonzero phase checks that the source's global phase ends up inside the controlled
      // gates.
      for (double phase : {0.0, 0.9}) {
        SCOPED_TRACE(std::to_string(control_case.controls) + " controls, state '" + control_case.ctrl_state +
                     "', phase " + std::to_string(phase) + (double_precision ? ", double" : ", single"));
        // Five qubits and one classical bit, with phase as the global phase.
        auto source = MakeCircuitFromCounts(5, 1, "src", phase);
        std::vector<size_t> order(control_case.operations.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        // Every pool entry is applied exactly once, in an order that varies by case and iteration.
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t k : order) control_case.operations[k](*source, rng);
        if (control_case.with_z) source->z(RandomQubit(rng, 5));
        ::testing::internal::CaptureStdout();
        // An empty name and the case's polarity; any notice printed while building is captured and
        // dropped.
        const auto result = ControlCircuit(*source, control_case.controls, "", control_case.ctrl_state);
        ::testing::internal::GetCapturedStdout();
        // The phase must not stay global; uncontrolled, it would act even when the controls do not
        // fire.
        EXPECT_EQ(result->global_phase, 0.0);
        EXPECT_EQ(result->total_qubits, 5 + control_case.controls);
        const Dense expected =
            ControlledReference(SourceUnitary(*source), control_case.controls, control_case.ctrl_state);
        // The factor of 500 allows for the error accumulated over a few dozen gates in single
        // precision.
        EXPECT_LT(MaxDifference(CircuitUnitary(*result), expected), 500 * Tolerance(double_precision));
      }
    }
  }
}

TEST(ControlledCircuit, ParameterSourcesBindToTheControlledSource) {
  const Parameter a("a"), b("b"), c("c");
  // Values are matched to the parameters by their names.
  const ParameterValuePairs values = {{"a", 0.7}, {"b", -1.1}, {"c", 2.3}};
  auto one_control = MakeCircuitFromCounts(3, 1, "src", 0.0);
  one_control->p(a, 0);
  one_control->rx(b, 1);
  one_control->ry(c, 2);
  one_control->rz(a, 0);
  one_control->u(a, b, c, 1);
  one_control->u1(b, 2);
  one_control->u2(b, c, 0);
  one_control->u0(a, 1);
  one_control->cp(a, 0, 2);
  one_control->crx(b, 2, 1);
  one_control->cry(c, 1, 0);
  one_control->crz(a, 0, 1);
  // The parameterised block forms join the single gates in the one-control source.
  mcp(*one_control, b, {0, 1}, 2);
  mcrz(*one_control, c, {2}, 0);
  // The several-control source keeps to the forms accepted for two and three controls: p, the
  // rotations and mcrx.
  auto several = MakeCircuitFromCounts(3, 1, "src", 0.0);
  several->p(a, 0);
  several->rx(b, 1);
  several->ry(c, 2);
  several->rz(a, 0);
  several->rz(b, 2);
  mcrx(*several, c, {0, 2}, 1);
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const auto& [source, controls] : std::vector<std::pair<QuantumCircuit*, int32_t>>{
             {one_control.get(), 1}, {several.get(), 2}, {several.get(), 3}}) {
      SCOPED_TRACE(std::to_string(controls) + " controls");
      // The circuit is controlled while its angles are still unbound; binding happens afterwards.
      const auto controlled = ControlCircuit(*source, controls, "", "");
      const auto bound = AssignParameters(*controlled, values, false);
      const auto bound_source = AssignParameters(*source, values, false);
      // Binding the controlled circuit must equal controlling the bound source, whatever values
      // are chosen.
      EXPECT_LT(MaxDifference(CircuitUnitary(*bound), ControlledReference(SourceUnitary(*bound_source), controls, "")),
                500 * Tolerance(double_precision));
    }
  }
}

TEST(ControlledCircuit, LayoutNameAndControlStateEcho) {
  // One qubit, two classical bits and phase 0.5; the classical bits keep the "no notice" path.
  auto source = MakeCircuitFromCounts(1, 2, "src", 0.5);
  source->h(0);
  // Unnamed results take "circuit_" followed by the counter's current value, and consume exactly
  // one number.
  const uint64_t names_before = CircuitNameCounter.load();
  ::testing::internal::CaptureStdout();
  const auto result = ControlCircuit(*source, 1, "", "");
  // A source that has classical bits prints nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result->name, "circuit_" + std::to_string(names_before));
  EXPECT_EQ(CircuitNameCounter.load(), names_before + 1);
  EXPECT_EQ(result->total_qubits, 2);
  // The source's classical bits carry over unchanged.
  EXPECT_EQ(result->num_clbits, 2U);
  ASSERT_EQ(result->quantum_registers.size(), 1U);
  EXPECT_EQ(result->quantum_registers[0]->name, "q");
  ASSERT_EQ(result->classical_registers.size(), 1U);
  EXPECT_EQ(result->classical_registers[0]->name, "meas");
  EXPECT_EQ(result->num_ctrl_qubits, 1);
  // The 0.5 phase has moved into the gates, so none is left global.
  EXPECT_EQ(result->global_phase, 0.0);

  // No classical bits: as many as qubits.
  auto bare = MakeCircuit(2);
  bare->x(1);
  ::testing::internal::CaptureStdout();
  // For "10", control 0 reads the last character '0' and fires on 1, while control 1 reads '1' and
  // fires on 0.
  const auto wide = ControlCircuit(*bare, 2, "named", "10");
  // The classical-bits notice comes first, while the result is made.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("creates an equivalent number of classical bits"), std::string::npos);
  // The printed text has to close with this exact line for the "10" state.
  EXPECT_TRUE(printed.ends_with("\n0 1 0 1 ")) << printed;
  EXPECT_EQ(wide->name, "named");
  // Without classical bits, one is made per qubit: 2 source qubits plus 2 controls give 4.
  EXPECT_EQ(wide->num_clbits, 4U);
  EXPECT_EQ(wide->num_ctrl_qubits, 2);
  const auto ops = Instructions(*wide);
  // Control 1 fires on 0, so x on qubit 1 brackets the Toffoli. Source qubit 1 shifts past the two
  // controls to index 3, giving ccx on {0, 1, 3}.
  ASSERT_EQ(ops.size(), 3U);
  EXPECT_EQ(ops.front()->opcode, GateX);
  EXPECT_EQ(ops.front()->qubits, std::vector<int64_t>{1});
  EXPECT_EQ(ops[1]->label, "ccx");
  EXPECT_EQ(ops[1]->qubits, (std::vector<int64_t>{0, 1, 3}));
  EXPECT_EQ(ops.back()->qubits, std::vector<int64_t>{1});
}

TEST(ControlledCircuit, RefusalsNameTheOperation) {
  auto source = MakeCircuit(2);
  source->h(0);
  auto with_tdg = MakeCircuit(2);
  with_tdg->tdg(0);
  auto with_z = MakeCircuit(2);
  with_z->z(0);
  auto with_ccz = MakeCircuit(3);
  ccz(*with_ccz, 0, 1, 2);
  // Any label reaches a block through to_gate; a known name needs its shape.
  auto with_thin_mcx = MakeCircuit(2);
  // A library-marked composite labelled mcx but holding one qubit lacks the shape a real mcx
  // needs, so it is refused by name.
  auto thin = std::make_shared<Instruction>();
  thin->opcode = GateComposite;
  thin->label = "mcx";
  thin->library_block = true;  // the library's rows check their shape
  thin->qubits = {0};
  with_thin_mcx->instruction_list.push_back(thin);
  auto with_bare_phase = MakeCircuit(2);
  // Copying the thin block keeps its library flag; relabelled mcphase on two qubits, it still does
  // not fit the expected shape.
  auto bare = std::make_shared<Instruction>(*thin);
  bare->label = "mcphase";
  bare->qubits = {0, 1};
  with_bare_phase->instruction_list.push_back(bare);

  struct Refusal {
    const QuantumCircuit* source;
    int32_t controls;
    std::string ctrl_state;
    std::string message;
  };
  const std::string unsupported = " is not supported at this time for this operation";
  // The first four rows check the arguments. The rest refuse an operation that cannot take that
  // many controls: tdg under any count, h under two, z under three, ccz under one.
  const std::vector<Refusal> cases = {
      {source.get(), 0, "x", "Atleast one control qubit is expected."},
      {source.get(), -1, "", "Atleast one control qubit is expected."},
      {source.get(), 2, "1", "Number of control qubits should match the length of control state string"},
      {source.get(), 2, "1a", "Control state string has illegal characters."},
      {with_tdg.get(), 1, "", "Gate tdg" + unsupported},
      {source.get(), 2, "", "Gate h" + unsupported},
      {with_z.get(), 3, "", "Gate z" + unsupported},
      {with_ccz.get(), 1, "", "Gate ccz" + unsupported},
      {with_thin_mcx.get(), 1, "", "Gate mcx" + unsupported},
      {with_bare_phase.get(), 2, "", "Gate mcphase" + unsupported},
  };
  for (const Refusal& refusal : cases) {
    const uint64_t names_before = CircuitNameCounter.load();
    try {
      ControlCircuit(*refusal.source, refusal.controls, "", refusal.ctrl_state);
      // This line runs only if no exception was thrown, turning a silent success into a failure
      // that names the expected refusal.
      ADD_FAILURE() << refusal.message;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.what(), refusal.message);
    }
    // An unchanged counter shows each refusal comes before the result is named.
    EXPECT_EQ(CircuitNameCounter.load(), names_before) << refusal.message;
  }
  auto wide = MakeCircuit(999);
  // A 999-qubit source with two more controls is refused with a range error rather than a
  // RunTimeError.
  EXPECT_THROW(ControlCircuit(*wide, 2, "w", ""), std::range_error);
}

// A block a user made is its body, whatever its label: one labelled CCX (or named
// like any library block) is a Toffoli only when its body is one.
TEST(ControlledCircuit, BlocksUsersLabelLikeLibraryGatesAreControlledByTheirBodies) {
  PrecisionScope precision(true);
  // Each label is paired with a body that may disagree with it, and with the unitary that body
  // really has on three qubits.
  const struct {
    const char* label;
    std::function<void(QuantumCircuit&)> body;
    Dense target;  // the block's unitary on qubits 0..2
  } cases[] = {
      {"CCX", [](QuantumCircuit& c) { ccx(c, 0, 1, 2); }, ControlledTarget(PauliX(), {0, 1}, 2, 3)},
      {"ccx", [](QuantumCircuit& c) { c.AppendH(2, c.instruction_list, ""); },
       ControlledTarget(Hadamard(), {}, 2, 3)},
      {"mcx", [](QuantumCircuit& c) { c.AppendH(0, c.instruction_list, ""); },
       ControlledTarget(Hadamard(), {}, 0, 3)},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.label);
    auto inner = MakeCircuit(3);
    item.body(*inner);
    const auto gate = BuildCompositeGate(*inner, {}, item.label);
    auto source = MakeCircuit(3);
    // The source holds a copy of the block's first live instruction, so the label and body travel
    // together.
    source->instruction_list.push_back(std::make_shared<Instruction>(*gate->LiveInstructions().front()));
    ::testing::internal::CaptureStdout();
    const auto result = ControlCircuit(*source, 1, "", "");
    ::testing::internal::GetCapturedStdout();
    // With double precision and few gates, a tight bound is used instead of the scaled tolerance.
    EXPECT_LT(MaxDifference(CircuitUnitary(*result), ControlledReference(item.target, 1, "")), 1e-12);
  }
}

TEST(ControlledCircuit, OtherBlocksKeepTheirTranslatedBodies) {
  // The builder's own rule for any other block: the same block, n more controls,
  // every body operation translated into the new body or refused.
  PrecisionScope precision(true);
  auto circuit = MakeCircuit(3);
  // Hand-built block on {0,1} with one existing control and one parameter. Its body is filled
  // through circuit's append helpers, which only write into block->nested.
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->label = "mine";
  block->qubits = {0, 1};
  block->control_count = 1;
  block->params = {0.5};
  circuit->AppendX(1, block->nested, "");
  circuit->AppendP(0, block->nested, "", 0.5);
  InstructionList source;
  source.push_back(block);
  auto result = MakeCircuit(4);
  InstructionList destination;
  // Two new controls make the block's qubits shift by two, with 0 and 1 as the new controls.
  BuildMultiControlledGate(2, source, *result, destination);
  ASSERT_EQ(destination.size(), 1U);
  const Instruction& translated = *destination.front();
  EXPECT_EQ(translated.label, "mine_2");
  // The block's one control plus the two new ones gives 3.
  EXPECT_EQ(translated.control_count, 3);
  // The original {0,1} shift to {2,3}, with the new controls 0 and 1 in front.
  EXPECT_EQ(translated.qubits, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(translated.params, std::vector<double>{0.5});
  EXPECT_EQ(translated.nested.size(), 2U);
  // Output goes only to destination; result's own list is untouched.
  EXPECT_TRUE(result->instruction_list.empty());
  // The body's x on 1 and p on 0 become doubly controlled x on 3 and p on 2. The rightmost factor
  // acts first, matching body order.
  Dense expected = ControlledTarget(PhaseGate(0.5), {0, 1}, 2, 4) * ControlledTarget(PauliX(), {0, 1}, 3, 4);
  EXPECT_LT(MaxDifference(ListUnitary(destination, 4), expected), 1e-12);

  // Adding tdg to the same block body makes the rebuild reach a gate it refuses.
  result->AppendTdg(0, block->nested, "");
  InstructionList refused;
  try {
    BuildMultiControlledGate(2, source, *result, refused);
    ADD_FAILURE() << "tdg was controlled twice";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Gate tdg is not supported at this time for this operation");
  }
}

// A copy of the block to_gate makes of the circuit.
InstructionPtr BlockOf(const QuantumCircuit& circuit) {
  // The copy lets the same circuit's block be pushed into another list without sharing the
  // instruction.
  return std::make_shared<Instruction>(*BuildCompositeGate(circuit, {}, "")->LiveInstructions().front());
}

// A block made from a circuit with a phase carries it: controlled, the block is
// the circuit's gates under the controls with its phase on them, whatever the nesting.
TEST(ControlledCircuit, ABlocksPhaseIsAPhaseOnTheControls) {
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    // The inner block carries 0.7 and the middle one -1.3, with the inner nested inside the
    // middle, so the phases must add across two levels.
    auto inner = MakeCircuitFromCounts(2, 0, "inner", 0.7);
    inner->ry(0.4, 0);
    inner->rz(0.3, 1);
    auto middle = MakeCircuitFromCounts(2, 0, "middle", -1.3);
    middle->instruction_list.push_back(BlockOf(*inner));
    middle->x(1);
    auto source = MakeCircuitFromCounts(2, 0, "src", 0.0);
    source->instruction_list.push_back(BlockOf(*middle));
    // The same gates flat, the phases summed on the circuit.
    auto flat = MakeCircuitFromCounts(2, 0, "flat", 0.7 - 1.3);
    flat->ry(0.4, 0);
    flat->rz(0.3, 1);
    flat->x(1);
    // For "01", control 0 reads '1' and fires on 0, while control 1 reads '0' and fires on 1.
    for (const auto& [controls, ctrl_state] : std::vector<std::pair<int32_t, std::string>>{{1, ""}, {2, "01"}}) {
      SCOPED_TRACE(std::to_string(controls) + (double_precision ? " controls, double" : " controls, single"));
      ::testing::internal::CaptureStdout();
      const auto result = ControlCircuit(*source, controls, "", ctrl_state);
      ::testing::internal::GetCapturedStdout();
      const Dense expected = ControlledReference(SourceUnitary(*flat), controls, ctrl_state);
      EXPECT_LT(MaxDifference(CircuitUnitary(*result), expected), 500 * Tolerance(double_precision));
    }
  }
}

TEST(ControlledCircuit, AConditionIsRefusedAtAnyDepth) {
  auto inner = MakeCircuitFromCounts(2, 2, "inner", 0.0);
  inner->h(0);
  inner->x(1);
  // Only the x gets a condition, and it is nested inside a block, so the check has to search block
  // bodies.
  inner->instruction_list.back()->condition.is_set = true;
  auto source = MakeCircuitFromCounts(2, 2, "src", 0.0);
  source->instruction_list.push_back(BlockOf(*inner));
  const uint64_t names_before = CircuitNameCounter.load();
  try {
    ControlCircuit(*source, 1, "", "");
    ADD_FAILURE() << "a condition was controlled";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(),
                 "Gate x with a classical condition is not supported at this time for this operation");
  }
  // As with the other refusals, no name number is consumed.
  EXPECT_EQ(CircuitNameCounter.load(), names_before);
}

}  // namespace
}  // namespace zentrix::testing
