// Gates on three qubits applied as one matrix: the qubits gathered, merged, changed
// and split twice, against the plain statevector.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "engine_test_support.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuThreeSiteUpdate : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuThreeSiteUpdate, Precisions);

using Matrix8 = Eigen::Matrix<std::complex<double>, 8, 8>;

// Converts the gate to the engine's precision, looks up each qubit's current chain position and
// passes the positions in the qubits' order to the entry point matching T; the engine's bool is
// returned unchanged.
template <class T>
bool ApplyBlock(CpuCoreEngine<T>& engine, const Matrix8& gate, std::array<size_t, 3> qubits) {
  const auto data = GateData<T>(gate);
  std::array<size_t, 3> positions{};
  for (size_t j = 0; j < 3; ++j) positions[j] = engine.GetQubitPosition(qubits[j]);
  if constexpr (std::is_same_v<T, double>) {
    return engine.ApplyBlockMatrixDouble(data.data(), positions);
  } else {
    return engine.ApplyBlockMatrixFloat(data.data(), positions);
  }
}

TYPED_TEST(CpuThreeSiteUpdate, RandomGatesOnScatteredQubitsMatchTheStatevector) {
  using T = TypeParam;
  // Neighbours, distant qubits, either order, and the chain's two ends.
  const std::array<size_t, 3> triples[] = {{0, 1, 2}, {2, 1, 0}, {5, 0, 3}, {1, 4, 2}, {3, 5, 4}, {4, 0, 5}};
  auto [engine, dense] = ScrambledState<T>(6, 11, 14);
  std::mt19937_64 rng(12);
  for (const auto& q : triples) {
    SCOPED_TRACE(::testing::Message() << q[0] << "," << q[1] << "," << q[2]);
    const Matrix8 gate = RandomUnitary<8>(rng);
    // ASSERT, since false means the engine did not take the block and the comparison below would
    // be meaningless.
    ASSERT_TRUE(ApplyBlock(*engine, gate, q));
    dense.Apply(gate, q[0], q[1], q[2]);
    // Compared after every triple, so a wrong ordering shows up at the triple that caused it
    // rather than later.
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
  }
}

TYPED_TEST(CpuThreeSiteUpdate, ToffoliOnABasisStateFlipsOnlyWhenBothControlsAreSet) {
  using T = TypeParam;
  Matrix8 toffoli = Matrix8::Zero();
  // Bits 0 and 1 of the index are the controls and bit 2 the target: column 3 (011) maps to 7
  // (111) and 7 back to 3, every other index to itself.
  for (size_t i = 0; i < 8; ++i) toffoli((i & 3) == 3 ? i ^ 4 : i, i) = 1.0;
  // All 32 basis states of five qubits, so every control pattern and both target values are tried.
  for (size_t start = 0; start < 32; ++start) {
    auto engine = MakeEngine<T>(5);
    DenseState dense(5);
    for (size_t q = 0; q < 5; ++q) {
      if ((start >> q) & 1) {
        // ApplyX takes a chain position, so the qubit's position is looked up first.
        engine->ApplyX(engine->GetQubitPosition(q));
        dense.Apply(Eigen::Matrix2cd{{0, 1}, {1, 0}}, q);
      }
    }
    ASSERT_TRUE(ApplyBlock(*engine, toffoli, {4, 0, 2}));
    dense.Apply(toffoli, 4, 0, 2);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>) << start;
  }
}

TYPED_TEST(CpuThreeSiteUpdate, CapBoundsBothNewBondsAndReportsTheCut) {
  using T = TypeParam;
  // An exact state of 8 qubits whose middle bonds pass 4 values; then a cap of 4.
  auto [engine, dense] = ScrambledState<T>(8, 21, 40);
  std::mt19937_64 rng(22);
  const Matrix8 gate = RandomUnitary<8>(rng);
  dense.Apply(gate, 2, 6, 4);
  engine->SetRunSettings(4, false, false);
  // The discarded weight accumulates, so the difference isolates this one gate.
  const double before = engine->GetDiscardedWeight();
  ASSERT_TRUE(ApplyBlock(*engine, gate, {2, 6, 4}));
  const double discarded = engine->GetDiscardedWeight() - before;
  EXPECT_GT(discarded, 1e-4);
  // The two bonds checked start at the lowest of the three positions, read after the update.
  const size_t left = std::min({engine->GetQubitPosition(2), engine->GetQubitPosition(6), engine->GetQubitPosition(4)});
  for (size_t b = left; b < left + 2; ++b) {
    const auto& bond = engine->State().bonds[b];
    EXPECT_LE(bond.size(), 4u);
    double sum = 0;
    // Kept values are renormalised, so their squares sum to one even after the cut.
    for (T s : bond) sum += double(s) * double(s);
    EXPECT_NEAR(sum, 1.0, 1e-5);
  }
  // Two cuts of a canonical chain lose about what they discarded, nothing more.
  Amplitudes state = engine->GetStatevector();
  double norm = 0;
  for (const auto& a : state) norm += std::norm(a);
  for (auto& a : state) a /= std::sqrt(norm);
  const double fidelity = Fidelity(state, dense.amplitudes());
  // For example, a discarded weight of 0.01 must leave the fidelity below 0.995 and above 0.9799.
  EXPECT_LT(fidelity, 1.0 - 0.5 * discarded);
  EXPECT_GT(fidelity, 1.0 - 2.0 * discarded - 1e-4);
}

TYPED_TEST(CpuThreeSiteUpdate, RefusesRepeatedPositionsAndLeavesOtherSizesToTheGates) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(4);
  const auto data = GateData<T>(Matrix8(Matrix8::Identity()));
  // A repeated position is an error rather than a refusal.
  const std::array<size_t, 3> repeated{0, 2, 0};
  const std::array<size_t, 4> four{0, 1, 2, 3};
  if constexpr (std::is_same_v<T, double>) {
    EXPECT_THROW(engine->ApplyBlockMatrixDouble(data.data(), repeated), RunTimeError);
    // Four positions are not a three-site block: the call returns false and leaves the work to the
    // gates.
    EXPECT_FALSE(engine->ApplyBlockMatrixDouble(data.data(), four));
    // A matrix of the other precision is its twin's.
    const auto single = GateData<float>(Matrix8(Matrix8::Identity()));
    // The double engine returns false for float data rather than converting it.
    EXPECT_FALSE(engine->ApplyBlockMatrixFloat(single.data(), std::array<size_t, 3>{0, 1, 2}));
  } else {
    EXPECT_THROW(engine->ApplyBlockMatrixFloat(data.data(), repeated), RunTimeError);
    EXPECT_FALSE(engine->ApplyBlockMatrixFloat(data.data(), four));
  }
}

}  // namespace
}  // namespace zentrix::testing
