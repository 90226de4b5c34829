/*
 * Tests the QuantumCircuit append primitives and the fixed-gate appenders built on them. An
 * accepted append stores an Instruction with opcode, qubits, label and the matrix in both
 * precisions, flags its qubits in qubit_used, and returns 0. A refused one throws RunTimeError and
 * leaves both the list and the flags as they were. The Double and Float primitives decide the
 * stored precision themselves, while the fixed-gate appenders follow DoublePrecisionEnabled, which
 * PrecisionScope sets for one test. Expected matrices are written row by row over the basis index
 * b0 + 2*b1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {
namespace {

using testing::PrecisionScope;

// A circuit whose only register is q, so indices 0 to qubits-1 are the valid ones; it has no
// ancillas and no classical registers.
QuantumCircuit Circuit(int32_t qubits) {
  return QuantumCircuit({std::make_shared<QuantumRegister>(qubits, "q")}, {}, {}, "c", 0);
}

// The Rx(theta) matrix entered row by row: cos(theta/2) on the diagonal and -i sin(theta/2) off
// it, so theta 0 gives the identity.
ComplexMatrixDouble RotationDouble(double theta) {
  ComplexMatrixDouble m(2, 2);
  m << std::cos(theta / 2), std::complex<double>(0, -std::sin(theta / 2)),
      std::complex<double>(0, -std::sin(theta / 2)), std::cos(theta / 2);
  return m;
}

// The two-qubit matrix passed where the tests check bounds, qubit order and bookkeeping rather
// than the gate's action.
ComplexMatrixDouble Identity4() { return ComplexMatrixDouble::Identity(4, 4); }

TEST(AppendPrimitives, OneQubitBounds) {
  QuantumCircuit circuit = Circuit(5);
  const ComplexMatrixDouble m = RotationDouble(0.3);
  // Qubit 4 is the highest valid index of five.
  EXPECT_EQ(circuit.AppendOneQubitInstructionDouble(GateRx, m, 4, {0.3}, circuit.instruction_list, ""), 0);
  // One past the end, and -1, which as uint64_t wraps to 2^64-1 and must be refused with the same
  // message.
  for (uint64_t bad : {uint64_t{5}, static_cast<uint64_t>(int64_t{-1})}) {
    try {
      circuit.AppendOneQubitInstructionDouble(GateRx, m, bad, {0.3}, circuit.instruction_list, "");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "Invalid qubit passed to the gate instruction.");
    }
  }
  // Only the accepted append stayed, and only qubit 4 is flagged, so the refused calls marked
  // nothing.
  EXPECT_EQ(circuit.instruction_list.size(), 1u);
  EXPECT_EQ(circuit.qubit_used, std::vector<int64_t>({0, 0, 0, 0, 1}));

  QuantumCircuit empty;  // no qubits: every qubit is refused
  EXPECT_THROW(empty.AppendOneQubitInstructionDouble(GateRx, m, 0, {}, empty.instruction_list, ""), RunTimeError);
}

TEST(AppendPrimitives, TwoQubitBoundsAndOrder) {
  QuantumCircuit circuit = Circuit(5);
  // A qubit pair and whether it is accepted: a repeated qubit, either index past the end and a
  // wrapped -1 are refused, while 3,1 is kept in the order given.
  struct Case {
    uint64_t a, b;
    bool accepted;
  } cases[] = {{2, 2, false}, {3, 1, true}, {4, 5, false}, {5, 0, false}, {static_cast<uint64_t>(-1), 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
    const size_t before = circuit.instruction_list.size();
    if (c.accepted) {
      circuit.AppendTwoQubitInstructionDouble(GateCx, Identity4(), c.a, c.b, {}, circuit.instruction_list, "");
      EXPECT_EQ(circuit.instruction_list.back()->qubits,
                std::vector<int64_t>({static_cast<int64_t>(c.a), static_cast<int64_t>(c.b)}));
    } else {
      EXPECT_THROW(
          circuit.AppendTwoQubitInstructionDouble(GateCx, Identity4(), c.a, c.b, {}, circuit.instruction_list, ""),
          RunTimeError);
      // A refused pair adds no instruction.
      EXPECT_EQ(circuit.instruction_list.size(), before);
    }
  }
  // Only the accepted pair 3,1 set flags; the refused pairs naming qubits 0, 2 and 4 left theirs
  // at 0.
  EXPECT_EQ(circuit.qubit_used, std::vector<int64_t>({0, 1, 0, 1, 0}));
}

TEST(AppendPrimitives, DoubleInputIsAuthoritativeAndNarrowedToNearest) {
  PrecisionScope single(false);  // the primitive, not the setting, decides
  QuantumCircuit circuit = Circuit(1);
  const ComplexMatrixDouble m = RotationDouble(1.0);
  circuit.AppendOneQubitInstructionDouble(GateRx, m, 0, {1.0}, circuit.instruction_list, "r");
  const Instruction& stored = *circuit.instruction_list.back();
  // The flag follows the primitive: true even though the setting asks for single precision.
  EXPECT_TRUE(stored.double_precision);
  EXPECT_EQ(stored.matrix, m);
  // Walks the entries in storage order (0,0), (1,0), (0,1), (1,1); each float entry must be the
  // double one with its real and imaginary parts narrowed by static_cast<float>.
  for (int i = 0; i < 4; ++i) {
    const std::complex<double> value = m(i % 2, i / 2);
    EXPECT_EQ(stored.matrix_float(i % 2, i / 2),
              std::complex<float>(static_cast<float>(value.real()), static_cast<float>(value.imag())));
  }
  EXPECT_EQ(stored.opcode, GateRx);
  EXPECT_EQ(stored.label, "r");
  // Numeric parameters are kept as values, so the name list stays empty.
  EXPECT_EQ(stored.params, std::vector<double>{1.0});
  EXPECT_TRUE(stored.param_names.empty());
}

TEST(AppendPrimitives, FloatInputIsAuthoritativeAndWidenedExactly) {
  PrecisionScope doubled(true);
  QuantumCircuit circuit = Circuit(2);
  const float r = 0.70710677f;
  ComplexMatrixFloat h(2, 2);
  h << r, r, r, -r;
  circuit.AppendOneQubitInstructionFloat(GateH, h, 1, {}, circuit.instruction_list, "");
  const Instruction& stored = *circuit.instruction_list.back();
  EXPECT_FALSE(stored.double_precision);
  EXPECT_EQ(stored.matrix_float, h);
  // The double copy is the float value widened, not a Hadamard recomputed in double, so it is not
  // equal to 1/sqrt(2).
  EXPECT_EQ(stored.matrix(0, 0), std::complex<double>(static_cast<double>(r), 0.0));
  EXPECT_NE(stored.matrix(0, 0).real(), 1.0 / std::sqrt(2.0));
  EXPECT_EQ(stored.label, "");

  ComplexMatrixFloat swap = ComplexMatrixFloat::Zero(4, 4);
  // The ones at (1,2) and (2,1) exchange basis states 1 and 2, the two where exactly one qubit is
  // 1.
  swap(0, 0) = swap(1, 2) = swap(2, 1) = swap(3, 3) = 1.0f;
  circuit.AppendTwoQubitInstructionFloat(GateSwap, swap, 0, 1, {}, circuit.instruction_list, "");
  EXPECT_FALSE(circuit.instruction_list.back()->double_precision);
  EXPECT_EQ(circuit.instruction_list.back()->matrix, swap.cast<std::complex<double>>());
}

TEST(AppendPrimitives, ParameterizedFormsStoreNamesOnly) {
  QuantumCircuit circuit = Circuit(2);
  // All four parameterized primitives, one- and two-qubit in double and float, each with its own
  // name list.
  circuit.AppendOneQubitParameterizedInstructionDouble(GateRxParam, RotationDouble(0), 0, {"theta"},
                                                       circuit.instruction_list, "");
  circuit.AppendOneQubitParameterizedInstructionFloat(GateRxParam, RotationDouble(0).cast<std::complex<float>>(), 1,
                                                      {"phi"}, circuit.instruction_list, "");
  circuit.AppendTwoQubitParameterizedInstructionDouble(GateCuParam, Identity4(), 1, 0, {"a", "b", "c", "d"},
                                                       circuit.instruction_list, "");
  circuit.AppendTwoQubitParameterizedInstructionFloat(GateCpParam, Identity4().cast<std::complex<float>>(), 0, 1, {"l"},
                                                      circuit.instruction_list, "");
  const std::vector<std::vector<std::string>> expected = {{"theta"}, {"phi"}, {"a", "b", "c", "d"}, {"l"}};
  size_t i = 0;
  // Instructions come back in append order, so expected[i] matches the i-th call.
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    EXPECT_TRUE(instruction->params.empty());
    EXPECT_EQ(instruction->param_names, expected[i++]);
  }
}

TEST(AppendPrimitives, CompositeBodyMarksCircuitQubits) {
  QuantumCircuit circuit = Circuit(3);
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  circuit.instruction_list.push_back(block);
  // The list written is the block's body, yet the qubit check and qubit_used still go against the
  // circuit.
  circuit.AppendOneQubitInstructionDouble(GateRx, RotationDouble(0.1), 2, {0.1}, block->nested, "");
  EXPECT_EQ(circuit.instruction_list.size(), 1u);
  EXPECT_EQ(block->nested.size(), 1u);
  // Qubit 2 is flagged on the circuit though its top-level list still holds only the block.
  EXPECT_EQ(circuit.qubit_used, std::vector<int64_t>({0, 0, 1}));
}

}  // namespace
}  // namespace zentrix

namespace zentrix {
namespace {

using Complex = std::complex<double>;
using OneQubitAppender = int32_t (QuantumCircuit::*)(uint64_t, InstructionList&, const std::string&);
using TwoQubitAppender = int32_t (QuantumCircuit::*)(uint64_t, uint64_t, InstructionList&, const std::string&);

ComplexMatrixDouble Matrix2(Complex a, Complex b, Complex c, Complex d) {
  ComplexMatrixDouble m(2, 2);
  m << a, b, c, d;
  return m;
}

// The gate on the second qubit when the first (the low bit of k = b0 + 2*b1) is 1.
ComplexMatrixDouble Controlled(const ComplexMatrixDouble& u) {
  ComplexMatrixDouble m = ComplexMatrixDouble::Identity(4, 4);
  // With k = b0 + 2*b1, indices 1 and 3 are the states whose control bit is 1, and u acts between
  // them as the target bit goes from 0 to 1. For X, m(1,3) = m(3,1) = 1 and m(1,1) = m(3,3) = 0,
  // swapping k=1 and k=3.
  m(1, 1) = u(0, 0);
  m(1, 3) = u(0, 1);
  m(3, 1) = u(1, 0);
  m(3, 3) = u(1, 1);
  return m;
}

// One fixed one-qubit appender with its opcode and textbook matrix; name serves as the label and
// as the key TwoQubitCases looks up.
struct OneQubitCase {
  const char* name;
  OneQubitAppender append;
  Gates opcode;
  ComplexMatrixDouble expected;
};

std::vector<OneQubitCase> OneQubitCases() {
  const double r = 1.0 / std::sqrt(2.0);
  // t is e^(i pi/4); p and m are (1+i)/2 and (1-i)/2, so sx is [[p, m], [m, p]] and sxdg, its
  // conjugate, swaps p and m.
  const Complex i(0, 1), t = std::polar(1.0, M_PI / 4);
  const Complex p(0.5, 0.5), m(0.5, -0.5);
  return {
      {"h", &QuantumCircuit::AppendH, GateH, Matrix2(r, r, r, -r)},
      {"x", &QuantumCircuit::AppendX, GateX, Matrix2(0, 1, 1, 0)},
      {"t", &QuantumCircuit::AppendT, GateT, Matrix2(1, 0, 0, t)},
      {"s", &QuantumCircuit::AppendS, GateS, Matrix2(1, 0, 0, i)},
      {"tdg", &QuantumCircuit::AppendTdg, GateTdg, Matrix2(1, 0, 0, std::conj(t))},
      {"sdg", &QuantumCircuit::AppendSdg, GateSdg, Matrix2(1, 0, 0, -i)},
      {"sx", &QuantumCircuit::AppendSX, GateSx, Matrix2(p, m, m, p)},
      {"sxdg", &QuantumCircuit::AppendSXdg, GateSxdg, Matrix2(m, p, p, m)},
      {"y", &QuantumCircuit::AppendY, GateY, Matrix2(0, -i, i, 0)},
      {"z", &QuantumCircuit::AppendZ, GateZ, Matrix2(1, 0, 0, -1)},
  };
}

struct TwoQubitCase {
  const char* name;
  TwoQubitAppender append;
  Gates opcode;
  ComplexMatrixDouble expected;
};

std::vector<TwoQubitCase> TwoQubitCases() {
  const std::vector<OneQubitCase> one = OneQubitCases();
  // A name missing from the list gives an empty 0x0 matrix, which the row-count assertion in
  // ExpectStored rejects.
  auto u = [&](const char* name) {
    for (const OneQubitCase& c : one) {
      if (std::string(c.name) == name) return c.expected;
    }
    return ComplexMatrixDouble();
  };
  return {
      {"cx", &QuantumCircuit::AppendCX, GateCx, Controlled(u("x"))},
      {"cy", &QuantumCircuit::AppendCY, GateCy, Controlled(u("y"))},
      {"cz", &QuantumCircuit::AppendCZ, GateCz, Controlled(u("z"))},
      {"ch", &QuantumCircuit::AppendCH, GateCh, Controlled(u("h"))},
      {"cs", &QuantumCircuit::AppendCS, GateCs, Controlled(u("s"))},
      {"csdg", &QuantumCircuit::AppendCSdg, GateCsdg, Controlled(u("sdg"))},
      {"csx", &QuantumCircuit::AppendCSX, GateCsx, Controlled(u("sx"))},
      {"ct", &QuantumCircuit::AppendCT, GateCt, Controlled(u("t"))},
  };
}

// Checks a fixed gate's instruction: no values or names, the matrix of the precision in use close
// to the textbook one, and the other copy an exact cast of it.
void ExpectStored(const Instruction& stored, Gates opcode, const ComplexMatrixDouble& expected, bool double_precision) {
  EXPECT_EQ(stored.opcode, opcode);
  EXPECT_EQ(stored.double_precision, double_precision);
  EXPECT_TRUE(stored.params.empty());
  EXPECT_TRUE(stored.param_names.empty());
  ASSERT_EQ(stored.matrix.rows(), expected.rows());
  if (double_precision) {
    EXPECT_LE((stored.matrix - expected).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_EQ(stored.matrix_float, stored.matrix.cast<std::complex<float>>());
  } else {
    // Single precision is compared in float, against the expected matrix narrowed, at a tolerance
    // near float rounding.
    EXPECT_LE((stored.matrix_float - expected.cast<std::complex<float>>()).cwiseAbs().maxCoeff(), 1e-7f);
    EXPECT_EQ(stored.matrix, stored.matrix_float.cast<Complex>());  // widened exactly
  }
}

TEST(FixedGateAppenders, PickTheConstantOfTheCurrentPrecision) {
  // Every appender runs once per setting, each time on a fresh four-qubit circuit.
  for (bool double_precision : {true, false}) {
    PrecisionScope scope(double_precision);
    QuantumCircuit circuit = Circuit(4);
    for (const OneQubitCase& c : OneQubitCases()) {
      SCOPED_TRACE(std::string(c.name) + (double_precision ? " double" : " single"));
      EXPECT_EQ((circuit.*c.append)(3, circuit.instruction_list, c.name), 0);
      const Instruction& stored = *circuit.instruction_list.back();
      ExpectStored(stored, c.opcode, c.expected, double_precision);
      EXPECT_EQ(stored.qubits, std::vector<int64_t>({3}));
      EXPECT_EQ(stored.label, c.name);
      // Qubit 4 is one past the end of four qubits.
      EXPECT_THROW((circuit.*c.append)(4, circuit.instruction_list, ""), RunTimeError);
    }
    for (const TwoQubitCase& c : TwoQubitCases()) {
      SCOPED_TRACE(std::string(c.name) + (double_precision ? " double" : " single"));
      // Control 2, target 0; the stored qubits keep this order.
      EXPECT_EQ((circuit.*c.append)(2, 0, circuit.instruction_list, ""), 0);
      const Instruction& stored = *circuit.instruction_list.back();
      ExpectStored(stored, c.opcode, c.expected, double_precision);
      EXPECT_EQ(stored.qubits, std::vector<int64_t>({2, 0}));
      EXPECT_THROW((circuit.*c.append)(1, 1, circuit.instruction_list, ""), RunTimeError);
    }
    // Ten one-qubit plus eight two-qubit appends, so none of the refusals added anything.
    EXPECT_EQ(circuit.instruction_list.size(), OneQubitCases().size() + TwoQubitCases().size());
    // Qubit 3 comes from the one-qubit gates, 2 and 0 from the two-qubit ones; qubit 1 appeared
    // only in the refused (1, 1) calls and stays 0.
    EXPECT_EQ(circuit.qubit_used, std::vector<int64_t>({1, 0, 1, 1}));
  }
}

TEST(FixedGateAppenders, SinglePrecisionHadamardKeepsTheFloatValue) {
  PrecisionScope single(false);
  QuantumCircuit circuit = Circuit(1);
  circuit.AppendH(0, circuit.instruction_list, "");
  const Instruction& stored = *circuit.instruction_list.back();
  // Under single precision H holds 1/sqrt(2) rounded to float and then widened.
  EXPECT_EQ(stored.matrix(0, 0).real(), static_cast<double>(static_cast<float>(1.0 / std::sqrt(2.0))));
  EXPECT_NE(stored.matrix(0, 0).real(), 1.0 / std::sqrt(2.0));
}

}  // namespace
}  // namespace zentrix
