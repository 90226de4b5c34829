// One- and two-qubit gates of the CPU engine against the dense reference.
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "engine_test_support.hpp"
#include "gate_cases.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Matrix2 = Eigen::Matrix2cd;
using Matrix4 = Eigen::Matrix4cd;

template <class T>
class CpuEngineGates : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineGates, Precisions);

TYPED_TEST(CpuEngineGates, RandomCircuitsOfTwoToEightQubitsMatchTheDenseReference) {
  using T = TypeParam;
  const auto fixed = FixedOneQubitGates();
  for (size_t n = 2; n <= 8; ++n) {
    // The seed depends on n, so each chain size runs its own fixed circuit of 40 + 10n operations.
    std::mt19937_64 rng(1000 + n);
    auto engine = MakeEngine<T>(n);
    DenseState dense(n);
    std::uniform_int_distribution<size_t> pickQubit(0, n - 1);
    // Values 0 and 1 pick a fixed or a random one-qubit gate, and 2 and 3 pick a two-qubit gate,
    // so half of all operations act on two qubits.
    std::uniform_int_distribution<int> pickOperation(0, 3);
    std::uniform_int_distribution<size_t> pickFixed(0, fixed.size() - 1);
    std::uniform_int_distribution<size_t> pickKind(0, std::size(kAcceptedTwoQubitKinds) - 1);
    for (int g = 0; g < 40 + 10 * static_cast<int>(n); ++g) {
      const size_t a = pickQubit(rng);
      switch (pickOperation(rng)) {
        case 0: {
          const auto& gate = fixed[pickFixed(rng)];
          (engine.get()->*gate.apply)(engine->GetQubitPosition(a));
          dense.Apply(gate.effect, a);
          break;
        }
        case 1: {
          const Matrix2 gate = RandomUnitary<2>(rng);
          ApplyOneQubit(*engine, gate, a);
          dense.Apply(gate, a);
          break;
        }
        default: {
          size_t b = pickQubit(rng);
          while (b == a) b = pickQubit(rng);
          const Gates kind = kAcceptedTwoQubitKinds[pickKind(rng)];
          // given is the matrix the engine receives for this kind, and effect is the unitary the
          // dense reference applies.
          const TwoQubitCase gate = MakeTwoQubitCase(kind, rng);
          ApplyTwoQubit(*engine, gate.given, kind, a, b);
          dense.Apply(gate.effect, a, b);
        }
      }
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>) << n << " qubits";
  }
}

TYPED_TEST(CpuEngineGates, EveryTwoQubitKindOnNeighbouringDistantAndReversedPositions) {
  using T = TypeParam;
  // The pairs cover neighbours in both orders, the two chain ends in both orders, a gap of one
  // reversed, and the last pair of positions.
  const std::pair<size_t, size_t> arrangements[] = {{1, 2}, {2, 1}, {0, 4}, {4, 0}, {3, 1}, {0, 1}, {4, 3}};
  for (Gates kind : kAcceptedTwoQubitKinds) {
    // Adding the kind to the seed gives each gate kind its own scramble and matrices.
    std::mt19937_64 rng(7 + kind);
    auto engine = MakeEngine<T>(5);
    DenseState dense(5);
    // Scrambling first means the gates act on a chain whose qubits are no longer at their starting
    // positions.
    Scramble(*engine, dense, rng, 4);
    for (const auto& [first, second] : arrangements) {
      const TwoQubitCase gate = MakeTwoQubitCase(kind, rng);
      ApplyTwoQubit(*engine, gate.given, kind, first, second);
      dense.Apply(gate.effect, first, second);
      // ASSERT stops this test at the first pair that drifts, and the message names the kind and
      // the pair.
      ASSERT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>)
          << "kind " << kind << " on qubits " << first << ", " << second;
    }
  }
}

TYPED_TEST(CpuEngineGates, DistantGateMovesTheFartherQubitDownAndLeavesItThere) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  for (const auto& [p, q] : {std::pair<size_t, size_t>{0, 3}, {3, 0}}) {
    auto engine = MakeEngine<T>(4);
    ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, p, q);
    // Both orders must give the same layout. The gate moves qubit 3 into position 1 and shifts
    // qubits 1 and 2 along, and the index and sequence vectors are inverse permutations of each
    // other.
    EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 3, 1, 2}));
    EXPECT_EQ(engine->State().QubitSequenceVector, (std::vector<size_t>{0, 2, 3, 1}));
  }
}

TYPED_TEST(CpuEngineGates, PhaseGatesAndXAreExactOnComponents) {
  using T = TypeParam;
  std::mt19937_64 rng(11);
  auto engine = MakeEngine<T>(3);
  DenseState dense(3);
  Scramble(*engine, dense, rng, 3);
  const auto original = engine->State().tensors[1].components;

  // X swaps the two components, so applying it twice must restore them bit for bit.
  engine->ApplyX(1);
  engine->ApplyX(1);
  EXPECT_EQ(engine->State().tensors[1].components[0], original[0]);
  EXPECT_EQ(engine->State().tensors[1].components[1], original[1]);

  // S and its inverse multiply component 1 by i and -i, which are exact, so the component comes
  // back unchanged.
  engine->ApplyS(1);
  engine->ApplySdg(1);
  EXPECT_EQ(engine->State().tensors[1].components[1], original[1]);

  engine->ApplyS(1);
  engine->ApplyS(1);
  // Two S gates give Z, which negates component 1 exactly and leaves component 0 alone.
  EXPECT_EQ(engine->State().tensors[1].components[1], (-original[1]).eval());
  EXPECT_EQ(engine->State().tensors[1].components[0], original[0]);
  // Two more S gates complete S^4 = identity, so the check below starts from the original
  // components.
  engine->ApplyS(1);
  engine->ApplyS(1);

  // Eight T gates make the identity, but each multiplies by a value with sqrt(2)/2 parts. The
  // result is therefore compared with a tolerance rather than exactly.
  for (int k = 0; k < 8; ++k) engine->ApplyT(1);
  EXPECT_TRUE(engine->State().tensors[1].components[1].isApprox(original[1], 1e-5));
}

TYPED_TEST(CpuEngineGates, YMatrixOnAFreshSite) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(1);
  Matrix2 y;
  // Y sends |0> to i|1>, so a fresh site must end with component 0 at 0 and component 1 at i.
  y << 0, -kI, kI, 0;
  ApplyOneQubit(*engine, y, 0);
  const auto& site = engine->State().tensors[0];
  EXPECT_EQ(site.components[0](0, 0), std::complex<T>(0, 0));
  EXPECT_EQ(site.components[1](0, 0), std::complex<T>(0, 1));
}

TYPED_TEST(CpuEngineGates, MatrixOperationsOfTheOtherPrecisionChangeNothing) {
  using T = TypeParam;
  using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;
  std::mt19937_64 rng(5);
  auto engine = MakeEngine<T>(3);
  DenseState dense(3);
  Scramble(*engine, dense, rng, 2);
  const auto before = engine->State().tensors;
  // The matrices are built in the precision this engine does not use.
  const auto one = GateData<Other>(RandomUnitary<2>(rng));
  const auto two = GateData<Other>(RandomUnitary<4>(rng));
  if constexpr (std::is_same_v<Other, double>) {
    // The entry points for the other precision return 0 and, as checked below, change no tensor
    // and no qubit order.
    EXPECT_EQ(engine->ApplyOneQubitMatrixDouble(one.data(), 2, 2, 0), 0);
    EXPECT_EQ(engine->ApplyTwoQubitMatrixDouble(two.data(), 4, 4, GateCu, 0, 2), 0);
  } else {
    EXPECT_EQ(engine->ApplyOneQubitMatrixFloat(one.data(), 2, 2, 0), 0);
    EXPECT_EQ(engine->ApplyTwoQubitMatrixFloat(two.data(), 4, 4, GateCu, 0, 2), 0);
  }
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(engine->State().tensors[p].components[0], before[p].components[0]);
    EXPECT_EQ(engine->State().tensors[p].components[1], before[p].components[1]);
  }
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
  // Every kind from -1 to 95 passed to ApplyNoQubitGate returns 0.
  for (int kind = -1; kind <= 95; ++kind) EXPECT_EQ(engine->ApplyNoQubitGate(static_cast<Gates>(kind)), 0);
}

TYPED_TEST(CpuEngineGates, RefusedGatesLeaveTheStateAsItWas) {
  using T = TypeParam;
  std::mt19937_64 rng(9);
  auto engine = MakeEngine<T>(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 3);
  const auto one = GateData<T>(RandomUnitary<2>(rng));
  const auto two = GateData<T>(RandomUnitary<4>(rng));
  // These pick the entry point that matches T, so each refusal below reaches the engine in its own
  // precision.
  auto applyOne = [&](const std::complex<T>* data, size_t rows, size_t cols, size_t position) {
    if constexpr (std::is_same_v<T, double>) return engine->ApplyOneQubitMatrixDouble(data, rows, cols, position);
    else return engine->ApplyOneQubitMatrixFloat(data, rows, cols, position);
  };
  auto applyTwo = [&](const std::complex<T>* data, size_t rows, size_t cols, Gates kind, size_t p, size_t q) {
    if constexpr (std::is_same_v<T, double>) return engine->ApplyTwoQubitMatrixDouble(data, rows, cols, kind, p, q);
    else return engine->ApplyTwoQubitMatrixFloat(data, rows, cols, kind, p, q);
  };
  struct Refusal {
    std::function<void()> call;
    const char* message;
  };
  // The refusals cover wrong matrix shapes, a null matrix, position 4 on a four-qubit chain, kinds
  // that are not accepted two-qubit kinds, and a pair with the same position twice.
  const Refusal refusals[] = {
      {[&] { applyOne(one.data(), 1, 2, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(one.data(), 2, 1, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(two.data(), 4, 4, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(nullptr, 2, 2, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(one.data(), 2, 2, 4); }, "Invalid qubit position passed to the engine."},
      // Unknown kinds are refused before the distant qubits move.
      {[&] { applyTwo(two.data(), 4, 4, GateCxAlt, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateH, 3, 0); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateMeasure, 0, 2); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 2, 2, GateCy, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 2, GateCu1, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(nullptr, 4, 4, GateRzz, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateCu, 2, 2); }, "Invalid qubit position passed to the engine."},
      {[&] { applyTwo(two.data(), 4, 4, GateCu, 0, 4); }, "Invalid qubit position passed to the engine."},
  };
  const auto before = engine->GetStatevector();
  for (const Refusal& refusal : refusals) {
    try {
      refusal.call();
      // Reached only if the call did not throw. A thrown error must carry exactly the expected
      // message.
      ADD_FAILURE() << "not refused: " << refusal.message;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), refusal.message);
    }
    // An unchanged order after each refusal shows that no distant qubit was moved before the call
    // was refused.
    EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3}));
  }
  EXPECT_EQ(engine->GetStatevector(), before);
}

TYPED_TEST(CpuEngineGates, FixedTwoQubitOperationsIgnoreTheMatrix) {
  using T = TypeParam;
  std::mt19937_64 rng(13);
  using Fixed = void (CpuCoreEngine<T>::*)(size_t, size_t);
  const std::pair<Fixed, Gates> operations[] = {
      {&CpuCoreEngine<T>::ApplyCX, GateCx}, {&CpuCoreEngine<T>::ApplyCZ, GateCz}, {&CpuCoreEngine<T>::ApplySwap, GateSwap}};
  for (const auto& [operation, kind] : operations) {
    auto byOperation = MakeEngine<T>(4);
    auto byKind = MakeEngine<T>(4);
    DenseState unusedA(4), unusedB(4);
    // A copy of the generator draws the same numbers, so both engines get an identical scramble.
    // The original rng moves on to the next operation.
    std::mt19937_64 sameRng = rng;
    Scramble(*byOperation, unusedA, rng, 3);
    Scramble(*byKind, unusedB, sameRng, 3);
    (byOperation.get()->*operation)(3, 1);
    // Kinds 20, 22 and 40 never read the matrix: an empty one will do.
    if constexpr (std::is_same_v<T, double>) {
      byKind->ApplyTwoQubitMatrixDouble(nullptr, 0, 0, kind, 3, 1);
    } else {
      byKind->ApplyTwoQubitMatrixFloat(nullptr, 0, 0, kind, 3, 1);
    }
    // The same fixed operation, called directly or by its kind, must give the same state.
    EXPECT_LT(MaxDistance(byOperation->GetStatevector(), byKind->GetStatevector()), kStateTolerance<T>) << kind;
  }
}

}  // namespace
}  // namespace zentrix::testing
