// The state backup that later shots restart from.
#include <gtest/gtest.h>

#include <random>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuEngineBackup : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineBackup, Precisions);

TYPED_TEST(CpuEngineBackup, RestoreGivesBackTheSavedStateAndOrderEveryTime) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  auto engine = MakeEngine<T>(5);
  EXPECT_FALSE(engine->HasBackup());
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 4);  // moves qubit 4 to position 1
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 2, 3);
  const auto savedOrder = engine->GetQubitIndexVector();
  ASSERT_NE(savedOrder, (std::vector<size_t>{0, 1, 2, 3, 4}));
  const auto savedTensors = engine->State().tensors;
  const auto savedBonds = engine->State().bonds;

  engine->CreateBackup();
  EXPECT_TRUE(engine->HasBackup());
  const std::string text = engine->GetMemoryUsageText();
  EXPECT_NE(text.find(" Backup:" + std::to_string(engine->GetMemoryUsage()) + " "), std::string::npos) << text;

  for (int shot = 0; shot < 2; ++shot) {
    ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 4, 2);
    engine->ApplyX(0);
    engine->RestoreBackup();
    EXPECT_TRUE(engine->HasBackup());
    EXPECT_EQ(engine->GetQubitIndexVector(), savedOrder);
    EXPECT_EQ(engine->State().bonds, savedBonds);
    for (size_t p = 0; p < 5; ++p) {
      EXPECT_EQ(engine->State().tensors[p].components[0], savedTensors[p].components[0]);
      EXPECT_EQ(engine->State().tensors[p].components[1], savedTensors[p].components[1]);
    }
  }

  engine->DiscardBackup();
  EXPECT_FALSE(engine->HasBackup());
  EXPECT_NE(engine->GetMemoryUsageText().find(" Backup:0 "), std::string::npos);
}

TYPED_TEST(CpuEngineBackup, SecondBackupReplacesTheFirst) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(2);
  engine->CreateBackup();
  engine->ApplyX(1);
  engine->CreateBackup();
  engine->ApplyX(1);
  engine->RestoreBackup();
  EXPECT_EQ(engine->GetStatevector()[2], std::complex<double>(1.0));
}

TYPED_TEST(CpuEngineBackup, EmptyStateBacksUpAndMissingBackupIsRefused) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(2);
  try {
    engine->RestoreBackup();
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "No backup of the state to restore.");
  }
  EXPECT_EQ(engine->State().tensors.size(), 2u);

  engine->ReleaseTensors();
  engine->CreateBackup();
  EXPECT_TRUE(engine->HasBackup());
  EXPECT_TRUE(engine->BackupState().tensors.empty());
}

}  // namespace
}  // namespace zentrix::testing
