// The CPU engine's one-step phase controlled on several qubits, against the
// plain state-vector reference: listed qubits near and far, in any order, on
// chains that distant gates have scrambled; the cap; refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuControlledPhase : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuControlledPhase, Precisions);


// Builds a mask with one bit per listed qubit and multiplies by e^(i angle) each amplitude whose
// index has all of those bits set. For qubits {0, 1} the mask is 3, so indices 3, 7, 11 and so on
// get the phase. Order and repeats in the list make no difference to the result.
void ApplyDensePhase(Amplitudes& psi, const std::vector<size_t>& qubits, double angle) {
  size_t mask = 0;
  for (size_t q : qubits) mask |= size_t{1} << q;
  const std::complex<double> phase = std::polar(1.0, angle);
  for (size_t i = 0; i < psi.size(); ++i) {
    if ((i & mask) == mask) psi[i] *= phase;
  }
}

// Turns qubit labels into their current chain positions, keeping the list order. The engine call
// takes positions, while the dense reference takes labels, and earlier gates may have moved qubits
// away from their starting positions.
template <class T>
std::vector<size_t> PositionsOf(CpuCoreEngine<T>& engine, const std::vector<size_t>& qubits) {
  std::vector<size_t> positions;
  for (size_t q : qubits) positions.push_back(engine.GetQubitPosition(q));
  return positions;
}

// Sum of |a|^2 over every amplitude; 1 for a normalised state.
double SquaredNorm(const Amplitudes& psi) {
  double sum = 0;
  for (const auto& a : psi) sum += std::norm(a);
  return sum;
}

TYPED_TEST(CpuControlledPhase, MatchesTheReferenceForAnyQubitsOnAScrambledChain) {
  using T = TypeParam;
  struct Case {
    std::vector<size_t> qubits;  // the last one is where a synthesis would put its target
    double angle;
  };
  // Each list is applied as positions on the engine and as labels on the reference, so
  // out-of-order lists also check that the engine does not depend on list order.
  const Case cases[] = {
      {{0, 1}, 0.4},                 // neighbours in the standard order
      {{0, 1, 2, 3, 4, 5, 6}, kPi},  // every qubit
      {{1, 4, 6}, -1.3},             // far apart, target on the right
      {{5, 0, 3}, 2.2},              // out of order, target in the middle
      {{6, 2, 4, 0}, kPi / 2},       // target on the left of the others
      {{3, 2}, 2 * kPi - 0.1},
  };
  const size_t n = 7;
  // Incremented before each use, so the cases get seeds 12, 13, ... and each one starts from a
  // different scrambled chain.
  unsigned seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.qubits));
    auto [engine, dense] = ScrambledState<T>(n, ++seed, 16);
    ASSERT_TRUE(engine->ApplyControlledPhase(PositionsOf(*engine, c.qubits), c.angle));
    // The memory figure the state keeps must still match a full recount after the phase has
    // reshaped the tensors.
    EXPECT_EQ(engine->State().MemoryBytes(), engine->State().CountMemoryBytes());
    Amplitudes expected = dense.amplitudes();
    ApplyDensePhase(expected, c.qubits, c.angle);
    // Both sides start from the same scrambled state, so any difference comes from the phase
    // alone.
    EXPECT_LT(MaxDistance(engine->GetStatevector(), expected), kStateTolerance<T>);
  }
}

TYPED_TEST(CpuControlledPhase, RepeatedPhasesAndGatesBetweenThemStayExact) {
  using T = TypeParam;
  auto [engine, dense] = ScrambledState<T>(6, 3, 10);
  Amplitudes expected = dense.amplitudes();
  const std::vector<std::vector<size_t>> lists = {{0, 5, 2}, {4, 1}, {3, 0, 1, 5}};
  // Three rounds of three lists, with angles 0.9, 1.9 and 2.9, make nine phases in a row. This is
  // why the bound is four times the single-gate tolerance.
  for (int round = 0; round < 3; ++round) {
    for (const auto& qubits : lists) {
      ASSERT_TRUE(engine->ApplyControlledPhase(PositionsOf(*engine, qubits), 0.9 + round));
      ApplyDensePhase(expected, qubits, 0.9 + round);
    }
  }
  EXPECT_LT(MaxDistance(engine->GetStatevector(), expected), 4 * kStateTolerance<T>);
}

TYPED_TEST(CpuControlledPhase, CappedBondsKeepTheStateNormalised) {
  using T = TypeParam;
  const size_t cap = 2;
  // Bond dimensions are capped at 2, so truncation makes the state inexact. Only the cap, the
  // memory count and the norm can be checked, not the amplitudes.
  auto [engine, dense] = ScrambledState<T>(7, 21, 20, cap);
  ASSERT_TRUE(engine->ApplyControlledPhase(PositionsOf(*engine, {0, 3, 6, 2}), 1.1));
  for (const auto& bond : engine->State().bonds) EXPECT_LE(bond.size(), cap);
  EXPECT_EQ(engine->State().MemoryBytes(), engine->State().CountMemoryBytes());
  EXPECT_NEAR(SquaredNorm(engine->GetStatevector()), 1.0, 1e-4);
}

TYPED_TEST(CpuControlledPhase, RefusalsLeaveTheStateAsItWas) {
  using T = TypeParam;
  auto [engine, dense] = ScrambledState<T>(4, 8, 6);
  // Components at position 1 are kept, to show that no refusal touched them.
  const auto before = engine->State().tensors[1].components;
  // A single position is refused by returning false. The next two refusals throw instead: position
  // 1 listed twice, and position 4 on a four-qubit chain.
  EXPECT_FALSE(engine->ApplyControlledPhase({2}, 1.0));
  EXPECT_THROW(engine->ApplyControlledPhase({1, 3, 1}, 1.0), RunTimeError);
  EXPECT_THROW(engine->ApplyControlledPhase({1, 4}, 1.0), RunTimeError);
  EXPECT_EQ(engine->State().tensors[1].components, before);
  // The whole state must still equal the reference that the refused calls never changed.
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

}  // namespace
}  // namespace zentrix::testing
