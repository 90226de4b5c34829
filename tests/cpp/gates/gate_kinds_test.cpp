/*
 * Checks the GateKinds table and the lookups built on it. The first tests pin the table's shape:
 * one complete row per opcode, every id from kFirstGateId to kLastGateId found, and
 * detail::IsCompleteGateKind rejecting a row with any one required field taken away. Later tests
 * reach rows through FindGateKind, GateKindOf and FindGateKindByName to check names, qelib1
 * membership, two-qubit kernels, matrix builders, value maps and inverse step sequences. Some
 * dereference FindGateKind's result without a null check, relying on the coverage the first test
 * establishes.
 */
#include "gates/gate_kinds.hpp"
#include "circuit/qelib1_gates.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zentrix {
namespace {

TEST(GateKinds, EveryKindHasOneCompleteRow) {
  std::set<int32_t> ids;
  for (const GateKind& row : GateKinds) {
    ids.insert(static_cast<int32_t>(row.opcode));
    EXPECT_TRUE(detail::IsCompleteGateKind(row)) << row.opcode;
  }
  // A set drops repeats, so equal sizes mean no two rows share an opcode.
  EXPECT_EQ(ids.size(), GateKinds.size());
  // Every id in the range must resolve to a row that carries that same opcode.
  for (int32_t id = kFirstGateId; id <= kLastGateId; ++id) {
    const GateKind* row = FindGateKind(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(static_cast<int32_t>(row->opcode), id);
  }
}

TEST(GateKinds, RowWithAFieldLeftOutIsIncomplete) {
  const GateKind& cy = GateKindOf(GateCy);
  ASSERT_TRUE(detail::IsCompleteGateKind(cy));
  // Each copy starts from a row that passes and spoils one field, so each expected failure below
  // pins a single check of IsCompleteGateKind.
  GateKind no_picture = cy;
  no_picture.picture = GatePicture::Unset;
  GateKind no_pair = cy;
  no_pair.pair = PairKernel::Unset;
  GateKind no_builder = cy;
  no_builder.matrix.in_float = nullptr;
  GateKind inverse_without_kind = GateKindOf(GateT);
  inverse_without_kind.inverse.kind = GateUnset;
  GateKind control_without_values = GateKindOf(GateH);
  control_without_values.control.values = ValueMap::Unset;
  GateKind parameterised_without_numeric = GateKindOf(GateRxParam);
  parameterised_without_numeric.numeric = GateUnset;
  GateKind no_phase = cy;
  no_phase.mc_phase.basis = TargetBasis::Unset;
  GateKind phase_without_angle = cy;
  // A phase of zero counts as missing.
  phase_without_angle.mc_phase.phase = 0.0;
  GateKind no_definition = cy;
  no_definition.qasm2_definition.form = Qasm2Body::Unset;
  // A gate that qelib1 already defines, such as cy, must not carry its own text definition.
  GateKind definition_of_a_qelib1_gate = cy;
  definition_of_a_qelib1_gate.qasm2_definition = {Qasm2Body::Text, "gate cy a, b", "sdg b; cx a, b; s b;"};
  // The signature must name the row's own gate, so "ecr2" fails.
  GateKind definition_under_another_name = GateKindOf(GateEcr);
  definition_under_another_name.qasm2_definition.signature = "gate ecr2 a, b";
  GateKind no_backend_basis = cy;
  no_backend_basis.backend_basis = BackendBasis::Unset;
  // A parameter placeholder row must not claim a listed backend basis.
  GateKind listed_placeholder = GateKindOf(GateRxParam);
  listed_placeholder.backend_basis = BackendBasis::Listed;
  // A computed special-unitary body is rejected for this two-qubit gate.
  GateKind computed_body_of_two_qubits = GateKindOf(GateEcr);
  computed_body_of_two_qubits.qasm2_definition = {Qasm2Body::SpecialUnitary, "gate ecr a, b", ""};
  // A row with only its names and counts, as a row written in haste would be.
  GateKind short_row{};
  // Every field not set here keeps its default value.
  short_row.opcode = GateCy;
  short_row.qasm_name = "cy";
  short_row.display_name = "Y";
  short_row.qubits = 2;
  for (const GateKind& row :
       {no_picture, no_pair, no_builder, inverse_without_kind, control_without_values, parameterised_without_numeric,
        no_phase, phase_without_angle, no_definition, definition_of_a_qelib1_gate, definition_under_another_name,
        computed_body_of_two_qubits, no_backend_basis, listed_placeholder, short_row}) {
    EXPECT_FALSE(detail::IsCompleteGateKind(row));
  }
}

TEST(GateKinds, BasisGateNamesInTheOrderBackendsReportThem) {
  const std::vector<std::string> expected = {
      "h",   "x",   "id",    "t",   "s",   "tdg", "sdg", "sx",   "sxdg",    "p",     "r",   "rx",  "ry",   "rz",  "u",
      "y",   "z",   "delay", "cx",  "cy",  "cz",  "ch",  "cp",   "crx",     "cry",   "crz", "cs",  "csdg", "csx", "cu",
      "dcx", "ecr", "iswap", "rxx", "ryy", "rzx", "rzz", "swap", "measure", "reset", "cu1", "cu3", "u1",   "u2"};
  // Vector equality compares order as well as membership.
  EXPECT_EQ(BasisGateNames(), expected);
}

TEST(GateKinds, StoredInCatalogueOrder) {
  // Positions counted from 1: delay follows z, ct follows csx, u0 comes just before u1.
  EXPECT_EQ(GateKinds[19].opcode, GateDelay);
  EXPECT_EQ(GateKinds[32].opcode, GateCt);
  EXPECT_EQ(GateKinds[49].opcode, GateU0);
  EXPECT_EQ(GateKinds[50].opcode, GateU1);
  // Apart from those three rows the order is id order.
  int32_t previous = 0;
  for (const GateKind& row : GateKinds) {
    if (row.opcode == GateU0 || row.opcode == GateDelay || row.opcode == GateCt) continue;
    EXPECT_GT(static_cast<int32_t>(row.opcode), previous);
    previous = static_cast<int32_t>(row.opcode);
  }
}

struct NameCase {
  int32_t id;
  const char* qasm;
  const char* display;
};

TEST(GateKinds, NamesById) {
  // Ids 0, 91, -3, 52 and 53 give empty names, although 53 has a row, so an empty name does not
  // imply a missing row. Several ids share a name: 20 and 24 are both cx, and 80, 81 and 83 are
  // all cu.
  const NameCase cases[] = {
      {0, "", ""},           {91, "", ""},          {-3, "", ""},          {52, "", ""},
      {53, "", ""},          {3, "i", "I"},         {4, "id", "I"},        {20, "cx", "X"},
      {24, "cx", "X"},       {57, "p", "P"},        {11, "p", "P"},        {80, "cu", "U"},
      {81, "cu", "U"},       {83, "cu", "U"},       {44, "reset", "|0>"},  {41, "measure", "M"},
      {42, "barrier", "B"},  {56, "ct", "T"},       {28, "crz", "RZ"},     {45, "cswap", "cswap"},
      {84, "unitary", "unitary"}, {90, "u3", "u3"}, {35, "iswap", "Iswap"}, {55, "delay", "delay"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(GateQasmName(c.id), c.qasm) << c.id;
    EXPECT_EQ(GateDisplayName(c.id), c.display) << c.id;
  }
  EXPECT_EQ(FindGateKind(0), nullptr);
  EXPECT_NE(FindGateKind(53), nullptr);
}

// The gates qelib1.inc defines, as the file ships with Qiskit.
TEST(GateKinds, Qelib1MembershipFollowsTheIncludeFile) {
  const std::set<std::string> qelib1 = {
      "u3", "u2",  "u1",  "cx",   "id",  "u0",  "u",   "p",   "x",   "y",    "z",    "h",  "s",    "sdg",
      "t",  "tdg", "rx",  "ry",   "rz",  "sx",  "sxdg", "cz", "cy",  "swap", "ch",   "ccx", "cswap", "crx",
      "cry", "crz", "cu1", "cp",  "cu3", "csx", "cu",  "rxx", "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"};
  for (const GateKind& row : GateKinds) {
    // Membership is decided by qasm name for every row, so rows that share a name must agree.
    EXPECT_EQ(IsQelib1Gate(row.opcode), qelib1.count(std::string(row.qasm_name)) == 1) << row.opcode;
  }
  EXPECT_FALSE(IsQelib1Gate(GateUnset));
  for (const std::string& name : qelib1) EXPECT_TRUE(IsQelib1GateName(name)) << name;
  // Matching is case-sensitive, the empty name is not a member, and gates outside the include file
  // such as ecr are rejected.
  for (const char* name : {"ecr", "r", "rcccx", "cs", "U", "CX", ""}) EXPECT_FALSE(IsQelib1GateName(name)) << name;
}

TEST(GateKinds, PairKernelOfTheTwoQubitPath) {
  // These ids use the general Matrix kernel; every other id in the range must use a different one.
  const std::set<int32_t> general = {21, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 47, 52, 56};
  for (int32_t id = kFirstGateId; id <= kLastGateId; ++id) {
    // Dereferenced unchecked, because the first test shows each id in the range has a row.
    const PairKernel kernel = FindGateKind(id)->pair;
    EXPECT_EQ(kernel == PairKernel::Matrix, general.count(id) == 1) << id;
  }
  EXPECT_EQ(GateKindOf(GateCx).pair, PairKernel::Cx);
  EXPECT_EQ(GateKindOf(GateCu1).pair, PairKernel::PhaseFromEntry);
  EXPECT_EQ(GateKindOf(GateCxAlt).pair, PairKernel::Refused);
}

TEST(GateKinds, BuildersGiveTheMatricesOfTheirKinds) {
  // quarter is pi/4, so rx of 2*quarter has cos(pi/4) on its diagonal and -i sin(pi/4) off it.
  const double quarter = 0.785398163397448309616;
  const ComplexMatrixDouble rx = BuildGateMatrix<double>(GateKindOf(GateRx), {2 * quarter});
  ASSERT_EQ(rx.rows(), 2);
  EXPECT_NEAR(rx(0, 0).real(), std::cos(quarter), 1e-15);
  EXPECT_NEAR(rx(0, 1).imag(), -std::sin(quarter), 1e-15);
  const ComplexMatrixFloat cy = BuildGateMatrix<float>(GateKindOf(GateCy), {});
  ASSERT_EQ(cy.rows(), 4);
  // Control first: the low bit of the index.
  EXPECT_EQ(cy(3, 1), std::complex<float>(0, 1));
  EXPECT_EQ(cy(1, 3), std::complex<float>(0, -1));
  // Measure has no matrix, so its builder returns an empty one.
  EXPECT_EQ(BuildGateMatrix<double>(GateKindOf(GateMeasure), {}).size(), 0);
}

TEST(GateKinds, ValueMapsOfInverseAndControl) {
  // UAdjoint negates all three values and swaps the second and third; a fourth value is negated in
  // place.
  EXPECT_EQ(MapValues(ValueMap::UAdjoint, {1, 2, 3}), (std::vector<double>{-1, -3, -2}));
  EXPECT_EQ(MapValues(ValueMap::UAdjoint, {1, 2, 3, 4}), (std::vector<double>{-1, -3, -2, -4}));
  EXPECT_EQ(MapValues(ValueMap::FirstNegated, {1, 2}), (std::vector<double>{-1, 2}));
  // GammaZero appends a zero value, and MapNames appends the name "0" to match.
  EXPECT_EQ(MapValues(ValueMap::GammaZero, {1, 2, 3}), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_EQ(MapNames(ValueMap::GammaZero, {"a", "b", "c"}), (std::vector<std::string>{"a", "b", "c", "0"}));
  // Negating +0 must give -0, so the map flips the sign rather than subtracting from zero.
  EXPECT_TRUE(std::signbit(MapValues(ValueMap::Negated, {0.0})[0]));
}

// A name finds its first numeric row: not the second cx kind, not a placeholder
// or a synthesis step of the same name.
TEST(GateKinds, RowByName) {
  const std::pair<const char*, Gates> cases[] = {{"cx", GateCx}, {"cp", GateCp}, {"cu", GateCu}, {"u", GateU},
                                                 {"i", GateI},   {"id", GateId}, {"u3", GateU3}};
  for (const auto& [name, opcode] : cases) {
    ASSERT_NE(FindGateKindByName(name), nullptr) << name;
    EXPECT_EQ(FindGateKindByName(name)->opcode, opcode) << name;
  }
  // Unknown names, other letter cases and rccx all return nullptr, even though rccx is a qelib1
  // name.
  for (const char* name : {"", "CX", "cnot", "phase", "rccx"}) EXPECT_EQ(FindGateKindByName(name), nullptr) << name;
}

// The inverse sequences undo their gate: the product of the steps' matrices and
// the gate's matrix is the identity up to a global phase (numpy-free: 4x4 here).
TEST(GateKinds, InverseStepsUndoTheirGate) {
  for (const GateKind& row : GateKinds) {
    if (row.inverse.steps.empty()) continue;
    // Embeds a step's matrix on qubits (first, second) of two, qubit 0 the low bit.
    const auto embed = [](const SequenceStep& step) {
      ComplexMatrixDouble m = ComplexMatrixDouble::Zero(4, 4);
      // ControlledPhase steps use cp's matrix with the step's value.
      const Gates kind = step.form == StepForm::ControlledPhase ? GateCp : step.kind;
      const std::vector<double> values = step.has_value ? std::vector<double>{step.value} : std::vector<double>{};
      const ComplexMatrixDouble g = BuildGateMatrix<double>(GateKindOf(kind), values);
      for (int col = 0; col < 4; ++col) {
        const int a = (col >> step.first) & 1;
        if (step.second == SequenceStep::kNoQubit) {
          for (int na = 0; na < 2; ++na) {
            const int row_index = (col & ~(1 << step.first)) | (na << step.first);
            m(row_index, col) += g(na, a);
          }
        } else {
          const int b = (col >> step.second) & 1;
          for (int na = 0; na < 2; ++na) {
            for (int nb = 0; nb < 2; ++nb) {
              const int row_index = (col & ~(1 << step.first) & ~(1 << step.second)) | (na << step.first) |
                                    (nb << step.second);
              // The step's own matrix is indexed with its first qubit as the low bit.
              m(row_index, col) += g(na + 2 * nb, a + 2 * b);
            }
          }
        }
      }
      return m;
    };
    // The gate's matrix is built with no values, and the product below needs it to be 4x4. Steps
    // are multiplied on the left in order, so the last step ends up leftmost.
    ComplexMatrixDouble product = BuildGateMatrix<double>(row, {});
    for (const SequenceStep& step : row.inverse.steps) product = embed(step) * product;
    // The global phase is read from entry (0,0). It must have modulus 1, and the whole product
    // must lie within 1e-12 of that phase times the identity.
    const std::complex<double> phase = product(0, 0);
    EXPECT_NEAR(std::abs(phase), 1.0, 1e-12) << row.qasm_name;
    EXPECT_LT((product - phase * ComplexMatrixDouble::Identity(4, 4)).norm(), 1e-12) << row.qasm_name;
  }
}

}  // namespace
}  // namespace zentrix
