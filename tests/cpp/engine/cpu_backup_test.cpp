// The CPU engine's backup of an empty state, and its refusal to restore none (the
// backup cases both engines share are in engine_backup_test.cpp).
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuEngineBackup : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuEngineBackup, Precisions);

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
