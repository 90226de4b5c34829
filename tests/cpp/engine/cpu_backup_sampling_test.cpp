// Terminal measurements drawn from the backup: the drawn outcomes follow the
// state's distribution (dense reference), match what restoring and measuring
// gives on a truncated chain, land in the listed classical bits, leave the
// engine as it was, and batches the walk cannot serve exactly are declined.
// Measuring every qubit, at once, one by one or as a shot drawn into the state,
// leaves the backup projected onto the outcome, its phase kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine_test_support.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;

template <class T>
class CpuBackupSampling : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuBackupSampling, Precisions);

// A scrambled state brought back to standard order (qubit q at position q) and backed up.
template <class T>
std::pair<std::unique_ptr<CpuCoreEngine<T>>, DenseState> BackedUpState(size_t n, unsigned seed,
                                                                         size_t maxBondDimension = 64) {
  auto [engine, dense] = ScrambledState<T>(n, seed, 14, maxBondDimension);
  engine->RestoreQubitOrder();
  engine->CreateBackup();
  return {std::move(engine), std::move(dense)};
}

std::map<std::string, size_t> Draw(BackupSampler& sampler, const Qubits& qubits, const Qubits& clbits,
                                   uint64_t shots) {
  std::map<std::string, size_t> counts;
  sampler.SampleFromBackup(qubits, clbits, shots, [&](const std::string& bits) { ++counts[bits]; });
  return counts;
}

// Pearson's statistic of two samples over the union of their outcomes.
double TwoSampleChiSquare(const std::map<std::string, size_t>& a, size_t na, const std::map<std::string, size_t>& b,
                          size_t nb, size_t& bins) {
  std::map<std::string, std::pair<double, double>> joint;
  for (const auto& [bits, count] : a) joint[bits].first = static_cast<double>(count);
  for (const auto& [bits, count] : b) joint[bits].second = static_cast<double>(count);
  const double ka = std::sqrt(static_cast<double>(nb) / static_cast<double>(na));
  const double kb = 1.0 / ka;
  double statistic = 0;
  for (const auto& [bits, pair] : joint) {
    const double diff = ka * pair.first - kb * pair.second;
    statistic += diff * diff / (pair.first + pair.second);
  }
  bins = joint.size();
  return statistic;
}

TYPED_TEST(CpuBackupSampling, SomeQubitsAreDrawnInTheBackupsOwnOrder) {
  using T = TypeParam;
  constexpr size_t n = 5;
  auto [engine, dense] = ScrambledState<T>(n, 12, 14);
  engine->SetNumClbits(n);
  engine->CreateBackup();
  const Qubits scrambled = engine->BackupState().QubitIndexVector;
  ASSERT_FALSE(std::is_sorted(scrambled.begin(), scrambled.end()));
  const auto current = engine->State().QubitIndexVector;
  // Every qubit, two of them, the one at the far end: drawn in the chain's order, the
  // positions before the listed ones drawn and dropped; backup and state untouched.
  for (const Qubits& qubits : {Qubits{0, 1, 2, 3, 4}, Qubits{1, 0}, Qubits{scrambled.back()}}) {
    SCOPED_TRACE(qubits.size());
    Qubits clbits(qubits.size());
    for (size_t i = 0; i < clbits.size(); ++i) clbits[i] = i;
    ASSERT_TRUE(engine->CanSampleFromBackup(qubits, clbits));
    constexpr uint64_t kShots = 20000;
    const auto counts = Draw(*engine, qubits, clbits, kShots);
    EXPECT_EQ(engine->BackupState().QubitIndexVector, scrambled);
    EXPECT_EQ(engine->State().QubitIndexVector, current);
    const std::vector<double> p = MarginalProbabilities(dense.amplitudes(), qubits);
    for (size_t x = 0; x < p.size(); ++x) {
      std::string bits(n, '0');
      for (size_t i = 0; i < qubits.size(); ++i) bits[n - 1 - i] = (x >> i) & 1 ? '1' : '0';
      const double expected = p[x] * kShots;
      const auto found = counts.find(bits);
      const double observed = found == counts.end() ? 0.0 : static_cast<double>(found->second);
      EXPECT_LT(std::abs(observed - expected), 5 * std::sqrt(expected + 1) + 2e-3 * kShots) << bits;
    }
  }
}

TYPED_TEST(CpuBackupSampling, DrawnShotsFollowTheStateIntoTheListedClassicalBits) {
  using T = TypeParam;
  constexpr size_t n = 5;
  constexpr uint64_t kShots = 40000;
  auto [engine, dense] = BackedUpState<T>(n, 11);
  engine->SetNumClbits(7);
  // Listed out of order; clbit c of the text is character 6 - c.
  const Qubits qubits{3, 0, 4, 1, 2};
  const Qubits clbits{6, 1, 2, 4, 3};
  ASSERT_TRUE(engine->CanSampleFromBackup(qubits, clbits));
  const auto counts = Draw(*engine, qubits, clbits, kShots);

  const std::vector<double> probabilities = MarginalProbabilities(dense.amplitudes(), {0, 1, 2, 3, 4});
  size_t total = 0;
  for (const auto& [bits, count] : counts) {
    ASSERT_EQ(bits.size(), 7u);
    EXPECT_EQ(bits[6], '0');  // clbit 0 is not measured
    EXPECT_EQ(bits[1], '0');  // nor clbit 5
    size_t outcome = 0;
    for (size_t i = 0; i < qubits.size(); ++i) {
      if (bits[6 - clbits[i]] == '1') outcome |= size_t{1} << qubits[i];
    }
    const double expected = probabilities[outcome] * kShots;
    // Five standard deviations, and a little for the float state.
    EXPECT_NEAR(static_cast<double>(count), expected, 5 * std::sqrt(expected + 1) + 2e-3 * kShots) << bits;
    total += count;
  }
  EXPECT_EQ(total, kShots);
}

TYPED_TEST(CpuBackupSampling, TruncatedChainDrawsAsRestoringAndMeasuringDoes) {
  using T = TypeParam;
  constexpr size_t n = 6;
  constexpr uint64_t kShots = 20000;
  // A cap of 2 leaves a chain whose sites are no longer exactly canonical.
  auto [engine, dense] = BackedUpState<T>(n, 5, 2);
  engine->SetNumClbits(n);
  const Qubits qubits{0, 1, 2, 3, 4};
  const Qubits clbits{0, 1, 2, 3, 4};
  const auto drawn = Draw(*engine, qubits, clbits, kShots);

  std::map<std::string, size_t> measured;
  for (uint64_t shot = 0; shot < kShots; ++shot) {
    engine->InitializeState(2, false, false, 0.0);
    engine->RestoreBackup();
    engine->Measurequbits(qubits, clbits);
    ++measured[engine->GetClbitsText()];
  }
  size_t bins = 0;
  const double statistic = TwoSampleChiSquare(drawn, kShots, measured, kShots, bins);
  // About bins - 1 degrees of freedom; far below the 1e-6 tail.
  EXPECT_LT(statistic, static_cast<double>(bins) + 12 * std::sqrt(2.0 * static_cast<double>(bins))) << bins;
}

TYPED_TEST(CpuBackupSampling, EngineIsLeftAsItWas) {
  using T = TypeParam;
  auto [engine, dense] = BackedUpState<T>(4, 3);
  engine->SetNumClbits(4);
  engine->Measurequbits({0, 1, 2, 3}, {0, 1, 2, 3});
  const std::string bitsBefore = engine->GetClbitsText();
  const auto stateBefore = engine->GetStatevector();
  const auto backupBefore = engine->BackupState().tensors.size();
  Draw(*engine, {0, 1, 2, 3}, {0, 1, 2, 3}, 500);
  EXPECT_EQ(engine->GetClbitsText(), bitsBefore);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), stateBefore), 1e-12);
  EXPECT_EQ(engine->BackupState().tensors.size(), backupBefore);
  // Restoring after drawing still gives the state before the measurements.
  engine->RestoreBackup();
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T> * 10);
}

// The state a measurement of every qubit leaves when it gives outcome x (bit q is qubit q):
// the basis state x times the phase of psi's amplitude there.
Amplitudes Projected(const Amplitudes& psi, size_t x) {
  Amplitudes projected(psi.size());
  projected[x] = psi[x] / std::abs(psi[x]);
  return projected;
}

// Outcome index (bit q is qubit q) of the classical bits text, qubits[i] having gone to clbits[i].
size_t OutcomeOf(const std::string& bits, const Qubits& qubits, const Qubits& clbits) {
  size_t outcome = 0;
  for (size_t i = 0; i < qubits.size(); ++i) {
    if (bits[bits.size() - 1 - clbits[i]] == '1') outcome |= size_t{1} << qubits[i];
  }
  return outcome;
}

// Measures every position one by one in chain order, each sweep ending at the next position:
// the re-splitting measurement. Returns the outcome index (bit q is qubit q).
template <class T>
size_t MeasureOneByOne(CpuCoreEngine<T>& engine) {
  const size_t n = engine.GetNumQubits();
  const Qubits qubitAt = engine.State().QubitIndexVector;
  size_t outcome = 0;
  for (size_t p = 0; p < n; ++p) {
    if (engine.MeasureQubit(p, p + 1 < n ? p + 1 : n - 1) == 1) outcome |= size_t{1} << qubitAt[p];
  }
  return outcome;
}

TYPED_TEST(CpuBackupSampling, EveryWayOfMeasuringEveryQubitLeavesTheProjectedBackup) {
  using T = TypeParam;
  constexpr size_t n = 5;
  const Qubits qubits{3, 0, 4, 1, 2};
  const Qubits clbits{6, 1, 2, 4, 3};
  // Each way gives the outcome index of the shot it measures.
  using Way = size_t (*)(CpuCoreEngine<T>&, const Qubits&, const Qubits&);
  const std::pair<const char*, Way> ways[] = {
      {"drawn from the backup",
       [](CpuCoreEngine<T>& engine, const Qubits& q, const Qubits& c) {
         const std::string bits = engine.MeasureFromBackup(q, c);
         EXPECT_EQ(bits, engine.GetClbitsText());
         EXPECT_EQ(bits[6], '0');  // clbit 0 is not measured
         EXPECT_EQ(bits[1], '0');  // nor clbit 5
         return OutcomeOf(bits, q, c);
       }},
      {"drawn into an engine whose tensors were released",
       [](CpuCoreEngine<T>& engine, const Qubits& q, const Qubits& c) {
         engine.ReleaseTensors();
         return OutcomeOf(engine.MeasureFromBackup(q, c), q, c);
       }},
      {"measured at once",
       [](CpuCoreEngine<T>& engine, const Qubits& q, const Qubits& c) {
         engine.InitializeState(64, false, false, 0.0);
         engine.RestoreBackup();
         engine.Measurequbits(q, c);
         return OutcomeOf(engine.GetClbitsText(), q, c);
       }},
      {"measured one by one",
       [](CpuCoreEngine<T>& engine, const Qubits&, const Qubits&) {
         engine.RestoreBackup();
         return MeasureOneByOne(engine);
       }},
  };
  const double exact = std::is_same_v<T, double> ? 1e-12 : 1e-5;
  // The backup in the chain order the gates left, and in the standard order.
  for (const bool ordered : {false, true}) {
    auto [engine, dense] = ScrambledState<T>(n, 21, 14);
    if (ordered) engine->RestoreQubitOrder();
    engine->SetNumClbits(7);
    engine->CreateBackup();
    const Qubits backupOrder = engine->BackupState().QubitIndexVector;
    ASSERT_EQ(std::is_sorted(backupOrder.begin(), backupOrder.end()), ordered);
    // The backup's own amplitudes, to hold the phases to the engine's rounding.
    engine->RestoreBackup();
    const Amplitudes backup = engine->GetStatevector();
    ASSERT_LT(MaxDistance(backup, dense.amplitudes()), kStateTolerance<T>);
    ASSERT_TRUE(engine->CanMeasureFromBackup(qubits, clbits));
    for (int shot = 0; shot < 8; ++shot) {
      for (const auto& [name, way] : ways) {
        const size_t x = way(*engine, qubits, clbits);
        EXPECT_EQ(engine->GetMemoryUsage(), engine->State().CountMemoryBytes()) << name;
        EXPECT_LT(MaxDistance(engine->GetStatevector(), Projected(backup, x)), exact) << name << " " << x;
        EXPECT_LT(MaxDistance(engine->GetStatevector(), Projected(dense.amplitudes(), x)), kStateTolerance<T>)
            << name;
      }
    }
    EXPECT_EQ(engine->BackupState().QubitIndexVector, backupOrder);
    engine->RestoreBackup();
    EXPECT_LT(MaxDistance(engine->GetStatevector(), backup), 1e-12);
  }
}

TYPED_TEST(CpuBackupSampling, EveryQubitMeasuredAtOnceDrawsAsOneByOne) {
  using T = TypeParam;
  constexpr size_t n = 6;
  constexpr uint64_t kShots = 20000;
  // A cap of 2 leaves a chain whose sites are no longer exactly canonical.
  auto [engine, dense] = BackedUpState<T>(n, 5, 2);
  engine->SetNumClbits(n);
  const Qubits all{0, 1, 2, 3, 4, 5};
  std::map<std::string, size_t> atOnce;
  std::map<std::string, size_t> oneByOne;
  for (uint64_t shot = 0; shot < kShots; ++shot) {
    engine->RestoreBackup();
    engine->Measurequbits(all, all);
    ++atOnce[engine->GetClbitsText()];
    engine->RestoreBackup();
    ++oneByOne[BasisText(MeasureOneByOne(*engine), n)];
  }
  size_t bins = 0;
  const double statistic = TwoSampleChiSquare(atOnce, kShots, oneByOne, kShots, bins);
  // About bins - 1 degrees of freedom; far below the 1e-6 tail.
  EXPECT_LT(statistic, static_cast<double>(bins) + 12 * std::sqrt(2.0 * static_cast<double>(bins))) << bins;
}

TYPED_TEST(CpuBackupSampling, ShotsDrawnIntoTheStateFollowTheState) {
  using T = TypeParam;
  constexpr size_t n = 4;
  constexpr int kShots = 8000;
  auto [engine, dense] = BackedUpState<T>(n, 8);
  engine->SetNumClbits(n);
  const Qubits qubits{0, 1, 2, 3};
  std::map<size_t, int> counts;
  for (int shot = 0; shot < kShots; ++shot) ++counts[OutcomeOf(engine->MeasureFromBackup(qubits, qubits), qubits, qubits)];
  const std::vector<double> p = MarginalProbabilities(dense.amplitudes(), qubits);
  for (size_t x = 0; x < p.size(); ++x) {
    const double expected = p[x] * kShots;
    EXPECT_LT(std::abs(counts[x] - expected), 5 * std::sqrt(expected + 1) + 2e-3 * kShots) << x;
  }
}

TYPED_TEST(CpuBackupSampling, OnlyBatchesOfEveryQubitAreDrawnIntoTheState) {
  using T = TypeParam;
  auto [engine, dense] = BackedUpState<T>(4, 3);
  engine->SetNumClbits(4);
  EXPECT_TRUE(engine->CanMeasureFromBackup({2, 0, 3, 1}, {0, 1, 2, 3}));
  EXPECT_FALSE(engine->CanMeasureFromBackup({0, 1, 2}, {0, 1, 2}));  // drawable, but qubit 3 stays
  EXPECT_FALSE(engine->CanMeasureFromBackup({0, 1, 2, 2}, {0, 1, 2, 3}));
  const auto bitsBefore = engine->GetClbitsText();
  const auto stateBefore = engine->GetStatevector();
  EXPECT_THROW(engine->MeasureFromBackup({0, 1, 2}, {0, 1, 2}), RunTimeError);
  EXPECT_EQ(engine->GetClbitsText(), bitsBefore);
  EXPECT_LT(MaxDistance(engine->GetStatevector(), stateBefore), 1e-12);
  engine->DiscardBackup();
  EXPECT_FALSE(engine->CanMeasureFromBackup({0, 1, 2, 3}, {0, 1, 2, 3}));
}

TYPED_TEST(CpuBackupSampling, DeclinesWhatTheWalkCannotServeExactly) {
  using T = TypeParam;
  auto engine = MakeEngine<T>(4);
  engine->SetNumClbits(4);
  EXPECT_FALSE(engine->CanSampleFromBackup({0, 1}, {0, 1}));  // no backup
  engine->CreateBackup();
  EXPECT_TRUE(engine->CanSampleFromBackup({1, 0}, {0, 1}));
  EXPECT_TRUE(engine->CanSampleFromBackup({1, 2}, {0, 1}));      // position 0 drawn and dropped
  EXPECT_FALSE(engine->CanSampleFromBackup({0, 0}, {0, 1}));     // a qubit twice
  EXPECT_FALSE(engine->CanSampleFromBackup({0, 1}, {0, 4}));     // no such clbit
  EXPECT_FALSE(engine->CanSampleFromBackup({0, 1}, {0}));        // lists of unequal length
  EXPECT_FALSE(engine->CanSampleFromBackup({}, {}));

  // Guided shots follow their guide strings one by one.
  RunSettings guided = EngineRunSettings();
  guided.guide_enabled = true;
  auto guidedEngine = MakeEngine<T>(2, 64, guided);
  guidedEngine->SetNumClbits(2);
  guidedEngine->CreateBackup();
  EXPECT_FALSE(guidedEngine->CanSampleFromBackup({0, 1}, {0, 1}));
}

}  // namespace
}  // namespace zentrix::testing

namespace zentrix::testing {
namespace {

// Amplitudes that are not finite, or all zero, have no distribution to draw from:
// both the walk and the measurement itself refuse them instead of drawing outcome 1.
TYPED_TEST(CpuBackupSampling, StatesWithoutUsableWeightsAreRefused) {
  using T = TypeParam;
  const double nan = std::nan("");
  Eigen::Matrix2cd notFinite;
  notFinite << nan, 0, 0, nan;
  const std::pair<Eigen::Matrix2cd, const char*> cases[] = {
      {notFinite, "Invalid quantum state: probabilities are not finite."},
      {Eigen::Matrix2cd::Zero(), "Invalid quantum state: probabilities sum to zero."}};
  for (const auto& [gate, text] : cases) {
    auto engine = MakeEngine<T>(2);
    engine->SetNumClbits(2);
    ApplyOneQubit(*engine, gate, 1);
    engine->CreateBackup();
    try {
      Draw(*engine, {0, 1}, {0, 1}, 10);
      ADD_FAILURE() << "drawn from " << text;
    } catch (const InvalidStateError& error) {
      EXPECT_STREQ(error.what(), text);
    }
    try {
      engine->Measurequbits({0, 1}, {0, 1});
      ADD_FAILURE() << "measured " << text;
    } catch (const InvalidStateError& error) {
      EXPECT_STREQ(error.what(), text);
    }
  }
}

}  // namespace
}  // namespace zentrix::testing
