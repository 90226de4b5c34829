// The matrices the one-qubit gate methods append, in both precisions: against
// Qiskit's matrices (tests/data/gate_matrices.txt, written by
// make_gate_matrices.py) and against the values the gates are known to hold.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "circuit/gate_method_test_support.hpp"

namespace zentrix {
namespace {

using testing::Instructions;
using testing::MakeCircuit;
using testing::MatricesAgree;
using testing::PrecisionScope;
using testing::StorageOrder;

using ReferenceRow = testing::ReferenceRow<4>;

// Reads the reference rows whose matrices hold four entries, one 2x2 gate each. A row carries the
// gate name, its arguments, the expected entries in storage order, and a float_exact flag used
// below.
std::vector<ReferenceRow> ReadReferenceRows() { return testing::ReadReferenceRows<4>("gate_matrices.txt"); }

// Every gate method of the table on one qubit, with its opcode.
struct GateCall {
  // The opcode the appended instruction must carry, which can differ from the name: u3 records
  // GateU.
  Gates opcode;
  // Receives the circuit, the row's arguments and the qubit. The lambdas read arguments by index
  // without a size check, so each row must supply as many as its gate takes.
  std::function<void(QuantumCircuit&, const std::vector<double>&, uint64_t)> call;
};

// Built once, on the first call. The keys are the gate names in the reference rows, and at()
// throws std::out_of_range for a name with no entry, which fails the test.
const std::map<std::string, GateCall>& GateCalls() {
  using A = const std::vector<double>&;
  static const std::map<std::string, GateCall> calls = {
      {"h", {GateH, [](QuantumCircuit& c, A, uint64_t q) { c.h(q); }}},
      {"x", {GateX, [](QuantumCircuit& c, A, uint64_t q) { c.x(q); }}},
      {"y", {GateY, [](QuantumCircuit& c, A, uint64_t q) { c.y(q); }}},
      {"z", {GateZ, [](QuantumCircuit& c, A, uint64_t q) { c.z(q); }}},
      {"i", {GateI, [](QuantumCircuit& c, A, uint64_t q) { c.i(q); }}},
      {"t", {GateT, [](QuantumCircuit& c, A, uint64_t q) { c.t(q); }}},
      {"s", {GateS, [](QuantumCircuit& c, A, uint64_t q) { c.s(q); }}},
      {"tdg", {GateTdg, [](QuantumCircuit& c, A, uint64_t q) { c.tdg(q); }}},
      {"sdg", {GateSdg, [](QuantumCircuit& c, A, uint64_t q) { c.sdg(q); }}},
      {"sx", {GateSx, [](QuantumCircuit& c, A, uint64_t q) { c.sx(q); }}},
      {"sxdg", {GateSxdg, [](QuantumCircuit& c, A, uint64_t q) { c.sxdg(q); }}},
      {"p", {GateP, [](QuantumCircuit& c, A a, uint64_t q) { c.p(a[0], q); }}},
      {"rx", {GateRx, [](QuantumCircuit& c, A a, uint64_t q) { c.rx(a[0], q); }}},
      {"ry", {GateRy, [](QuantumCircuit& c, A a, uint64_t q) { c.ry(a[0], q); }}},
      {"rz", {GateRz, [](QuantumCircuit& c, A a, uint64_t q) { c.rz(a[0], q); }}},
      {"r", {GateR, [](QuantumCircuit& c, A a, uint64_t q) { c.r(a[0], a[1], q); }}},
      {"rv", {GateRv, [](QuantumCircuit& c, A a, uint64_t q) { c.rv(a[0], a[1], a[2], q); }}},
      {"u", {GateU, [](QuantumCircuit& c, A a, uint64_t q) { c.u(a[0], a[1], a[2], q); }}},
      {"u3", {GateU, [](QuantumCircuit& c, A a, uint64_t q) { c.u3(a[0], a[1], a[2], q); }}},
      {"u2", {GateU2, [](QuantumCircuit& c, A a, uint64_t q) { c.u2(a[0], a[1], q); }}},
      {"u1", {GateU1, [](QuantumCircuit& c, A a, uint64_t q) { c.u1(a[0], q); }}},
      {"u0", {GateU0, [](QuantumCircuit& c, A a, uint64_t q) { c.u0(a[0], q); }}},
  };
  return calls;
}

// Builds the trace label: the gate, then each argument after a space, for example "r 0.5 1.25".
std::string RowName(const ReferenceRow& row) {
  std::ostringstream name;
  name << row.gate;
  for (double arg : row.args) name << " " << arg;
  return name.str();
}

TEST(GateMatrices, EveryGateMatchesTheReferenceInBothPrecisions) {
  const std::vector<ReferenceRow> rows = ReadReferenceRows();
  // Guards against a short or empty read, which would let the loop pass without checking anything.
  ASSERT_GT(rows.size(), 80u);
  for (bool double_precision : {true, false}) {
    // Sets the precision for the rows of this pass and restores it when the pass ends.
    PrecisionScope precision(double_precision);
    for (const ReferenceRow& row : rows) {
      SCOPED_TRACE(RowName(row) + (double_precision ? " (double)" : " (single)"));
      const GateCall& gate = GateCalls().at(row.gate);
      // Two qubits with the gate on qubit 1 show that the qubit argument is passed through rather
      // than left at 0.
      auto circuit = MakeCircuit(2);
      gate.call(*circuit, row.args, 1);

      // Each gate method must append exactly one instruction.
      ASSERT_EQ(circuit->instruction_list.size(), 1u);
      const Instruction& instruction = *circuit->instruction_list.back();
      EXPECT_EQ(instruction.opcode, gate.opcode);
      EXPECT_EQ(instruction.qubits, std::vector<int64_t>({1}));
      EXPECT_EQ(instruction.params, row.args);  // as passed, also in single precision
      EXPECT_TRUE(instruction.param_names.empty());
      EXPECT_EQ(instruction.label, "");
      EXPECT_EQ(instruction.double_precision, double_precision);
      EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 1}));
      EXPECT_TRUE(MatricesAgree(instruction));

      // Double entries must match to 1e-15. In single precision only rows flagged float_exact are
      // compared, at 2e-7; the other single-precision rows are checked by MatricesAgree alone.
      if (double_precision) {
        const auto entries = StorageOrder(instruction.matrix);
        for (size_t k = 0; k < 4; ++k) {
          EXPECT_NEAR(entries[k].real(), row.matrix[k].real(), 1e-15) << "entry " << k;
          EXPECT_NEAR(entries[k].imag(), row.matrix[k].imag(), 1e-15) << "entry " << k;
        }
      } else if (row.float_exact) {
        const auto entries = StorageOrder(instruction.matrix_float);
        for (size_t k = 0; k < 4; ++k) {
          EXPECT_NEAR(entries[k].real(), row.matrix[k].real(), 2e-7) << "entry " << k;
          EXPECT_NEAR(entries[k].imag(), row.matrix[k].imag(), 2e-7) << "entry " << k;
        }
      }
    }
  }
}

// Returns raw bit patterns, so the checks see exact values and the sign of a zero.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

template <class GateMethod>
std::shared_ptr<Instruction> AppendOne(bool double_precision, GateMethod method) {
  PrecisionScope precision(double_precision);
  auto circuit = MakeCircuit(1);
  method(*circuit);
  return circuit->instruction_list.back();
}

// In double mode matrix_float holds the narrowed double entries; in single mode the double matrix
// holds the widened float entries.
TEST(GateMatrices, HadamardHoldsTheNearestValueOfEachPrecision) {
  auto doubled = AppendOne(true, [](QuantumCircuit& c) { c.h(0); });
  auto single = AppendOne(false, [](QuantumCircuit& c) { c.h(0); });
  EXPECT_EQ(Bits(doubled->matrix(0, 0).real()), 0x3FE6A09E667F3BCDu);
  EXPECT_EQ(Bits(doubled->matrix_float(0, 0).real()), 0x3F3504F3u);  // narrowed: 0.70710677
  EXPECT_EQ(Bits(single->matrix_float(0, 0).real()), 0x3F3504F3u);
  EXPECT_EQ(single->matrix(0, 0).real(), 0.7071067690849304);  // widened float, not 0.7071067811865476
  // Entry (1,1) must be the exact negation of entry (0,0).
  EXPECT_EQ(doubled->matrix(1, 1).real(), -doubled->matrix(0, 0).real());
}

// The other precision is derived from the one built, never taken from the other constant.
TEST(GateMatrices, SKeepsTheComputedCosineOfItsPrecision) {
  // The computed cosine is a tiny positive residue in double and a tiny negative one in float.
  // Each precision keeps its own residue, and the other matrix is its narrowed or widened copy, so
  // the sign differs between the two modes.
  auto doubled = AppendOne(true, [](QuantumCircuit& c) { c.s(0); });
  auto single = AppendOne(false, [](QuantumCircuit& c) { c.s(0); });
  EXPECT_EQ(Bits(doubled->matrix(1, 1).real()), 0x3C91A62633145C07u);  // 6.123233995736766e-17
  EXPECT_EQ(doubled->matrix_float(1, 1).real(), static_cast<float>(6.123233995736766e-17));
  EXPECT_EQ(Bits(single->matrix_float(1, 1).real()), 0xB33BBD2Eu);  // -4.371139e-08
  EXPECT_EQ(single->matrix(1, 1).real(), -4.371138828673793e-08);
  EXPECT_EQ(doubled->matrix(1, 1).imag(), 1.0);
  EXPECT_EQ(single->matrix_float(1, 1).imag(), 1.0f);
}

TEST(GateMatrices, FixedGatesStoreExactEntriesWithPositiveZeros) {
  for (bool double_precision : {true, false}) {
    SCOPED_TRACE(double_precision ? "double" : "single");
    auto y = AppendOne(double_precision, [](QuantumCircuit& c) { c.y(0); });
    using C = std::complex<double>;
    // Storage order runs column by column: Y's (1,0) entry i comes before its (0,1) entry -i.
    EXPECT_EQ(StorageOrder(y->matrix), (std::array<C, 4>{C(0, 0), C(0, 1), C(0, -1), C(0, 0)}));
    for (auto method : std::vector<std::function<void(QuantumCircuit&)>>{
             [](QuantumCircuit& c) { c.x(0); }, [](QuantumCircuit& c) { c.y(0); }, [](QuantumCircuit& c) { c.z(0); },
             [](QuantumCircuit& c) { c.i(0); }, [](QuantumCircuit& c) { c.sdg(0); }}) {
      auto instruction = AppendOne(double_precision, method);
      for (const C& entry : StorageOrder(instruction->matrix)) {
        // Only entries equal to zero are checked for sign, since nonzero entries may be negative.
        // Each such zero must be +0 in both its real and imaginary part.
        if (entry.real() == 0) {
          EXPECT_FALSE(std::signbit(entry.real()));
        }
        if (entry.imag() == 0) {
          EXPECT_FALSE(std::signbit(entry.imag()));
        }
      }
    }
  }
}

// Applies first, then second, to one fresh circuit and returns second's matrix times first's,
// which is the matrix of the pair. Each call must append exactly one instruction so that front and
// back are those two. The precision comes from the caller's scope.
ComplexMatrixDouble Product(const std::function<void(QuantumCircuit&)>& first,
                            const std::function<void(QuantumCircuit&)>& second) {
  auto circuit = MakeCircuit(1);
  first(*circuit);
  second(*circuit);
  return circuit->instruction_list.back()->matrix * circuit->instruction_list.front()->matrix;
}

TEST(GateMatrices, InversePairsMultiplyToTheIdentity) {
  PrecisionScope precision(true);
  const ComplexMatrixDouble identity = ComplexMatrixDouble::Identity(2, 2);
  auto sx = [](QuantumCircuit& c) { c.sx(0); };
  auto x = AppendOne(true, [](QuantumCircuit& c) { c.x(0); });
  // sx applied twice equals x bit for bit, and sx then sxdg gives the identity exactly.
  EXPECT_EQ(Product(sx, sx), x->matrix);  // exactly
  EXPECT_EQ(Product(sx, [](QuantumCircuit& c) { c.sxdg(0); }), identity);
  // t then tdg, and s then sdg, are only required to reach the identity within 1e-16.
  EXPECT_TRUE(
      Product([](QuantumCircuit& c) { c.t(0); }, [](QuantumCircuit& c) { c.tdg(0); }).isApprox(identity, 1e-16));
  EXPECT_LT((Product([](QuantumCircuit& c) { c.s(0); }, [](QuantumCircuit& c) { c.sdg(0); }) - identity).norm(), 1e-16);
}

TEST(GateMatrices, RotationsAtTheirSpecialAngles) {
  PrecisionScope precision(true);
  using C = std::complex<double>;
  auto circuit = MakeCircuit(1);
  circuit->rx(M_PI, 0);
  circuit->u2(0.0, M_PI, 0);
  circuit->u(M_PI, 0.0, M_PI, 0);
  circuit->p(0.0, 0);
  circuit->rz(0.0, 0);
  circuit->ry(1.3, 0);
  // The six instructions, in the order they were appended above.
  const auto all = Instructions(*circuit);

  const double s = 0.7071067811865476;
  // rx(pi) keeps the double cosine residue of pi/2 on its diagonal rather than an exact 0.
  EXPECT_EQ(StorageOrder(all[0]->matrix),
            (std::array<C, 4>{C(6.123233995736766e-17, 0), C(0, -1), C(0, -1), C(6.123233995736766e-17, 0)}));
  // The Hadamard up to rounding, which the rccx decomposition relies on.
  EXPECT_EQ(StorageOrder(all[1]->matrix),
            (std::array<C, 4>{C(s, 0), C(s, 0), C(s, -8.659560562354934e-17), C(-s, 8.659560562354934e-17)}));
  // For u(pi, 0, pi), storage index 2 is entry (0,1), which carries a small imaginary residue.
  const auto u = StorageOrder(all[2]->matrix);
  EXPECT_EQ(u[0], C(6.123233995736766e-17, 0));
  EXPECT_EQ(u[1], C(1, 0));
  EXPECT_EQ(u[2], C(1, -1.2246467991473532e-16));
  // A zero angle gives the identity exactly, for both p and rz.
  EXPECT_EQ(all[3]->matrix, ComplexMatrixDouble::Identity(2, 2));
  EXPECT_EQ(all[4]->matrix, ComplexMatrixDouble::Identity(2, 2));
  const auto ry = StorageOrder(all[5]->matrix);
  // All of ry's imaginary parts must be +0 bit for bit. Storage index 1 is entry (1,0) and index 2
  // is entry (0,1), so the two sine entries must be exact opposites.
  for (const C& entry : ry) EXPECT_EQ(Bits(entry.imag()), 0u);
  EXPECT_EQ(ry[2], -ry[1]);
}

// In single precision the angles are rounded before any arithmetic.
TEST(GateMatrices, SinglePrecisionRoundsTheAnglesFirst) {
  const double a = 0.1;
  // b is the next double above 0.1.
  const double b = std::nextafter(0.1, 1.0);  // both round to the same float
  ASSERT_EQ(static_cast<float>(a), static_cast<float>(b));
  const std::vector<std::function<void(QuantumCircuit&, double)>> methods = {
      [](QuantumCircuit& c, double x) { c.p(x, 0); },       [](QuantumCircuit& c, double x) { c.rx(x, 0); },
      [](QuantumCircuit& c, double x) { c.ry(x, 0); },      [](QuantumCircuit& c, double x) { c.rz(x, 0); },
      [](QuantumCircuit& c, double x) { c.u(x, x, x, 0); }, [](QuantumCircuit& c, double x) { c.u2(x, x, 0); },
      [](QuantumCircuit& c, double x) { c.u1(x, 0); }};
  PrecisionScope precision(false);
  for (size_t m = 0; m < methods.size(); ++m) {
    SCOPED_TRACE(m);
    auto circuit = MakeCircuit(1);
    methods[m](*circuit, a);
    methods[m](*circuit, b);
    const Instruction& first = *circuit->instruction_list.front();
    const Instruction& second = *circuit->instruction_list.back();
    // Both angles produce identical float matrices, while each instruction's params keep its own
    // distinct double.
    EXPECT_EQ(first.matrix_float, second.matrix_float);
    EXPECT_EQ(first.params[0], a);
    EXPECT_EQ(second.params[0], b);
  }
}

TEST(GateMatrices, RvOfAZeroLengthVectorIsTheIdentity) {
  struct Case {
    double vx, vy, vz;
    bool double_precision;
  } cases[] = {
      {0, 0, 0, true},
      {0, 0, 0, false},
      {0, -1e-50, 0, false},  // the sine of half of it rounds to 0 in float
  };
  // Zero-length vectors, in either precision, must give exactly the identity and keep their params
  // as passed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vx) + " " + std::to_string(c.vy) + (c.double_precision ? " double" : " single"));
    auto rv = AppendOne(c.double_precision, [&](QuantumCircuit& circuit) { circuit.rv(c.vx, c.vy, c.vz, 0); });
    EXPECT_EQ(rv->matrix, ComplexMatrixDouble::Identity(2, 2));
    EXPECT_EQ(rv->params, std::vector<double>({c.vx, c.vy, c.vz}));
  }
  // A vector just long enough in float still gives a rotation (here by about 1e-30).
  auto tiny = AppendOne(false, [](QuantumCircuit& circuit) { circuit.rv(1e-30, 0, 0, 0); });
  EXPECT_EQ(tiny->matrix_float(0, 0), std::complex<float>(1, 0));
  EXPECT_LT(tiny->matrix_float(1, 0).imag(), 0.0f);
  // So does one whose squares underflow in double: its length is not formed from them.
  auto tinier = AppendOne(true, [](QuantumCircuit& circuit) { circuit.rv(1e-200, 0, 0, 0); });
  EXPECT_EQ(tinier->matrix(0, 0), std::complex<double>(1, 0));
  // Half the length 1e-200 is 5e-201, whose sine in double is that same value. Squaring the
  // components would give 1e-400, which underflows to 0 and would yield the identity.
  EXPECT_EQ(tinier->matrix(1, 0).imag(), -5e-201);
}

TEST(GateMatrices, UnitaryStoresTheElementsRowByRow) {
  using C = std::complex<double>;
  // Unitary, each entry its own: [[0.6, 0.8], [0.8i, -0.6i]].
  const C a(0.6, 0), b(0.8, 0), c(0, 0.8), d(0, -0.6);
  auto doubled = AppendOne(true, [&](QuantumCircuit& circuit) { circuit.unitary(a, b, c, d, 0); });
  EXPECT_EQ(doubled->opcode, GateUnitary);
  // unitary takes the elements row by row; column storage lists them as a, c, b, d. No params are
  // kept.
  EXPECT_EQ(StorageOrder(doubled->matrix), (std::array<C, 4>{a, c, b, d}));
  EXPECT_TRUE(doubled->params.empty());
  auto single = AppendOne(false, [&](QuantumCircuit& circuit) { circuit.unitary(a, b, c, d, 0); });
  using F = std::complex<float>;
  // In single precision each element is stored converted to std::complex<float>.
  EXPECT_EQ(StorageOrder(single->matrix_float), (std::array<F, 4>{F(a), F(c), F(b), F(d)}));
}


TEST(GateMatrices, ParameterFormsStorePlaceholders) {
  const Parameter t("t"), u("u"), v("v");
  using C = std::complex<double>;
  // Placeholder matrices: most forms are all zeros, p has only entry (0,0) set to 1, and u0 is the
  // identity.
  const std::array<C, 4> zero = {C(0, 0), C(0, 0), C(0, 0), C(0, 0)};
  const std::array<C, 4> phase = {C(1, 0), C(0, 0), C(0, 0), C(0, 0)};
  const std::array<C, 4> identity = {C(1, 0), C(0, 0), C(0, 0), C(1, 0)};
  struct Case {
    const char* gate;
    std::function<void(QuantumCircuit&)> call;
    Gates opcode;
    std::vector<std::string> names;
    std::array<C, 4> placeholder;
  } cases[] = {
      {"p", [&](QuantumCircuit& c) { c.p(t, 0); }, GatePParam, {"t"}, phase},
      {"rx", [&](QuantumCircuit& c) { c.rx(t, 0); }, GateRxParam, {"t"}, zero},
      {"ry", [&](QuantumCircuit& c) { c.ry(t, 0); }, GateRyParam, {"t"}, zero},
      {"rz", [&](QuantumCircuit& c) { c.rz(t, 0); }, GateRzParam, {"t"}, zero},
      {"r", [&](QuantumCircuit& c) { c.r(t, u, 0); }, GateRParam, {"t", "u"}, zero},
      {"rv", [&](QuantumCircuit& c) { c.rv(t, u, v, 0); }, GateRvParam, {"t", "u", "v"}, zero},
      {"u", [&](QuantumCircuit& c) { c.u(t, u, v, 0); }, GateUParam, {"t", "u", "v"}, zero},
      {"u3", [&](QuantumCircuit& c) { c.u3(t, u, v, 0); }, GateUParam, {"t", "u", "v"}, zero},
      {"u2", [&](QuantumCircuit& c) { c.u2(t, u, 0); }, GateU2Param, {"t", "u"}, zero},
      {"u1", [&](QuantumCircuit& c) { c.u1(t, 0); }, GateU1Param, {"t"}, zero},
      {"r1", [&](QuantumCircuit& c) { c.r1(t, 0); }, GateU1Param, {"t"}, zero},
      {"u0", [&](QuantumCircuit& c) { c.u0(t, 0); }, GateU0Param, {"t"}, identity},
  };
  for (bool double_precision : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.gate) + (double_precision ? " double" : " single"));
      auto instruction = AppendOne(double_precision, c.call);
      // Each parameter form records its own opcode (u3 becomes GateUParam, and r1 becomes
      // GateU1Param), keeps the parameter names, and stores no numeric params.
      EXPECT_EQ(instruction->opcode, c.opcode);
      EXPECT_EQ(instruction->param_names, c.names);
      EXPECT_TRUE(instruction->params.empty());
      EXPECT_EQ(instruction->double_precision, double_precision);
      // The placeholder is compared in the double matrix in both precisions.
      EXPECT_EQ(StorageOrder(instruction->matrix), c.placeholder);
      EXPECT_TRUE(MatricesAgree(*instruction));
    }
  }
}

}  // namespace
}  // namespace zentrix
