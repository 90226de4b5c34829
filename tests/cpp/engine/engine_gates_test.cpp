// One- and two-qubit gates of both engines against the dense reference.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "both_engines.hpp"
#include "foundation/exceptions.hpp"
#include "gate_cases.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

template <class E>
class EngineGates : public ::testing::Test {};
TYPED_TEST_SUITE(EngineGates, BothEngines);

// Each pass builds a fresh engine and a dense reference of n qubits, then drives both through the
// same random gate sequence and compares the full statevectors only once, after the last gate.
TYPED_TEST(EngineGates, RandomCircuitsOfTwoToEightQubitsMatchTheDenseReference) {
  using Kind = Chain<TypeParam>;
  const auto fixed = FixedOneQubitGates();
  for (size_t n = 2; n <= 8; ++n) {
    // The seed depends on n, so each qubit count replays the same circuit on every run and on both
    // engines, while different counts get different circuits.
    std::mt19937_64 rng(1000 + n);
    auto engine = Kind::Make(n);
    DenseState dense(n);
    std::uniform_int_distribution<size_t> pickQubit(0, n - 1);
    // Four outcomes but three cases: 0 picks a fixed one-qubit gate, 1 a random 2x2 unitary, and
    // both 2 and 3 fall to the default two-qubit branch, so about half the gates act on pairs.
    std::uniform_int_distribution<int> pickOperation(0, 3);
    std::uniform_int_distribution<size_t> pickFixed(0, fixed.size() - 1);
    std::uniform_int_distribution<size_t> pickKind(0, std::size(kAcceptedTwoQubitKinds) - 1);
    // The circuit grows with the register: 60 gates for n = 2, 120 for n = 8.
    for (int g = 0; g < 40 + 10 * static_cast<int>(n); ++g) {
      const size_t a = pickQubit(rng);
      switch (pickOperation(rng)) {
        case 0: {
          // The fixed gate's method is called at the site where qubit a currently sits, because
          // earlier two-qubit gates may have moved qubits along the chain; the reference is
          // addressed by the qubit label itself.
          const auto& gate = fixed[pickFixed(rng)];
          (engine.get()->*gate.apply)(engine->GetQubitPosition(a));
          dense.Apply(gate.effect, a);
          break;
        }
        case 1: {
          const Eigen::Matrix2cd gate = RandomUnitary<2>(rng);
          ApplyOneQubit(*engine, gate, a);
          dense.Apply(gate, a);
          break;
        }
        default: {
          size_t b = pickQubit(rng);
          while (b == a) b = pickQubit(rng);
          const Gates kind = kAcceptedTwoQubitKinds[pickKind(rng)];
          // The engine receives gate.given together with the kind, and the reference receives
          // gate.effect, the unitary that kind is expected to produce from that matrix.
          const TwoQubitCase gate = MakeTwoQubitCase(kind, rng);
          ApplyTwoQubit(*engine, gate.given, kind, a, b);
          dense.Apply(gate.effect, a, b);
        }
      }
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance) << n << " qubits";
  }
}

TYPED_TEST(EngineGates, EveryTwoQubitKindOnNeighbouringDistantAndReversedPositions) {
  using Kind = Chain<TypeParam>;
  // The pairs mix neighbours, reversed neighbours, distant pairs in both orders and a pair at the
  // chain's top end. They run in sequence on one engine, so later pairs meet whatever layout the
  // earlier ones left.
  const std::pair<size_t, size_t> arrangements[] = {{1, 2}, {2, 1}, {0, 4}, {4, 0}, {3, 1}, {0, 1}, {4, 3}};
  for (Gates kind : kAcceptedTwoQubitKinds) {
    // The seed differs per kind, so each kind sees its own scrambled start and matrices.
    std::mt19937_64 rng(7 + kind);
    auto engine = Kind::Make(5);
    DenseState dense(5);
    // Four random layers applied to both engine and reference give an entangled starting state
    // rather than |0...0>.
    Scramble(*engine, dense, rng, 4);
    for (const auto& [first, second] : arrangements) {
      const TwoQubitCase gate = MakeTwoQubitCase(kind, rng);
      ApplyTwoQubit(*engine, gate.given, kind, first, second);
      dense.Apply(gate.effect, first, second);
      // ASSERT stops at the first arrangement that diverges, since every later comparison would
      // inherit the error.
      ASSERT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance)
          << "kind " << kind << " on qubits " << first << ", " << second;
    }
  }
}

// The farther qubit moves down beside the nearer and stays there until the order is
// restored; from a fresh chain and from a scrambled one.
TYPED_TEST(EngineGates, DistantGateMovesTheFartherQubitDownUntilTheOrderIsRestored) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(3);
  // Zero layers tests a fresh chain, two layers a scrambled one; the expected layouts below are
  // the same in both cases.
  for (const int layers : {0, 2}) {
    for (const auto& [p, q] : {std::pair<size_t, size_t>{3, 0}, {0, 3}}) {
      auto engine = Kind::Make(4);
      DenseState dense(4);
      Scramble(*engine, dense, rng, layers);
      const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, p, q);
      dense.Apply(gate, p, q);
      // Both operand orders, (3,0) and (0,3), leave the same layout. The index vector {0,3,1,2}
      // and the sequence {0,2,3,1} are inverse permutations of each other; for example, index[1] =
      // 3 and sequence[3] = 1.
      EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 3, 1, 2}));
      EXPECT_EQ(Kind::Sequence(*engine), (std::vector<size_t>{0, 2, 3, 1}));
      // Restoring brings both maps back to the identity, and the amplitude check afterwards shows
      // the restoring exchanges kept the state equal to the reference.
      engine->RestoreQubitOrder();
      EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3}));
      EXPECT_EQ(Kind::Sequence(*engine), (std::vector<size_t>{0, 1, 2, 3}));
      EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
    }
  }
}

TYPED_TEST(EngineGates, RemapEqualToTheChainsPermutationLeavesGatesOnTheRightQubits) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(8);
  auto engine = Kind::Make(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 2);
  const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
  ApplyTwoQubit(*engine, gate, GateCu, 3, 0);
  dense.Apply(gate, 3, 0);
  // The layout names the qubits in the chain's present order: the renumbered
  // index map is already sorted, so no exchange rebuilds the sequence map.
  const std::vector<size_t> layout = engine->GetQubitIndexVector();
  // The remap is set to the chain's present layout, and the reference is relabelled the same way,
  // so both describe the same qubit naming before the order is restored.
  engine->QubitRemapVector = layout;
  dense.Relabel(layout);
  engine->RestoreQubitOrder();
  // Restoring consumes the remap, which is left empty.
  EXPECT_TRUE(engine->QubitRemapVector.empty());
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(Kind::Sequence(*engine), (std::vector<size_t>{0, 1, 2, 3}));
  // Later gates on distant, reversed and neighbouring pairs must land on the renamed qubits, which
  // the final comparison with the relabelled reference checks.
  for (const auto& [a, b] : {std::pair<size_t, size_t>{0, 2}, {3, 1}, {1, 2}}) {
    const Eigen::Matrix4cd later = RandomUnitary<4>(rng);
    ApplyTwoQubit(*engine, later, GateCu, a, b);
    dense.Apply(later, a, b);
  }
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

TYPED_TEST(EngineGates, RemapRenumbersByFirstEntryAndRefusesNonPermutations) {
  using Kind = Chain<TypeParam>;
  auto engine = Kind::Make(3);
  // An empty remap leaves the identity layout.
  engine->RemapQubits({});
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
  engine->RemapQubits({2, 0, 1});
  // The result is the inverse of the list given: value 2 at entry 0 puts 0 at index 2, value 0 at
  // entry 1 puts 1 at index 0, and so on.
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{1, 2, 0}));
  try {
    // A list with a duplicate is not a permutation. It must throw, and the check after the catch
    // shows the earlier layout survives.
    engine->RemapQubits({0, 0, 1});
    ADD_FAILURE() << "not refused";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Invalid qubit layout.");
  }
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{1, 2, 0}));
}

TYPED_TEST(EngineGates, HadamardTwiceAndCxOnEitherSideOfThePair) {
  using Kind = Chain<TypeParam>;
  auto engine = Kind::Make(2);
  DenseState dense(2);
  std::mt19937_64 rng(4);
  Scramble(*engine, dense, rng, 1);
  const auto before = engine->GetStatevector();
  engine->ApplyH(1);
  engine->ApplyH(1);
  // H is its own inverse, so two applications must return the scrambled state within tolerance.
  EXPECT_LT(MaxDistance(engine->GetStatevector(), before), Kind::kTolerance);

  // X on qubit 0 then CX(0, 1) gives |11>, also with the qubits' sites exchanged first.
  for (const bool exchanged : {false, true}) {
    auto cx = Kind::Make(2);
    // Exchanging the two sites first means X and CX only reach the right qubits because they are
    // addressed through GetQubitPosition; amplitude index 3 is |11>.
    if (exchanged) cx->ApplySwap(0, 1);
    cx->ApplyX(cx->GetQubitPosition(0));
    cx->ApplyCX(cx->GetQubitPosition(0), cx->GetQubitPosition(1));
    const auto amplitudes = cx->GetStatevector();
    EXPECT_LT(std::abs(amplitudes[3] - 1.0), Kind::kTolerance) << exchanged;
  }
}

TYPED_TEST(EngineGates, PhaseGatesAndXAreExactOnComponents) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(11);
  auto engine = Kind::Make(3);
  DenseState dense(3);
  Scramble(*engine, dense, rng, 3);
  // The lambda re-reads the staged tensors on each call, so every check sees the site after the
  // latest gates.
  auto site = [&] { return Kind::Stage(*engine).tensors[1].components; };
  const auto original = site();

  engine->ApplyX(1);
  engine->ApplyX(1);
  // These comparisons are exact: X only exchanges the two components, and S and Sdg only multiply
  // component 1 by ±i.
  EXPECT_EQ(site()[0], original[0]);
  EXPECT_EQ(site()[1], original[1]);

  engine->ApplyS(1);
  engine->ApplySdg(1);
  EXPECT_EQ(site()[1], original[1]);

  engine->ApplyS(1);
  engine->ApplyS(1);
  // S twice equals Z, which negates component 1 and leaves component 0 untouched.
  EXPECT_EQ(site()[1], (-original[1]).eval());
  EXPECT_EQ(site()[0], original[0]);
  engine->ApplyS(1);
  // Two more S complete S^4 = identity, so the T loop starts from the original site.
  engine->ApplyS(1);

  for (int k = 0; k < 8; ++k) engine->ApplyT(1);
  // T^8 is the identity, but T's phase is not exact in floating point, so only approximate
  // equality is asked.
  EXPECT_TRUE(site()[1].isApprox(original[1], 1e-5));
}

TYPED_TEST(EngineGates, YMatrixOnAFreshSite) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  auto engine = Kind::Make(1);
  Eigen::Matrix2cd y;
  y << 0, -kI, kI, 0;
  ApplyOneQubit(*engine, y, 0);
  const auto site = Kind::Stage(*engine).tensors[0];
  EXPECT_EQ(site.components[0](0, 0), std::complex<T>(0, 0));
  // Y applied to |0> gives column 0 of the matrix, (0, i): component 0 is exactly zero and
  // component 1 is exactly i.
  EXPECT_EQ(site.components[1](0, 0), std::complex<T>(0, 1));
}

TYPED_TEST(EngineGates, FixedTwoQubitOperationsIgnoreTheMatrix) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(13);
  using Fixed = void (EngineClass::*)(size_t, size_t);
  const std::pair<Fixed, Gates> operations[] = {
      {&EngineClass::ApplyCX, GateCx}, {&EngineClass::ApplyCZ, GateCz}, {&EngineClass::ApplySwap, GateSwap}};
  for (const auto& [operation, kind] : operations) {
    auto byOperation = Kind::Make(4);
    auto byKind = Kind::Make(4);
    DenseState dense(4), unused(4);
    // Copying the generator lets both engines receive the identical scramble; only byOperation is
    // tracked by the reference, and `unused` absorbs the second scramble.
    std::mt19937_64 sameRng = rng;
    Scramble(*byOperation, dense, rng, 3);
    Scramble(*byKind, unused, sameRng, 3);
    (byOperation.get()->*operation)(3, 1);
    // Kinds 20, 22 and 40 never read the matrix: an empty one will do.
    if constexpr (std::is_same_v<typename Kind::Real, double>) {
      byKind->ApplyTwoQubitMatrixDouble(nullptr, 0, 0, kind, 3, 1);
    } else {
      byKind->ApplyTwoQubitMatrixFloat(nullptr, 0, 0, kind, 3, 1);
    }
    // The expected effect is drawn after both scrambles, so it also advances rng for the next
    // operation's scramble.
    dense.Apply(MakeTwoQubitCase(kind, rng).effect, 3, 1);
    EXPECT_LT(MaxDistance(byOperation->GetStatevector(), dense.amplitudes()), Kind::kTolerance) << kind;
    EXPECT_LT(MaxDistance(byKind->GetStatevector(), dense.amplitudes()), Kind::kTolerance) << kind;
  }
}

// Nothing changes, on the host or the device: no site, no copy, no allocation.
TYPED_TEST(EngineGates, MatrixOperationsOfTheOtherPrecisionChangeNothing) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;
  std::mt19937_64 rng(5);
  auto engine = Kind::Make(3);
  DenseState dense(3);
  Scramble(*engine, dense, rng, 2);
  const auto before = Kind::Stage(*engine).tensors;
  // The live-allocation count and the memcpy count are snapshotted so that any hidden allocation
  // or transfer by the ignored calls would show up.
  const auto live = host_leaf::LiveNow();
  const size_t calls = host_leaf::CallCount(host_leaf::Call::Memcpy);
  const auto one = GateData<Other>(RandomUnitary<2>(rng));
  const auto two = GateData<Other>(RandomUnitary<4>(rng));
  if constexpr (std::is_same_v<Other, double>) {
    EXPECT_EQ(engine->ApplyOneQubitMatrixDouble(one.data(), 2, 2, 0), 0);
    EXPECT_EQ(engine->ApplyTwoQubitMatrixDouble(two.data(), 4, 4, GateCu, 0, 2), 0);
  } else {
    EXPECT_EQ(engine->ApplyOneQubitMatrixFloat(one.data(), 2, 2, 0), 0);
    EXPECT_EQ(engine->ApplyTwoQubitMatrixFloat(two.data(), 4, 4, GateCu, 0, 2), 0);
  }
  // Every gate code from -1 to 95 is passed to ApplyNoQubitGate, which must return 0 for each of
  // them.
  for (int kind = -1; kind <= 95; ++kind) EXPECT_EQ(engine->ApplyNoQubitGate(static_cast<Gates>(kind)), 0);
  EXPECT_EQ(host_leaf::CallCount(host_leaf::Call::Memcpy), calls);
  EXPECT_EQ(host_leaf::LiveNow(), live);
  const auto after = Kind::Stage(*engine).tensors;
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(after[p].components[0], before[p].components[0]);
    EXPECT_EQ(after[p].components[1], before[p].components[1]);
  }
  // The distant pair (0,2) in the ignored two-qubit call must not have moved any qubit.
  EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
}

TYPED_TEST(EngineGates, RefusedGatesLeaveTheStateBitIdenticalAndTheDeviceRegistryBalanced) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  std::mt19937_64 rng(9);
  auto engine = Kind::Make(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 3);
  const auto one = GateData<T>(RandomUnitary<2>(rng));
  const auto two = GateData<T>(RandomUnitary<4>(rng));
  // The lambdas route to the entry point of the engine's own precision, so each refusal below
  // comes from validation, not from a precision mismatch.
  auto applyOne = [&](const std::complex<T>* data, size_t rows, size_t cols, size_t position) {
    if constexpr (std::is_same_v<T, double>)
      return engine->ApplyOneQubitMatrixDouble(data, rows, cols, position);
    else
      return engine->ApplyOneQubitMatrixFloat(data, rows, cols, position);
  };
  auto applyTwo = [&](const std::complex<T>* data, size_t rows, size_t cols, Gates kind, size_t p, size_t q) {
    if constexpr (std::is_same_v<T, double>)
      return engine->ApplyTwoQubitMatrixDouble(data, rows, cols, kind, p, q);
    else
      return engine->ApplyTwoQubitMatrixFloat(data, rows, cols, kind, p, q);
  };
  struct Refusal {
    std::function<void()> call;
    const char* message;
  };
  // Position 4 is past the end of the 4-qubit chain. Each entry breaks exactly one condition:
  // matrix shape, null data, kind, equal positions or range.
  const Refusal refusals[] = {
      {[&] { applyOne(one.data(), 1, 2, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(one.data(), 2, 1, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(two.data(), 4, 4, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(nullptr, 2, 2, 0); }, "Invalid one-qubit gate matrix received"},
      {[&] { applyOne(one.data(), 2, 2, 4); }, "Invalid qubit position passed to the engine."},
      {[&] { engine->ApplyT(4); }, "Invalid qubit position passed to the engine."},
      // Unsupported kinds are refused before the distant sites move or merge.
      {[&] { applyTwo(two.data(), 4, 4, GateCxAlt, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateH, 3, 0); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateMeasure, 0, 2); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 2, 2, GateCy, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 2, GateCu1, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(nullptr, 4, 4, GateRzz, 0, 3); }, "Invalid two-qubit quantum gate received"},
      {[&] { applyTwo(two.data(), 4, 4, GateCu, 2, 2); }, "Invalid qubit position passed to the engine."},
      {[&] { applyTwo(two.data(), 4, 4, GateCu, 0, 4); }, "Invalid qubit position passed to the engine."},
  };
  // The statevector snapshot is compared exactly at the end, so a refused call must not even round
  // the state.
  const auto before = engine->GetStatevector();
  const auto live = host_leaf::LiveNow();
  for (const Refusal& refusal : refusals) {
    try {
      refusal.call();
      ADD_FAILURE() << "not refused: " << refusal.message;
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), refusal.message);
    }
    // The identity layout after every refusal shows that distant positions such as (0,3) were not
    // moved toward each other before the refusal, and the live count shows nothing was left
    // allocated.
    EXPECT_EQ(engine->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(host_leaf::LiveNow(), live) << refusal.message;
  }
  EXPECT_EQ(engine->GetStatevector(), before);
}

}  // namespace
}  // namespace zentrix::testing
