// The classical-bit texts and the reports of the GPU engine on the host stand-in (its
// measurements are in engine_measurement_test.cpp, with the CPU engine's).
#include <gtest/gtest.h>

#include "cu_engine_test_support.hpp"
#include "cuda/cuda_test_support.hpp"
#include "engine/classical_bits.hpp"

namespace zentrix::testing {
namespace {

// Typed over float and double, so every report below is checked at both precisions.
template <class T>
class CuEngineReports : public ::testing::Test {
 protected:
  // Also built on the real leaf, where a machine without a device skips.
  void SetUp() override {
    // Skipping in SetUp stops each test of this fixture before any engine is made.
    if (!cuda_test::DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuEngineReports, Precisions);

TEST(ClassicalBitTexts, EveryValueHasItsCharacter) {
  const std::vector<long> bits = {1, 0, -1, 5};  // index 0 first
  // The text puts the highest index first and gives each value its own character: index 3 holds 5
  // and gives '-', index 2 holds -1 and gives 'X', then index 1 gives '0' and index 0 gives '1'.
  EXPECT_EQ(ClassicalRegisterText(bits), "-X01");
  // Only the value 1 gives '1' here; 0, -1 and 5 all give '0'.
  EXPECT_EQ(ClbitsText(bits), "0001");
}

TYPED_TEST(CuEngineReports, MemoryUsageCountsSlicesBondsAndMaps) {
  using T = TypeParam;
  const size_t perQubit = std::is_same_v<T, double> ? 56 : 36;
  auto engine = MakeCuEngine<T>(5);
  // An initialized engine reports a fixed number of bytes per qubit, so five qubits give 5 * 56 =
  // 280 bytes for double and 5 * 36 = 180 for float.
  EXPECT_EQ(engine->GetMemoryUsage(), 5 * perQubit);
  const size_t reusable = engine->GetContext().GetReservedBytes();
  engine->CreateBackup();
  EXPECT_EQ(engine->GetMemoryUsageText(), CuMemoryUsageText(5 * perQubit, 5 * perQubit, reusable));

  CuCoreEngine<T> empty(3, 0, 0.0, CuEngineRunSettings());
  EXPECT_EQ(empty.GetMemoryUsage(), 0u);
  // By the rule tested below, 0 + 0 + 4 bytes is 0 whole MB with 4 bytes left over, printed as
  // "0.4".
  EXPECT_EQ(empty.GetMemoryUsageText(), "Core:0 Backup:0 Reusable:4 Total:0.4 MB");
}

TEST(CuMemoryUsageText, TheDigitsAfterThePointAreLeftoverBytes) {
  // 1048572 + 4 is exactly 1048576 bytes: one whole MB with nothing left, printed "1.0". One byte
  // less leaves 0 MB and 1048575 bytes over.
  EXPECT_EQ(CuMemoryUsageText(1048572, 0, 4), "Core:1048572 Backup:0 Reusable:4 Total:1.0 MB");
  EXPECT_EQ(CuMemoryUsageText(1048571, 0, 4), "Core:1048571 Backup:0 Reusable:4 Total:0.1048575 MB");
  // 1048576 + 1000 + 4 leaves 1004 bytes over the one MB, printed as "1.1004".
  EXPECT_EQ(CuMemoryUsageText(1048576, 1000, 4), "Core:1048576 Backup:1000 Reusable:4 Total:1.1004 MB");
}

TYPED_TEST(CuEngineReports, QubitMapsText) {
  using T = TypeParam;
  auto engine = MakeCuEngine<T>(3);
  EXPECT_EQ(engine->QubitMapsText("T"),
            "T\nQubit Index: \n[0,  1,  2,  ]Qubit Sequence: \n[0,   1,   2,   ]Qubit Remap Vector: \n[]");
  auto six = MakeCuEngine<T>(6);
  // Stored as the largest size_t, this remap entry is printed as -1.
  six->QubitRemapVector = {static_cast<size_t>(-1)};
  EXPECT_EQ(six->QubitMapsText(""),
            "\nQubit Index: \n[0,  1,  2,  3,  4,  5,  ]Qubit Sequence: \n[0,   1,   2,   3,    4,   5,   ]"
            "Qubit Remap Vector: \n[-1,   ]");
}

}  // namespace
}  // namespace zentrix::testing
