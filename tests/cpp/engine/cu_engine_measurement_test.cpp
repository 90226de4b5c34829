// Measurement, classical bits and the reports of the GPU engine on the host stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cu_engine_test_support.hpp"
#include "cuda/cuda_test_support.hpp"
#include "engine/classical_bits.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CuMeasurement : public ::testing::Test {
 protected:
  // Also built on the real leaf, where a machine without a device skips.
  void SetUp() override {
    if (!cuda_test::DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuMeasurement, Precisions);

RunSettings GuidedSettings() {
  RunSettings settings = CuEngineRunSettings();
  settings.guide_enabled = true;
  return settings;
}

template <class T>
std::unique_ptr<CuCoreEngine<T>> MakeWithClbits(size_t qubits, size_t clbits,
                                                const RunSettings& settings = CuEngineRunSettings()) {
  auto engine = MakeCuEngine<T>(qubits, 64, settings);
  engine->SetNumClbits(clbits);
  return engine;
}

Eigen::Matrix2cd Ry(double angle) {
  Eigen::Matrix2cd m;
  m << std::cos(angle / 2), -std::sin(angle / 2), std::sin(angle / 2), std::cos(angle / 2);
  return m;
}

TYPED_TEST(CuMeasurement, BasisStatesGiveTheirValue) {
  using T = TypeParam;
  for (int shot = 0; shot < 20; ++shot) {
    auto engine = MakeWithClbits<T>(2, 2);
    engine->ApplyX(1);
    engine->Measurequbits({0, 1}, {0, 1});
    EXPECT_EQ(engine->GetClbitsText(), "10");
    // A site measured in its own basis state keeps its value.
    EXPECT_NEAR(std::abs(engine->GetStatevector()[2]), 1.0, kCuStateTolerance<T>);
  }
}

TYPED_TEST(CuMeasurement, TheQubitsOfABellPairAgreeAndSplitEvenly) {
  using T = TypeParam;
  auto engine = MakeWithClbits<T>(2, 2);
  engine->ApplyH(0);
  engine->ApplyCX(0, 1);
  engine->CreateBackup();
  const int shots = 2000;
  int ones = 0;
  for (int shot = 0; shot < shots; ++shot) {
    engine->RestoreBackup();
    engine->Measurequbits({0, 1}, {0, 1});
    const std::string bits = engine->GetClbitsText();
    ASSERT_TRUE(bits == "00" || bits == "11") << bits;
    ones += bits == "11";
  }
  EXPECT_NEAR(ones, shots / 2, 5 * std::sqrt(shots * 0.25));
}

TYPED_TEST(CuMeasurement, GuideStringsDecideOutcomes) {
  using T = TypeParam;
  // The string "01" read from its end: position 0 gets 1, position 1 gets 0 (both
  // against the state), position 2 the more probable outcome.
  struct Case {
    double p0_at_position2;
    const char* expected;
  };
  for (const Case& c : {Case{0.8, "001"}, Case{0.2, "101"}}) {
    auto engine = MakeWithClbits<T>(3, 3, GuidedSettings());
    engine->guideStrings = {"01"};
    ApplyOneQubit(*engine, Ry(2 * std::acos(std::sqrt(c.p0_at_position2))), 2);
    engine->Measurequbits({0, 1, 2}, {0, 1, 2});
    EXPECT_EQ(engine->GetClbitsText(), c.expected) << c.p0_at_position2;
  }
  // A tie gives 1: sqrt(X) makes p0 exactly 0.5 in both precisions.
  Eigen::Matrix2cd sx;
  sx << std::complex<double>(0.5, 0.5), std::complex<double>(0.5, -0.5), std::complex<double>(0.5, -0.5),
      std::complex<double>(0.5, 0.5);
  auto tie = MakeWithClbits<T>(1, 1, GuidedSettings());
  tie->guideStrings = {""};
  ApplyOneQubit(*tie, sx, 0);
  tie->Measurequbits({0}, {0});
  EXPECT_EQ(tie->GetClbitsText(), "1");

  // A guide index at the number of strings: drawn at random (the state is |1>, the guide says 0).
  auto past = MakeWithClbits<T>(1, 1, GuidedSettings());
  past->guideStrings = {"0"};
  past->shotNumber = 6;
  past->shotBase = 5;
  past->ApplyX(0);
  past->Measurequbits({0}, {0});
  EXPECT_EQ(past->GetClbitsText(), "1");
}

TYPED_TEST(CuMeasurement, OutcomesLandInTheListedClassicalBits) {
  using T = TypeParam;
  auto engine = MakeWithClbits<T>(3, 7);
  engine->ApplyX(2);
  engine->Measurequbits({2, 0}, {5, 6});
  EXPECT_EQ(engine->GetClbit(5), 1);
  EXPECT_EQ(engine->GetClbit(6), 0);
  EXPECT_EQ(engine->GetClbitsText(), "0100000");
  EXPECT_EQ(cuda_test::ThrownText([&] { engine->GetClbit(7); }), "Invalid classical bit list.");
  // Bad lists are refused before anything is measured.
  EXPECT_THROW(engine->Measurequbits({1}, {7}), RunTimeError);
  EXPECT_THROW(engine->Measurequbits({3}, {0}), RunTimeError);
  EXPECT_THROW(engine->Measurequbits({1}, {}), RunTimeError);
}

TYPED_TEST(CuMeasurement, RandomOutcomesCollapseTheState) {
  using T = TypeParam;
  std::mt19937_64 rng(41);
  for (int shot = 0; shot < 10; ++shot) {
    auto engine = MakeWithClbits<T>(4, 1);
    DenseState dense(4);
    for (auto [a, b] : {std::pair<size_t, size_t>{0, 3}, {1, 2}, {2, 0}, {3, 1}}) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, a, b);
      dense.Apply(gate, a, b);
    }
    engine->RestoreQubitOrder();
    const size_t qubit = static_cast<size_t>(shot) % 4;
    engine->Measurequbits({qubit}, {0});
    const int outcome = static_cast<int>(engine->GetClbit(0));
    Amplitudes collapsed = dense.amplitudes();
    double norm = 0;
    for (size_t i = 0; i < collapsed.size(); ++i) {
      if (static_cast<int>((i >> qubit) & 1u) != outcome) collapsed[i] = 0;
      norm += std::norm(collapsed[i]);
    }
    for (auto& a : collapsed) a /= std::sqrt(norm);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), collapsed), 1e-4) << qubit;
  }
}

TYPED_TEST(CuMeasurement, ResetLeavesZero) {
  using T = TypeParam;
  auto engine = MakeWithClbits<T>(2, 1);
  engine->ApplyX(0);
  engine->ApplyH(1);
  engine->ResetQubit(0);
  const Amplitudes psi = engine->GetStatevector();
  EXPECT_NEAR(psi[0].real(), std::sqrt(0.5), kCuStateTolerance<T>);
  EXPECT_NEAR(psi[2].real(), std::sqrt(0.5), kCuStateTolerance<T>);
  EXPECT_NEAR(std::abs(psi[1]) + std::abs(psi[3]), 0.0, kCuStateTolerance<T>);
  EXPECT_EQ(engine->GetClbitsText(), "0");
}

TEST(ClassicalBitTexts, EveryValueHasItsCharacter) {
  const std::vector<long> bits = {1, 0, -1, 5};  // index 0 first
  EXPECT_EQ(ClassicalRegisterText(bits), "-X01");
  EXPECT_EQ(ClbitsText(bits), "0001");
}

TYPED_TEST(CuMeasurement, MemoryUsageCountsSlicesBondsAndMaps) {
  using T = TypeParam;
  const size_t perQubit = std::is_same_v<T, double> ? 56 : 36;
  auto engine = MakeCuEngine<T>(5);
  EXPECT_EQ(engine->GetMemoryUsage(), 5 * perQubit);
  const size_t reusable = engine->GetContext().GetReservedBytes();
  engine->CreateBackup();
  EXPECT_EQ(engine->GetMemoryUsageText(), CuMemoryUsageText(5 * perQubit, 5 * perQubit, reusable));

  CuCoreEngine<T> empty(3, 0, 0.0, CuEngineRunSettings());
  EXPECT_EQ(empty.GetMemoryUsage(), 0u);
  EXPECT_EQ(empty.GetMemoryUsageText(), "Core:0 Backup:0 Reusable:4 Total:0.4 MB");
}

TEST(CuMemoryUsageText, TheDigitsAfterThePointAreLeftoverBytes) {
  EXPECT_EQ(CuMemoryUsageText(1048572, 0, 4), "Core:1048572 Backup:0 Reusable:4 Total:1.0 MB");
  EXPECT_EQ(CuMemoryUsageText(1048571, 0, 4), "Core:1048571 Backup:0 Reusable:4 Total:0.1048575 MB");
  EXPECT_EQ(CuMemoryUsageText(1048576, 1000, 4), "Core:1048576 Backup:1000 Reusable:4 Total:1.1004 MB");
}

TYPED_TEST(CuMeasurement, QubitMapsText) {
  using T = TypeParam;
  auto engine = MakeCuEngine<T>(3);
  EXPECT_EQ(engine->QubitMapsText("T"),
            "T\nQubit Index: \n[0,  1,  2,  ]Qubit Sequence: \n[0,   1,   2,   ]Qubit Remap Vector: \n[]");
  auto six = MakeCuEngine<T>(6);
  six->QubitRemapVector = {static_cast<size_t>(-1)};
  EXPECT_EQ(six->QubitMapsText(""),
            "\nQubit Index: \n[0,  1,  2,  3,  4,  5,  ]Qubit Sequence: \n[0,   1,   2,   3,    4,   5,   ]"
            "Qubit Remap Vector: \n[-1,   ]");
}

}  // namespace
}  // namespace zentrix::testing
