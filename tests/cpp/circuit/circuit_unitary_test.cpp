// A circuit's dense unitary against textbook matrices (basis state b0 + 2*b1,
// qubit 0 the low bit), and the comparison up to a global phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "circuit/circuit_unitary.hpp"
#include "circuit/gate_method_test_support.hpp"

namespace zentrix {
namespace {

using testing::MakeCircuit;
using C = std::complex<double>;

TEST(CircuitUnitary, GatesComposeInOrderOnTheirQubits) {
  auto circuit = MakeCircuit(2);
  circuit->h(0);
  circuit->cx(0, 1);
  const auto unitary = CircuitUnitary(*circuit);
  ASSERT_TRUE(unitary.has_value());
  // CX(control 0, target 1) . (I x H): the columns of |00> and |01> become Bell states.
  const double r = 1 / std::sqrt(2.0);
  ComplexMatrixDouble expected(4, 4);
  expected << r, r, 0, 0,
              0, 0, r, -r,
              0, 0, r, r,
              r, -r, 0, 0;
  EXPECT_TRUE(unitary->isApprox(expected, 1e-6)) << *unitary;
}

TEST(CircuitUnitary, ANonUnitaryOperationGivesNoMatrix) {
  auto circuit = MakeCircuit(1);
  circuit->h(0);
  circuit->reset(0);
  EXPECT_FALSE(CircuitUnitary(*circuit).has_value());
}

TEST(SameUpToGlobalPhase, EqualsOnlyUpToOnePhaseForAllEntries) {
  ComplexMatrixDouble a(2, 2);
  a << C(0.6, 0), C(0, 0.8), C(0, 0.8), C(0.6, 0);
  const C phase = std::polar(1.0, 1.2);
  EXPECT_TRUE(SameUpToGlobalPhase(phase * a, a, 1e-12));
  ComplexMatrixDouble b = a;
  b(1, 1) *= -1;  // a relative phase is another gate
  EXPECT_FALSE(SameUpToGlobalPhase(b, a, 1e-9));
  EXPECT_FALSE(SameUpToGlobalPhase(2.0 * a, a, 1e-9));
  EXPECT_FALSE(SameUpToGlobalPhase(ComplexMatrixDouble::Identity(4, 4), a, 1e-9));
}

}  // namespace
}  // namespace zentrix
