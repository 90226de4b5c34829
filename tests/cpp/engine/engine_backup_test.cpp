// The state backup that later shots restart from, in both engines.
#include <gtest/gtest.h>

#include <random>

#include "both_engines.hpp"
#include "engine/engine_class.hpp"
#include "foundation/exceptions.hpp"
#include "gate_cases.hpp"

namespace zentrix::testing {
namespace {

template <class E>
class EngineBackup : public ::testing::Test {};
// Each test runs once for every engine kind in BothEngines.
TYPED_TEST_SUITE(EngineBackup, BothEngines);

TYPED_TEST(EngineBackup, RestoreGivesBackTheSavedStateAndOrderEveryTime) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(1);
  auto engine = Kind::Make(5);
  EXPECT_FALSE(engine->HasBackup());
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 4);  // moves qubit 4 to position 1
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 2, 3);
  const auto savedOrder = engine->GetQubitIndexVector();
  // A non-identity order makes restoring the order an actual check.
  ASSERT_NE(savedOrder, (std::vector<size_t>{0, 1, 2, 3, 4}));
  const auto saved = Kind::Stage(*engine);

  engine->CreateBackup();
  EXPECT_TRUE(engine->HasBackup());
  // The usage text must show a Backup entry equal to the total from GetMemoryUsage.
  const std::string text = engine->GetMemoryUsageText();
  EXPECT_NE(text.find(" Backup:" + std::to_string(engine->GetMemoryUsage()) + " "), std::string::npos) << text;

  // Both shots restore from the same backup, which shows a restore keeps the backup for the next
  // shot.
  for (int shot = 0; shot < 2; ++shot) {
    ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 4, 2);
    engine->ApplyX(0);
    engine->RestoreBackup();
    EXPECT_TRUE(engine->HasBackup());
    EXPECT_EQ(engine->GetQubitIndexVector(), savedOrder);
    const auto restored = Kind::Stage(*engine);
    EXPECT_EQ(restored.bonds, saved.bonds);
    // Components 0 and 1 of every site must match the saved tensors exactly.
    for (size_t p = 0; p < 5; ++p) {
      EXPECT_EQ(restored.tensors[p].components[0], saved.tensors[p].components[0]);
      EXPECT_EQ(restored.tensors[p].components[1], saved.tensors[p].components[1]);
    }
  }

  engine->DiscardBackup();
  EXPECT_FALSE(engine->HasBackup());
  // Once discarded, the backup is reported as zero bytes.
  EXPECT_NE(engine->GetMemoryUsageText().find(" Backup:0 "), std::string::npos);
}

// The second backup holds X on qubit 1, which is index 2 with bit q for qubit q; restoring it
// gives amplitude 1 there, whereas the first backup would give index 0.
TYPED_TEST(EngineBackup, SecondBackupReplacesTheFirst) {
  auto engine = Chain<TypeParam>::Make(2);
  engine->CreateBackup();
  engine->ApplyX(1);
  engine->CreateBackup();
  engine->ApplyX(1);
  engine->RestoreBackup();
  EXPECT_EQ(engine->GetStatevector()[2], std::complex<double>(1.0));
}

// The dense reference is only scrambled, so it matches only the state that was backed up.
TYPED_TEST(EngineBackup, ABackupRestoresTheStatevectorOfItsTime) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(22);
  auto engine = Kind::Make(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 3);
  engine->CreateBackup();
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 3, 0);
  engine->ApplyX(1);
  engine->RestoreBackup();
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

// Restoring without a backup is refused and leaves the live state as it was:
// never before the first backup, nor after it is discarded.
TYPED_TEST(EngineBackup, RestoreWithoutABackupIsRefused) {
  using Kind = Chain<TypeParam>;
  auto [engine, dense] = Entangled<TypeParam>(3, 23);
  // The engine is captured through a named reference so the lambda can call it twice.
  const auto refused = [&engine = engine] {
    try {
      engine->RestoreBackup();
      ADD_FAILURE() << "restored without a backup";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), kNoBackupToRestore);
    }
  };
  refused();
  engine->CreateBackup();
  engine->DiscardBackup();
  refused();
  // Neither refused restore changed the live state.
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

}  // namespace
}  // namespace zentrix::testing
