// The two-qubit gate methods: their matrices in both precisions against Qiskit
// (tests/data/two_qubit_gate_matrices.txt, written by make_gate_matrices.py),
// the values the gates are known to hold exactly, the single-precision rounding
// rules, the Parameter placeholders, and what a refused pair leaves behind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <typeindex>

#include "circuit/gate_method_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::Instructions;
using testing::MakeCircuit;
using testing::MatricesAgree;
using testing::PrecisionScope;
using Complex = std::complex<double>;
using F = std::complex<float>;

using Angles = std::vector<double>;
using NumberCall =
    std::function<std::unique_ptr<Gate>(QuantumCircuit&, const Angles&, uint64_t, uint64_t, const std::string&)>;

// One way of appending a two-qubit gate: the method's name, the opcode it must append, the dynamic
// type of the gate it must return, and a call with a single signature for every method.
struct TwoQubitMethod {
  const char* name;
  Gates opcode;
  std::type_index type;
  NumberCall call;
};

// Wraps a method that takes no angles; the angle vector is ignored, and #method turns the method's
// name into the text field.
#define ZENTRIX_FIXED(method, opcode, Class)                                                                           \
  TwoQubitMethod {                                                                                                     \
#method, opcode, typeid(Class),                                                                                    \
        [](QuantumCircuit & c, const Angles&, uint64_t a, uint64_t b, const std::string& l) -> std::unique_ptr < Gate> \
    { return c.method(a, b, l); }                                                                                      \
  }
// The variadic arguments choose which angles are passed, so a reference row must have at least
// that many arguments (four for cu).
#define ZENTRIX_ANGLES(method, opcode, Class, ...)                                                     \
  TwoQubitMethod {                                                                                     \
#method, opcode, typeid(Class),                                                                    \
        [](QuantumCircuit & c, const Angles& t, uint64_t a, uint64_t b,                                \
           const std::string& l) -> std::unique_ptr < Gate> { return c.method(__VA_ARGS__, a, b, l); } \
  }

// The methods appending each reference gate: second names append what the first does.
const std::map<std::string, std::vector<TwoQubitMethod>>& MethodsByGate() {
  // A function-local static, built on first use; the keys are the reference gate names, and .at()
  // throws for a name the table does not have.
  static const std::map<std::string, std::vector<TwoQubitMethod>> methods = {
      {"cx", {ZENTRIX_FIXED(cx, GateCx, CXGate), ZENTRIX_FIXED(cnot, GateCx, CXGate)}},
      {"cy", {ZENTRIX_FIXED(cy, GateCy, CYGate)}},
      {"cz", {ZENTRIX_FIXED(cz, GateCz, CZGate)}},
      {"ch", {ZENTRIX_FIXED(ch, GateCh, CHGate)}},
      {"cs", {ZENTRIX_FIXED(cs, GateCs, CSGate)}},
      {"csdg", {ZENTRIX_FIXED(csdg, GateCsdg, CSdgGate)}},
      {"csx", {ZENTRIX_FIXED(csx, GateCsx, CSXGate)}},
      {"ct", {ZENTRIX_FIXED(ct, GateCt, CTGate)}},
      {"dcx", {ZENTRIX_FIXED(dcx, GateDcx, DCXGate)}},
      {"ecr", {ZENTRIX_FIXED(ecr, GateEcr, ECRGate)}},
      {"iswap", {ZENTRIX_FIXED(iswap, GateIswap, ISWAPGate)}},
      {"swap", {ZENTRIX_FIXED(swap, GateSwap, SWAPGate)}},
      {"cp", {ZENTRIX_ANGLES(cp, GateCp, CPGate, t[0])}},
      {"crx", {ZENTRIX_ANGLES(crx, GateCrx, CRXGate, t[0])}},
      {"cry", {ZENTRIX_ANGLES(cry, GateCry, CRYGate, t[0])}},
      {"crz", {ZENTRIX_ANGLES(crz, GateCrz, CRZGate, t[0])}},
      {"cu", {ZENTRIX_ANGLES(cu, GateCu, CUGate, t[0], t[1], t[2], t[3])}},
      {"cu1", {ZENTRIX_ANGLES(cu1, GateCu1, CU1Gate, t[0]), ZENTRIX_ANGLES(cr1, GateCu1, CU1Gate, t[0])}},
      {"cu3", {ZENTRIX_ANGLES(cu3, GateCu3, CU3Gate, t[0], t[1], t[2])}},
      {"rxx", {ZENTRIX_ANGLES(rxx, GateRxx, RXXGate, t[0])}},
      {"ryy", {ZENTRIX_ANGLES(ryy, GateRyy, RYYGate, t[0])}},
      {"rzx", {ZENTRIX_ANGLES(rzx, GateRzx, RZXGate, t[0])}},
      {"rzz", {ZENTRIX_ANGLES(rzz, GateRzz, RZZGate, t[0])}},
  };
  return methods;
}

#undef ZENTRIX_FIXED
#undef ZENTRIX_ANGLES

// Copies the 16 entries in storage order; if the matrix is not 4x4, the dimension checks fail and
// the array stays all zeros instead of being read past its end.
template <class Real>
std::array<std::complex<Real>, 16> StorageOrder16(const ComplexMatrix<Real>& m) {
  EXPECT_EQ(m.rows(), 4);
  EXPECT_EQ(m.cols(), 4);
  std::array<std::complex<Real>, 16> entries{};
  if (m.size() == 16) std::copy(m.data(), m.data() + 16, entries.begin());
  return entries;
}

// Method name, each argument and the precision, so a failure inside the loops shows which row and
// method failed.
std::string RowName(const testing::ReferenceRow<16>& row, const char* method, bool double_precision) {
  std::ostringstream name;
  name << method;
  for (double arg : row.args) name << " " << arg;
  name << (double_precision ? " (double)" : " (single)");
  return name.str();
}

// Storage element 15 is entry (3,3).
constexpr size_t kEntry33 = 15;

// Qubits (2, 0) of a three-qubit circuit: the pair keeps argument order, first qubit the low bit.
TEST(TwoQubitGateMatrices, EveryGateMatchesTheReferenceInBothPrecisions) {
  // Requiring more than 100 rows keeps a missing or cut-short file from passing with nothing
  // checked.
  const auto rows = testing::ReadReferenceRows<16>("two_qubit_gate_matrices.txt");
  ASSERT_GT(rows.size(), 100u);
  for (bool double_precision : {true, false}) {
    // While this object lives, appended instructions get double_precision equal to the flag, as
    // the check on each instruction below confirms.
    PrecisionScope precision(double_precision);
    for (const auto& row : rows) {
      for (const TwoQubitMethod& method : MethodsByGate().at(row.gate)) {
        SCOPED_TRACE(RowName(row, method.name, double_precision));
        auto circuit = MakeCircuit(3);
        // Qubits 2 and 0 of a three-qubit circuit with no label; qubit 1 stays unused.
        const std::unique_ptr<Gate> gate = method.call(*circuit, row.args, 2, 0, "");

        ASSERT_EQ(circuit->instruction_list.size(), 1u);
        const Instruction& instruction = *circuit->instruction_list.back();
        EXPECT_EQ(instruction.opcode, method.opcode);
        EXPECT_EQ(instruction.qubits, std::vector<int64_t>({2, 0}));
        EXPECT_EQ(instruction.params, row.args);  // as passed, also in single precision
        EXPECT_TRUE(instruction.param_names.empty());
        EXPECT_EQ(instruction.double_precision, double_precision);
        // Only the qubits the gate touched, 0 and 2, are marked as used.
        EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({1, 0, 1}));
        EXPECT_TRUE(MatricesAgree(instruction));

        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(std::type_index(typeid(*gate)), method.type);
        EXPECT_EQ(gate->num_qubits, 2);
        EXPECT_EQ(gate->num_clbits, 0);
        EXPECT_FALSE(gate->parameterized);
        ASSERT_EQ(gate->param_texts.size(), row.args.size());
        // Each parameter text must parse back to exactly the double that was passed.
        for (size_t k = 0; k < row.args.size(); ++k) EXPECT_EQ(std::stod(gate->param_texts[k]), row.args[k]);

        const auto doubled = StorageOrder16(instruction.matrix);
        const auto single = StorageOrder16(instruction.matrix_float);
        // Double entries must agree almost to the last bit; single-precision entries only to float
        // accuracy.
        const double tolerance = double_precision ? 4e-15 : 2e-7;
        for (size_t k = 0; k < 16; ++k) {
          // cu1 stores its angle at (3,3), so that entry is checked on its own and never against
          // the reference's phase factor.
          if (row.gate == "cu1" && k == kEntry33) {
            // The angle itself, not Qiskit's phase factor e^(i theta); in single
            // precision one of the same phase (past 4 pi, one within it).
            if (double_precision) {
              EXPECT_EQ(doubled[k], Complex(row.args[0], 0.0));
            } else {
              EXPECT_EQ(doubled[k].imag(), 0.0);
              // Compared as points on the unit circle, so a stored angle that differs from the
              // argument by a multiple of 2 pi still passes.
              EXPECT_LT(std::abs(std::polar(1.0, doubled[k].real()) - std::polar(1.0, row.args[0])), 2e-6);
              if (std::abs(row.args[0]) <= 4 * std::numbers::pi) {
                // Within 4 pi the stored value must be exactly the angle rounded to float.
                EXPECT_EQ(doubled[k].real(), static_cast<float>(row.args[0]));
              }
            }
            continue;
          }
          // In single precision only rows marked float_exact have their entries compared; the
          // other rows check everything above but skip the entries.
          if (!double_precision && !row.float_exact) continue;
          const Complex entry = double_precision ? doubled[k] : Complex(single[k]);
          EXPECT_NEAR(entry.real(), row.matrix[k].real(), tolerance) << "entry " << k;
          EXPECT_NEAR(entry.imag(), row.matrix[k].imag(), tolerance) << "entry " << k;
        }
      }
    }
  }
}

// Comparing bit patterns tells +0 from -0 and catches a difference in the last bit, which
// EXPECT_EQ on doubles would not.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Builds a two-qubit circuit under the chosen precision, runs the method and returns the last
// instruction; the shared_ptr keeps that instruction alive after the circuit is gone.
std::shared_ptr<Instruction> AppendOne(bool double_precision, const std::function<void(QuantumCircuit&)>& method) {
  PrecisionScope precision(double_precision);
  auto circuit = MakeCircuit(2);
  method(*circuit);
  return circuit->instruction_list.back();
}

// The values the gates are known to hold, bit for bit.
TEST(TwoQubitGateMatrices, ExactValuesOfTheDoubleMatrices) {
  // The ct entry's imaginary part below differs from s in its last digit, and the bit comparison
  // holds each of them to its exact value.
  const double s = 0.7071067811865476;
  const double cos_half_pi = 6.123233995736766e-17;
  struct Entry {
    int row, col;
    Complex value;
  };
  struct Case {
    const char* gate;
    std::function<void(QuantumCircuit&)> call;
    std::vector<Entry> entries;
  } cases[] = {
      {"cp(pi)",
       [](QuantumCircuit& c) { c.cp(M_PI, 0, 1); },
       {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, Complex(-1, 1.2246467991473532e-16)}}},
      {"cu1(0.3)", [](QuantumCircuit& c) { c.cu1(0.3, 0, 1); }, {{3, 3, Complex(0.3, 0)}, {0, 0, 1}, {1, 1, 1}}},
      {"cr1(0.3)", [](QuantumCircuit& c) { c.cr1(0.3, 0, 1); }, {{3, 3, Complex(0.3, 0)}}},
      {"cp(0.3)", [](QuantumCircuit& c) { c.cp(0.3, 0, 1); }, {{3, 3, std::exp(Complex(0, 0.3))}}},
      {"cu3(pi,0,0)",
       [](QuantumCircuit& c) { c.cu3(M_PI, 0, 0, 0, 1); },
       {{1, 1, Complex(cos_half_pi, 0)}, {1, 3, Complex(-1, -0.0)}, {3, 1, Complex(1, 0)}, {0, 0, 1}, {2, 2, 1}}},  // -(1 + 0i) * s
      {"rzz(pi)",
       [](QuantumCircuit& c) { c.rzz(M_PI, 0, 1); },
       {{0, 0, Complex(cos_half_pi, -1)}, {3, 3, Complex(cos_half_pi, -1)}, {1, 1, Complex(cos_half_pi, 1)}, {2, 2, Complex(cos_half_pi, 1)}}},
      {"rxx(pi)",
       [](QuantumCircuit& c) { c.rxx(M_PI, 0, 1); },
       {{0, 0, cos_half_pi},
        {3, 3, cos_half_pi},
        {0, 3, Complex(0, -1)},
        {1, 2, Complex(0, -1)},
        {2, 1, Complex(0, -1)},
        {3, 0, Complex(0, -1)}}},
      {"ecr",
       [](QuantumCircuit& c) { c.ecr(0, 1); },
       {{0, 1, Complex(s, 0)}, {0, 3, Complex(0, s)}, {3, 0, Complex(0, -s)}, {1, 2, Complex(0, -s)}, {0, 0, Complex(0, 0)}}},
      {"ct", [](QuantumCircuit& c) { c.ct(0, 1); }, {{3, 3, Complex(s, 0.7071067811865475)}}},
      {"cs", [](QuantumCircuit& c) { c.cs(0, 1); }, {{3, 3, Complex(0, 1)}}},
      {"csdg", [](QuantumCircuit& c) { c.csdg(0, 1); }, {{3, 3, Complex(0, -1)}}},
      {"ch", [](QuantumCircuit& c) { c.ch(0, 1); }, {{1, 1, s}, {1, 3, s}, {3, 1, s}, {3, 3, -s}}},
  };
  // Each listed entry is compared bit for bit, real and imaginary parts separately; for cp(pi)
  // this makes the small nonzero imaginary part at (3,3) count, and for cu3 the -0.0 imaginary
  // part at (1,3).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gate);
    auto instruction = AppendOne(true, c.call);
    for (const Entry& entry : c.entries) {
      EXPECT_EQ(Bits(instruction->matrix(entry.row, entry.col).real()), Bits(entry.value.real()))
          << entry.row << "," << entry.col;
      EXPECT_EQ(Bits(instruction->matrix(entry.row, entry.col).imag()), Bits(entry.value.imag()))
          << entry.row << "," << entry.col;
    }
  }
}

TEST(TwoQubitGateMatrices, StorageOrderSignedZerosAndIdentities) {
  const ComplexMatrixDouble identity = ComplexMatrixDouble::Identity(4, 4);
  // Storage element 4c + r is entry (r, c).
  auto cy = AppendOne(true, [](QuantumCircuit& c) { c.cy(0, 1); });
  // Index 13 = 4·3 + 1 is entry (1,3), and index 7 = 4·1 + 3 is entry (3,1), so these checks fix
  // the column-major storage order.
  EXPECT_EQ(cy->matrix.data()[13], Complex(0, -1));
  EXPECT_EQ(cy->matrix.data()[7], Complex(0, 1));
  // Index 12 is entry (0,3) and index 9 is entry (1,2).
  auto ryy = AppendOne(true, [](QuantumCircuit& c) { c.ryy(0.8, 0, 1); });
  EXPECT_EQ(ryy->matrix.data()[12], Complex(0, std::sin(0.4)));
  EXPECT_EQ(ryy->matrix.data()[9], Complex(0, -std::sin(0.4)));
  auto dcx = AppendOne(true, [](QuantumCircuit& c) { c.dcx(0, 1); });
  // Each column of dcx is a column of the identity, which pins the basis permutation exactly.
  EXPECT_EQ(dcx->matrix.col(1), identity.col(2));  // 1 -> 2, 2 -> 3, 3 -> 1
  EXPECT_EQ(dcx->matrix.col(2), identity.col(3));
  EXPECT_EQ(dcx->matrix.col(3), identity.col(1));

  // At angle 0 the rotations are the identity; crx and rxx keep -0 as the imaginary part of i s.
  auto crx = AppendOne(true, [](QuantumCircuit& c) { c.crx(0, 0, 1); });
  // At angle 0 the sine terms are zero, but they are stored as i·(-0), so the matrices equal the
  // identity while keeping a negative-zero sign.
  auto rxx = AppendOne(true, [](QuantumCircuit& c) { c.rxx(0, 0, 1); });
  EXPECT_EQ(crx->matrix, identity);
  EXPECT_EQ(rxx->matrix, identity);
  // Equality with the identity cannot tell -0 from +0, so the sign bits are checked on their own.
  EXPECT_TRUE(std::signbit(crx->matrix(1, 3).imag()));
  EXPECT_FALSE(std::signbit(crx->matrix(1, 3).real()));
  EXPECT_TRUE(std::signbit(rxx->matrix(0, 3).imag()));
  // rzz, cu and cu3 at all-zero angles must equal the identity exactly.
  for (const auto& call : std::vector<std::function<void(QuantumCircuit&)>>{
           [](QuantumCircuit& c) { c.rzz(0, 0, 1); }, [](QuantumCircuit& c) { c.cu(0, 0, 0, 0, 0, 1); },
           [](QuantumCircuit& c) { c.cu3(0, 0, 0, 0, 1); }}) {
    EXPECT_EQ(AppendOne(true, call)->matrix, identity);
  }
  // cs, csdg and ct differ from the identity at (3,3) only.
  for (const auto& call : std::vector<std::function<void(QuantumCircuit&)>>{[](QuantumCircuit& c) { c.cs(0, 1); },
                                                                            [](QuantumCircuit& c) { c.csdg(0, 1); },
                                                                            [](QuantumCircuit& c) { c.ct(0, 1); }}) {
    ComplexMatrixDouble m = AppendOne(true, call)->matrix;
    // Setting (3,3) to 1 must leave a matrix equal to the identity, which shows no other entry
    // differs.
    m(3, 3) = 1;
    EXPECT_EQ(m, identity);
  }
}

// In single precision the float matrix holds float constants, and the double matrix holds those
// floats widened, not the double constants.
TEST(TwoQubitGateMatrices, SinglePrecisionConstantsAndTheirWidening) {
  auto ch = AppendOne(false, [](QuantumCircuit& c) { c.ch(0, 1); });
  EXPECT_EQ(ch->matrix_float(3, 3), F(-0.70710677f, 0));
  // This is the float -0.70710677f widened to double.
  EXPECT_EQ(ch->matrix(3, 3).real(), -0.7071067690849304);
  auto ecr = AppendOne(false, [](QuantumCircuit& c) { c.ecr(0, 1); });
  EXPECT_EQ(ecr->matrix_float(0, 1), F(0.70710677f, 0));
  EXPECT_EQ(ecr->matrix_float(3, 0), F(0, -0.70710677f));
  auto ct = AppendOne(false, [](QuantumCircuit& c) { c.ct(0, 1); });
  EXPECT_EQ(ct->matrix_float(3, 3), F(0.70710677f, 0.70710677f));
  auto cu1 = AppendOne(false, [](QuantumCircuit& c) { c.cu1(0.1, 0, 1); });
  EXPECT_EQ(cu1->matrix_float(3, 3), F(0.1f, 0));
  // Parameters keep the double that was passed, even though the matrix entry is rounded to float.
  EXPECT_EQ(cu1->params, std::vector<double>({0.1}));
}

// In single precision some gates round the angle before their double sine and
// cosine, others take them of the unrounded angle. For each rule an angle is
// searched where the two orders give different floats, so the test can tell.
TEST(TwoQubitGateMatrices, SinglePrecisionRoundsTheAngleWhereTheGateSays) {
  // Rounds the angle to float and back, so the half-angle sine and cosine are taken of the rounded
  // value.
  const auto rounded_first = [](double theta) { return static_cast<double>(static_cast<float>(theta)); };
  const auto unrounded = [](double theta) { return theta; };
  using Angle = std::function<double(double)>;
  using OfHalfAngle = std::function<float(double)>;  // taken in double, then rounded
  // The sine or cosine is taken in double and only the result is rounded to float; minus_sin_of
  // negates it after rounding.
  const OfHalfAngle cos_of = [](double half) { return static_cast<float>(std::cos(half)); };
  const OfHalfAngle sin_of = [](double half) { return static_cast<float>(std::sin(half)); };
  const OfHalfAngle minus_sin_of = [](double half) { return -static_cast<float>(std::sin(half)); };
  struct Case {
    const char* what;
    std::function<void(QuantumCircuit&, double)> call;
    int row, col;
    bool imaginary;
    OfHalfAngle value_of;
    Angle rule;
    Angle other_rule;
  } cases[] = {
      {"crx c", [](QuantumCircuit& c, double t) { c.crx(t, 0, 1); }, 1, 1, false, cos_of, rounded_first, unrounded},
      {"crx s", [](QuantumCircuit& c, double t) { c.crx(t, 0, 1); }, 1, 3, true, minus_sin_of, unrounded,
       rounded_first},
      {"cry s", [](QuantumCircuit& c, double t) { c.cry(t, 0, 1); }, 3, 1, false, sin_of, rounded_first, unrounded},
      {"rxx c", [](QuantumCircuit& c, double t) { c.rxx(t, 0, 1); }, 0, 0, false, cos_of, rounded_first, unrounded},
      {"ryy s", [](QuantumCircuit& c, double t) { c.ryy(t, 0, 1); }, 0, 3, true, sin_of, rounded_first, unrounded},
      {"rzx c", [](QuantumCircuit& c, double t) { c.rzx(t, 0, 1); }, 0, 0, false, cos_of, unrounded, rounded_first},
      {"rzx s", [](QuantumCircuit& c, double t) { c.rzx(t, 0, 1); }, 1, 3, true, sin_of, unrounded, rounded_first},
      {"cu3 c", [](QuantumCircuit& c, double t) { c.cu3(t, 0, 0, 0, 1); }, 1, 1, false, cos_of, rounded_first,
       unrounded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The value a case expects under a rule: apply the rule to theta, halve it, then apply the
    // case's function.
    const auto expected = [&](const Angle& rule, double theta) { return c.value_of(rule(theta) * 0.5); };
    double theta = 0.3;
    while (expected(c.rule, theta) == expected(c.other_rule, theta) && theta < 100) theta += 0.0137;
    ASSERT_LT(theta, 100) << "no angle tells the two orders apart";
    auto instruction = AppendOne(false, [&](QuantumCircuit& circuit) { c.call(circuit, theta); });
    const F stored = instruction->matrix_float(c.row, c.col);
    // The stored real or imaginary part must equal the expected float exactly.
    EXPECT_EQ(c.imaginary ? stored.imag() : stored.real(), expected(c.rule, theta)) << "theta " << theta;
  }
}

// ---- Parameter forms ----

TEST(TwoQubitGateMethods, ParameterFormsStorePlaceholdersAndNames) {
  // Named parameters; each name must come back in param_names and param_texts in argument order.
  const Parameter t("t"), u("u"), v("v"), w("w");
  const ComplexMatrixDouble zero = ComplexMatrixDouble::Zero(4, 4);
  // The placeholder matrices stored for parameterized gates: phase is the identity with (3,3) set
  // to 0, rotation is zero except (0,0) and (2,2), and zero is used for cu1 and the two-qubit
  // rotations.
  ComplexMatrixDouble phase = ComplexMatrixDouble::Identity(4, 4);
  phase(3, 3) = 0;
  ComplexMatrixDouble rotation = ComplexMatrixDouble::Zero(4, 4);
  rotation(0, 0) = rotation(2, 2) = 1;
  using Call = std::function<std::unique_ptr<Gate>(QuantumCircuit&)>;
  struct Case {
    const char* gate;
    Call call;
    Gates opcode;
    std::type_index type;
    std::vector<std::string> names;
    // A reference to the local matrices above; the cases array must not outlive them.
    const ComplexMatrixDouble& placeholder;
  } cases[] = {
      {"cp", [&](QuantumCircuit& c) { return c.cp(t, 1, 0); }, GateCpParam, typeid(CPGate), {"t"}, phase},
      {"crx", [&](QuantumCircuit& c) { return c.crx(t, 1, 0); }, GateCrxParam, typeid(CRXGate), {"t"}, rotation},
      {"cry", [&](QuantumCircuit& c) { return c.cry(t, 1, 0); }, GateCryParam, typeid(CRYGate), {"t"}, rotation},
      {"crz", [&](QuantumCircuit& c) { return c.crz(t, 1, 0); }, GateCrzParam, typeid(CRZGate), {"t"}, rotation},
      {"cu",
       [&](QuantumCircuit& c) { return c.cu(t, u, v, w, 1, 0); },
       GateCuParam,
       typeid(CUGate),
       {"t", "u", "v", "w"},
       rotation},
      {"cu3",
       [&](QuantumCircuit& c) { return c.cu3(t, u, v, 1, 0); },
       GateCu3Param,
       typeid(CU3Gate),
       {"t", "u", "v"},
       rotation},
      {"cu1", [&](QuantumCircuit& c) { return c.cu1(t, 1, 0); }, GateCu1Param, typeid(CU1Gate), {"t"}, zero},
      {"cr1", [&](QuantumCircuit& c) { return c.cr1(t, 1, 0); }, GateCu1Param, typeid(CU1Gate), {"t"}, zero},
      {"rxx", [&](QuantumCircuit& c) { return c.rxx(t, 1, 0); }, GateRxxParam, typeid(RXXGate), {"t"}, zero},
      {"ryy", [&](QuantumCircuit& c) { return c.ryy(t, 1, 0); }, GateRyyParam, typeid(RYYGate), {"t"}, zero},
      {"rzx", [&](QuantumCircuit& c) { return c.rzx(t, 1, 0); }, GateRzxParam, typeid(RZXGate), {"t"}, zero},
      {"rzz", [&](QuantumCircuit& c) { return c.rzz(t, 1, 0); }, GateRzzParam, typeid(RZZGate), {"t"}, zero},
  };
  // Every parameter form is checked in both precisions.
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.gate) + (double_precision ? " double" : " single"));
      auto circuit = MakeCircuit(2);
      const std::unique_ptr<Gate> gate = c.call(*circuit);
      const Instruction& instruction = *circuit->instruction_list.back();
      EXPECT_EQ(instruction.opcode, c.opcode);
      // The qubits stay in argument order, (1, 0).
      EXPECT_EQ(instruction.qubits, std::vector<int64_t>({1, 0}));
      EXPECT_EQ(instruction.param_names, c.names);
      // A parameterized instruction stores names and no numeric parameters.
      EXPECT_TRUE(instruction.params.empty());
      EXPECT_EQ(instruction.double_precision, double_precision);
      // The placeholder must match exactly, since no angle has been bound yet.
      EXPECT_EQ(instruction.matrix, c.placeholder);
      EXPECT_TRUE(MatricesAgree(instruction));
      ASSERT_NE(gate, nullptr);
      EXPECT_EQ(std::type_index(typeid(*gate)), c.type);
      EXPECT_EQ(gate->param_texts, c.names);
      EXPECT_TRUE(gate->parameterized);
      EXPECT_TRUE(gate->params.empty());
      EXPECT_EQ(gate->num_qubits, 2);
    }
  }
}

// ---- The returned gate and refusals ----

TEST(TwoQubitGateMethods, LabelNamesTheInstructionAndTheGate) {
  for (const auto& [gate_name, methods] : MethodsByGate()) {
    for (const TwoQubitMethod& method : methods) {
      SCOPED_TRACE(method.name);
      auto circuit = MakeCircuit(2);
      const Angles angles = {0.1, 0.2, 0.3, 0.4};
      // Two calls on the same circuit: the first has a label and qubits (0, 1), the second has no
      // label and the reversed pair.
      auto labelled = method.call(*circuit, angles, 0, 1, "lab");
      auto plain = method.call(*circuit, angles, 1, 0, "");
      // Instructions lists them in append order, so all[0] comes from the labelled call.
      const auto all = Instructions(*circuit);
      EXPECT_EQ(all[0]->label, "lab");
      EXPECT_EQ(labelled->label, "lab");
      EXPECT_EQ(labelled->name, "lab");
      EXPECT_EQ(all[1]->label, "");
      EXPECT_EQ(plain->name, "");
      // Each returned gate tracks only the one instruction it appended, not the other call's.
      EXPECT_EQ(labelled->LiveInstructions(), std::vector<InstructionPtr>({all[0]}));
      EXPECT_EQ(plain->LiveInstructions(), std::vector<InstructionPtr>({all[1]}));
      EXPECT_EQ(labelled->circuit(), circuit.get());
      EXPECT_EQ(all[1]->qubits, std::vector<int64_t>({1, 0}));
      // Reversing the qubits changes only the qubits list, never the stored matrix.
      EXPECT_EQ(all[0]->matrix, all[1]->matrix);  // the same matrix whichever way round
    }
  }
  auto circuit = MakeCircuit(2);
  // Non-integer values are printed with 17 significant digits (0.1 becomes "0.10000000000000001"),
  // and whole numbers without a decimal point ("3").
  EXPECT_EQ(circuit->cu(0.1, -2.5, 1e-20, 3, 0, 1)->param_texts,
            std::vector<std::string>({"0.10000000000000001", "-2.5", "9.9999999999999995e-21", "3"}));
}

TEST(TwoQubitGateMethods, RefusedPairsAppendNothing) {
  const Parameter t("t");
  // Equal qubits, index 3 (the valid indices are 0 to 2 with the ancilla) in either position, and
  // the largest uint64_t value.
  const std::vector<std::pair<uint64_t, uint64_t>> bad_pairs = {{1, 1}, {0, 3}, {3, 0}, {UINT64_MAX, 1}};
  std::vector<std::pair<std::string, NumberCall>> calls;
  for (const auto& [gate_name, methods] : MethodsByGate()) {
    for (const TwoQubitMethod& method : methods) calls.emplace_back(method.name, method.call);
  }
  // The Parameter forms are added, so the refusal is checked on that path as well as on the
  // numeric methods.
  calls.emplace_back("cp(Parameter)",
                     [&](QuantumCircuit& c, const Angles&, uint64_t a, uint64_t b,
                         const std::string& l) -> std::unique_ptr<Gate> { return c.cp(t, a, b, l); });
  calls.emplace_back("rzz(Parameter)",
                     [&](QuantumCircuit& c, const Angles&, uint64_t a, uint64_t b,
                         const std::string& l) -> std::unique_ptr<Gate> { return c.rzz(t, a, b, l); });
  calls.emplace_back("cu(Parameter)",
                     [&](QuantumCircuit& c, const Angles&, uint64_t a, uint64_t b,
                         const std::string& l) -> std::unique_ptr<Gate> { return c.cu(t, t, t, t, a, b, l); });
  for (bool double_precision : {true, false}) {
    PrecisionScope precision(double_precision);
    for (const auto& [name, call] : calls) {
      for (const auto& [a, b] : bad_pairs) {
        SCOPED_TRACE(name + " " + std::to_string(a) + "," + std::to_string(b));
        // Two qubits plus one ancilla, so qubit_used has three entries and index 2 is valid.
        auto circuit = MakeCircuit(2, 1);  // qubit 2 is an ancilla and valid
        try {
          call(*circuit, {0.5, 0.5, 0.5, 0.5}, a, b, "x");
          ADD_FAILURE() << "accepted";
        } catch (const RunTimeError& error) {
          EXPECT_STREQ(error.what(), "Invalid qubit passed to the gate instruction.");
        }
        // A refused call must leave no instruction behind and mark no qubit as used.
        EXPECT_TRUE(circuit->instruction_list.empty());
        EXPECT_EQ(circuit->qubit_used, std::vector<int64_t>({0, 0, 0}));
      }
      auto circuit = MakeCircuit(2, 1);
      // The same call with the pair (2, 0) succeeds, which shows that the ancilla index is
      // accepted and that the bad pairs failed only because of their qubits.
      EXPECT_NE(call(*circuit, {0.5, 0.5, 0.5, 0.5}, 2, 0, ""), nullptr) << name;
    }
  }
}

}  // namespace
}  // namespace zentrix
