// The GPU engine's state, its copies and its backups on the host stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <thread>

#include "cu_engine_test_support.hpp"
#include "cuda/cuda_test_support.hpp"
#include "device_tally.hpp"
#include "foundation/exceptions.hpp"
#include "gate_cases.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using host_leaf::Call;

// Typed over float and double; each test builds its engines with MakeCuEngine or directly from run
// settings.
template <class T>
class CuEngineState : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuEngineState, Precisions);

// Every slice element and bond value of an engine, read whole to the host.
template <class T>
std::vector<std::vector<std::complex<T>>> HostState(const CuCoreEngine<T>& engine) {
  // Slices are copied whole from the device. Bonds are read value by value through GetValue and
  // kept as complex numbers with a zero imaginary part. This lets two engines be compared exactly
  // with ==.
  std::vector<std::vector<std::complex<T>>> state;
  for (const auto& site : engine.GetSites()) {
    for (const auto& slice : site->Slices) {
      std::vector<std::complex<T>> values(slice->GetRows() * slice->GetCols());
      EXPECT_TRUE(
          leaf::Memcpy(values.data(), slice->GetData(), values.size() * sizeof(values[0]), CopyKind::DeviceToHost)
              .Ok());
      state.push_back(values);
    }
  }
  for (const auto& bond : engine.GetBonds()) {
    std::vector<std::complex<T>> values;
    for (size_t i = 0; i < bond->GetSize(); ++i) values.emplace_back(bond->GetValue(i));
    state.push_back(values);
  }
  return state;
}

template <class T>
std::complex<T> Element(const CuComplexMatrix<T>& matrix, size_t row = 0, size_t col = 0) {
  // GetElement gives a pair with x and y fields, taken here as the real and imaginary parts.
  const auto value = matrix.GetElement(row, col);
  return {value.x, value.y};
}

TYPED_TEST(CuEngineState, ANewEngineAndItsStartStates) {
  using T = TypeParam;
  // With zero qubits, InitializeState builds no sites, bonds or index, and the engine has no
  // backup.
  CuCoreEngine<T> empty(0, 2, 0.0, CuEngineRunSettings());
  EXPECT_EQ(empty.GetEngineName(), "CuCoreEngine");
  EXPECT_FALSE(empty.HasBackup());
  empty.InitializeState(64, false, true, 0.7);
  EXPECT_TRUE(empty.GetSites().empty());
  EXPECT_TRUE(empty.GetBonds().empty());
  EXPECT_TRUE(empty.GetQubitIndexVector().empty());

  RunSettings settings = CuEngineRunSettings();
  settings.omp_threads = 6;
  settings.hardware_threads = 9;
  CuCoreEngine<T> engine(3, 5, 0.0, settings);
  // The settings reach the static counters of CuQubitTensor: omp_threads sets ThreadCountA and
  // hardware_threads sets ThreadCountB. Both are shared by every site tensor of this precision.
  EXPECT_EQ(CuQubitTensor<T>::ThreadCountA.load(), 6u);
  EXPECT_EQ(CuQubitTensor<T>::ThreadCountB.load(), 9u);
  EXPECT_TRUE(engine.GetSites().empty());  // no state before the first InitializeState
  // 1e-16 lies below the 1e-15 bound and must give amplitude 1. 0.9 must give e^{0.9i} on the
  // all-zero amplitude.
  for (const double phase : {0.0, 1e-16, 0.9}) {
    engine.InitializeState(32, false, true, phase);
    ASSERT_EQ(engine.GetSites().size(), 3u);
    const auto amplitudes = engine.GetStatevector();
    // Phases of magnitude up to 1e-15 count as none.
    const std::complex<double> expected = phase < 1e-15 ? 1.0 : std::exp(std::complex<double>(0, phase));
    EXPECT_LT(std::abs(amplitudes[0] - expected), kCuStateTolerance<T>) << phase;
    // Site 1 starts in the zero state: its slice 0 holds the single value 1.
    EXPECT_LT(std::abs(Element(*engine.GetSites()[1]->Slices[0]) - std::complex<T>(1)), kCuStateTolerance<T>);
    for (const auto& bond : engine.GetBonds()) EXPECT_EQ(bond->GetValue(0), T(1));
    for (const auto& site : engine.GetSites()) EXPECT_EQ(site->MaxBondDimension, 32u);
  }
  EXPECT_EQ(engine.GetMaxBondDimension(), 32u);
  engine.SetNumClbits(3);
  EXPECT_EQ(engine.GetNumClbits(), 3u);
  // ResetToZeroState sets each site's cap to 16, while the engine's own cap stays at 32.
  engine.ResetToZeroState(16);
  EXPECT_EQ(engine.GetSites()[2]->MaxBondDimension, 16u);
  EXPECT_EQ(engine.GetMaxBondDimension(), 32u);
  // Releasing drops the sites but keeps the qubit index; without sites, the statevector read
  // throws.
  engine.ReleaseTensors();
  EXPECT_TRUE(engine.GetSites().empty());
  EXPECT_EQ(engine.GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_THROW(engine.GetStatevector(), RunTimeError);
}

// The limit holds before the first run, too; the listed contractions.
TYPED_TEST(CuEngineState, StatevectorLimitOfAFreshEngineAndListedContractions) {
  using T = TypeParam;
  auto engine = MakeCuEngine<T>(4);
  // Seventeen qubits is one more than the limit, and this engine is refused even before any
  // InitializeState.
  CuCoreEngine<T> large(17, 0, 0.0, CuEngineRunSettings());
  try {
    large.GetStatevector();
    ADD_FAILURE() << "not refused";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "State Vector is supported only for 16 qubits or less.");
  }
  // A listed contraction refuses what it cannot read.
  for (const auto& list : {std::vector<size_t>{}, std::vector<size_t>{0, 0}, std::vector<size_t>{4}}) {
    EXPECT_THROW(engine->ContractListedSites(list), RunTimeError);
  }
  const auto middle = engine->ContractSiteRange(1, 2);
  // Sites 1 and 2 contract into one tensor of 2 * 2 = 4 slices.
  EXPECT_EQ(middle.SliceCount(), 4u);
}

TYPED_TEST(CuEngineState, ACopyKeepsTheCapAndMovesSitesWithoutTruncation) {
  using T = TypeParam;
  constexpr size_t n = 14;
  std::mt19937_64 rng(14);
  // A cap of 128 lets bonds grow past 64, as checked below. A copy capped at 64 would therefore
  // lose weight that the 1e-3 bound would catch.
  auto source = MakeCuEngine<T>(n, 128);
  DenseState dense(n);
  Scramble(*source, dense, rng, 7);
  size_t widest = 0;
  for (const auto& bond : source->GetBonds()) widest = std::max(widest, bond->GetSize());
  ASSERT_GT(widest, 64u);
  const auto before = HostState(*source);
  {
    CuCoreEngine<T> copy(*source);
    EXPECT_EQ(copy.GetMaxBondDimension(), 128u);
    EXPECT_FALSE(copy.HasBackup());
    // The copy gets a context of its own rather than sharing the source's.
    EXPECT_NE(&copy.GetContext(), &source->GetContext());
    // Moving site 0 to the last position puts qubit 0 at the end of the index vector.
    copy.MoveSite(0, n - 1);
    EXPECT_EQ(copy.GetQubitIndexVector().back(), 0u);
    // Decompositions drop singular values whose square is below 1e-8, so a state
    // this wide agrees to about 1e-4; a cap of 64 on a bond of over 64 values
    // would be off by orders of magnitude more.
    EXPECT_LT(MaxDistance(copy.GetStatevector(), dense.amplitudes()), 1e-3);
  }
  // Working on the copy left every slice and bond of the source unchanged, bit for bit.
  EXPECT_EQ(HostState(*source), before);
}

TYPED_TEST(CuEngineState, BackupsHoldTheStateAndTheMaps) {
  using T = TypeParam;
  std::mt19937_64 rng(21);
  auto engine = MakeCuEngine<T>(5, 48);
  DenseState dense(5);
  Scramble(*engine, dense, rng, 3);
  const Eigen::Matrix4cd moving = RandomUnitary<4>(rng);
  // Qubits 4 and 0 are not neighbours, so the maps no longer read 0 to 4 in order. This lets the
  // map checks below tell whether a restore happened.
  ApplyTwoQubit(*engine, moving, GateCu, 4, 0);  // moves a site
  dense.Apply(moving, 4, 0);
  const auto index = engine->GetQubitIndexVector();
  const auto sequence = engine->GetQubitSequenceVector();
  EXPECT_FALSE(engine->HasBackup());
  EXPECT_THROW(engine->RestoreBackup(), RunTimeError);  // nothing to restore without a backup
  // The refused restore left the maps as they were.
  EXPECT_EQ(engine->GetQubitIndexVector(), index);

  engine->CreateBackup();
  EXPECT_TRUE(engine->HasBackup());
  const auto live = host_leaf::LiveNow();
  engine->CreateBackup();  // replaces the first one, whose storage goes
  // The count of live device blocks is unchanged, so the first backup's storage was freed as the
  // second one was made.
  EXPECT_EQ(host_leaf::LiveNow(), live);
  engine->InitializeState(48, false, true, 0.0);  // keeps the state while a backup exists
  EXPECT_EQ(engine->GetQubitIndexVector(), index);

  engine->ResetToZeroState(7);  // caps of the live sites change; the backup keeps its own
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 3);
  engine->RestoreBackup();
  // The restore brings back both maps and the cap of 48, undoing ResetToZeroState(7).
  EXPECT_EQ(engine->GetQubitIndexVector(), index);
  EXPECT_EQ(engine->GetQubitSequenceVector(), sequence);
  for (const auto& site : engine->GetSites()) EXPECT_EQ(site->MaxBondDimension, 48u);
  const auto restored = engine->GetStatevector();
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 1, 4);
  engine->RestoreBackup();
  // A second restore gives the same statevector, so restoring keeps the backup for later use.
  EXPECT_EQ(engine->GetStatevector(), restored);
  EXPECT_LT(MaxDistance(restored, dense.amplitudes()), kCuStateTolerance<T>);
  engine->DiscardBackup();
  EXPECT_FALSE(engine->HasBackup());
  // Discarding the backup also empties its sites.
  EXPECT_TRUE(engine->GetBackupSites().empty());
}

TYPED_TEST(CuEngineState, AFailedBackupHoldsNothing) {
  using T = TypeParam;
  std::mt19937_64 rng(23);
  auto engine = MakeCuEngine<T>(4);
  DenseState dense(4);
  Scramble(*engine, dense, rng, 2);
  const auto live = host_leaf::LiveNow();
  for (const Call call : {Call::Malloc, Call::Memcpy}) {
    // The first, third and ninth call of each kind fail: Malloc with an allocation error, Memcpy
    // with an invalid value.
    for (size_t nth : {1, 3, 9}) {
      host_leaf::FailCall(call, nth,
                          call == Call::Malloc ? host_leaf::kErrorMemoryAllocation : host_leaf::kErrorInvalidValue);
      ::testing::internal::CaptureStderr();
      // CreateBackup does not throw here; whatever it writes to stderr is captured and dropped.
      engine->CreateBackup();
      ::testing::internal::GetCapturedStderr();
      host_leaf::ClearInjections();
      // A failed backup leaves no partial backup behind and no device block allocated.
      EXPECT_FALSE(engine->HasBackup()) << nth;
      EXPECT_TRUE(engine->GetBackupSites().empty());
      EXPECT_TRUE(engine->GetBackupBonds().empty());
      EXPECT_EQ(host_leaf::LiveNow(), live) << nth;
    }
  }
  // A restore that fails raises and leaves the live state as it was.
  engine->CreateBackup();
  ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 0, 3);
  const auto before = engine->GetStatevector();
  // The second allocation made by the restore fails.
  host_leaf::FailCall(Call::Malloc, 2, host_leaf::kErrorMemoryAllocation);
  EXPECT_THROW(engine->RestoreBackup(), std::runtime_error);
  host_leaf::ClearInjections();
  // Both the live state and the backup survive the failed restore.
  EXPECT_EQ(engine->GetStatevector(), before);
  EXPECT_TRUE(engine->HasBackup());
}

template <class T>
class CuSiteCopies : public cuda_test::DeviceTest<T> {};
TYPED_TEST_SUITE(CuSiteCopies, cuda_test::Precisions);

TYPED_TEST(CuSiteCopies, LargeSlicesGoOverTheStreamsInTurn) {
  using T = TypeParam;
  // Eleven sites: one of exactly 2048 elements per slice, ten of 2049 (twenty large slices).
  std::vector<std::unique_ptr<CuQubitTensor<T>>> sites;
  std::vector<std::vector<cuda_test::HostMatrix<T>>> hosts;
  for (size_t s = 0; s < 11; ++s) {
    // Site 0 has 32 * 64 = 2048 elements per slice; every other site has 2049 * 1.
    const size_t rows = s == 0 ? 32 : 2049;
    const size_t cols = s == 0 ? 64 : 1;
    auto site = std::make_unique<CuQubitTensor<T>>(this->context_.get());
    // Each site gets a different cap, 10 to 20, which is checked on the copies.
    site->MaxBondDimension = 10 + s;
    hosts.emplace_back();
    for (int k = 0; k < 2; ++k) {
      // Slice k is the pattern scaled by k + 1, so the two slices of a site differ.
      cuda_test::HostMatrix<T> host = this->Pattern(rows, cols) * static_cast<T>(k + 1);
      site->Slices.push_back(std::make_unique<CuComplexMatrix<T>>(this->Upload(host)));
      hosts.back().push_back(host);
    }
    sites.push_back(std::move(site));
  }
  const size_t asyncBefore = host_leaf::CallCount(Call::MemcpyAsync);
  const auto copies = CopySitesOverStreams(sites, this->context_.get());
  // Twenty asynchronous copies match the ten sites of 2049 elements with two slices each. The
  // 2048-element slices of site 0 therefore make no MemcpyAsync call.
  EXPECT_EQ(host_leaf::CallCount(Call::MemcpyAsync) - asyncBefore, 20u);
  ASSERT_EQ(copies.size(), 11u);
  for (size_t s = 0; s < 11; ++s) {
    EXPECT_EQ(copies[s]->MaxBondDimension, 10 + s);
    for (int k = 0; k < 2; ++k) {
      // Each copied slice has storage of its own.
      EXPECT_NE(copies[s]->Slices[k]->GetData(), sites[s]->Slices[k]->GetData());
      EXPECT_EQ(this->Read(*copies[s]->Slices[k]), hosts[s][k]) << s << " " << k;
    }
  }
}

TYPED_TEST(CuEngineState, AnEngineOnDeviceOneDrivenFromAnotherThread) {
  using T = TypeParam;
  // Two host devices are configured; the engine below asks for device 1 through
  // CuEngineRunSettings(1).
  host_leaf::ConfigureDevices({host_leaf::HostDevice{"First"}, host_leaf::HostDevice{"Second"}});
  auto onDevice = [](Call call, int device) { return host_leaf::CallCountOnDevice(call, device); };
  const size_t malloc0 = onDevice(Call::Malloc, 0);
  const size_t free0 = onDevice(Call::Free, 0);
  const size_t malloc1 = onDevice(Call::Malloc, 1);
  const size_t free1 = onDevice(Call::Free, 1);
  // Reads the current device of the calling thread.
  auto currentDevice = [] {
    int device = -1;
    leaf::GetDevice(&device);
    return device;
  };

  std::unique_ptr<CuCoreEngine<T>> engine;
  std::thread maker([&] {
    engine = std::make_unique<CuCoreEngine<T>>(4, 0, 0.0, CuEngineRunSettings(1));
    // Making the engine on this thread leaves the thread's current device at 0.
    EXPECT_EQ(currentDevice(), 0);
  });
  maker.join();
  std::vector<std::complex<double>> amplitudes;
  std::thread driver([&] {
    std::mt19937_64 rng(31);
    engine->InitializeState(64, false, true, 0.0);
    ApplyTwoQubit(*engine, RandomUnitary<4>(rng), GateCu, 3, 0);
    engine->ApplyH(1);
    engine->CreateBackup();
    engine->RestoreBackup();
    amplitudes = engine->GetStatevector();
    // Destroying the engine on the driver thread frees its blocks there, and that thread's current
    // device also stays 0.
    engine.reset();
    EXPECT_EQ(currentDevice(), 0);
  });
  driver.join();
  EXPECT_EQ(amplitudes.size(), 16u);
  EXPECT_EQ(currentDevice(), 0);
  // All of the engine's allocations went to device 1 and none to device 0, and device 1 freed as
  // many blocks as it allocated.
  EXPECT_EQ(onDevice(Call::Malloc, 0), malloc0);
  EXPECT_EQ(onDevice(Call::Free, 0), free0);
  EXPECT_GT(onDevice(Call::Malloc, 1), malloc1);
  EXPECT_EQ(onDevice(Call::Free, 1) - free1, onDevice(Call::Malloc, 1) - malloc1);
}

}  // namespace
}  // namespace zentrix::testing
