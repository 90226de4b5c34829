// Installing whole states: a statevector decomposed into the chain, and the
// backup of another engine taken over by a shot worker's engine.
#include <gtest/gtest.h>

#include <numeric>

#include "cu_engine_test_support.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CpuStateImport : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuStateImport, Precisions);

Amplitudes RandomAmplitudes(size_t n, std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  Amplitudes psi(size_t{1} << n);
  double norm = 0;
  for (auto& a : psi) {
    a = {normal(rng), normal(rng)};
    norm += std::norm(a);
  }
  for (auto& a : psi) a /= std::sqrt(norm);
  return psi;
}

template <class T>
std::string Expect(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "no error";
}

TYPED_TEST(CpuStateImport, RandomStatesRoundTrip) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  for (size_t n = 1; n <= 10; ++n) {
    // Jacobi everywhere, and divide and conquer for the splits of more than 16 rows.
    for (bool jacobiAlways : {false, true}) {
      const Amplitudes psi = RandomAmplitudes(n, rng);
      CpuCoreEngine<T> engine(n, 0, 0.0, EngineRunSettings("cedar_zentrix", jacobiAlways));
      engine.SetStatevector(n, psi);
      EXPECT_EQ(engine.State().tensors.size(), n);
      EXPECT_EQ(engine.State().bonds.size(), n - 1);
      EXPECT_LT(MaxDistance(engine.GetStatevector(), psi), kStateTolerance<T>) << n;
      // Amplitudes read past the last position, where an imported chain has no bond.
      EXPECT_LT(std::abs(engine.GetAmplitude(BasisText(3 % psi.size(), n)) - psi[3 % psi.size()]),
                kStateTolerance<T>);
      // The next run starts from the imported state, once.
      engine.InitializeState(64, false, false, 0.0);
      EXPECT_LT(MaxDistance(engine.GetStatevector(), psi), kStateTolerance<T>) << n;
      engine.InitializeState(64, false, false, 0.0);
      EXPECT_EQ(engine.GetStatevector()[0], std::complex<double>(1.0));
    }
  }
}

TYPED_TEST(CpuStateImport, BondsOfKnownStates) {
  using T = TypeParam;
  const double r = std::sqrt(0.5);
  CpuCoreEngine<T> bell(2, 0, 0.0, EngineRunSettings());
  ::testing::internal::CaptureStdout();
  bell.SetStatevector(2, {r, 0, 0, r});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(bell.State().bonds.size(), 1u);
  ASSERT_EQ(bell.State().bonds[0].size(), 2u);
  for (T value : bell.State().bonds[0]) EXPECT_NEAR(value, r, 1e-6);

  // A cap of one value cuts the Bell pair and says so.
  CpuCoreEngine<T> capped(2, 0, 0.0, EngineRunSettings());
  capped.InitializeState(1, false, false, 0.0);
  ::testing::internal::CaptureStdout();
  capped.SetStatevector(2, {r, 0, 0, r});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CPU: Bond Correction: Current: 2 Updated: 1\n");
  EXPECT_EQ(capped.State().bonds[0], BondValues<T>{T(1)});

  // A product state: one value per bond; qubit 0 and 2 set (k = 5).
  CpuCoreEngine<T> product(3, 0, 0.0, EngineRunSettings());
  Amplitudes basis(8);
  basis[5] = 1;
  product.SetStatevector(3, basis);
  for (const auto& bond : product.State().bonds) {
    ASSERT_EQ(bond.size(), 1u);
    EXPECT_NEAR(bond[0], 1.0, 1e-6);
  }
  EXPECT_EQ(product.GetStatevector(), basis);

  // One qubit: the amplitudes themselves, normalised when they are not.
  CpuCoreEngine<T> single(1, 0, 0.0, EngineRunSettings());
  single.SetStatevector(1, {{0.6, 0.0}, {0.0, 0.8}});
  EXPECT_EQ(single.State().tensors[0].components[1](0, 0), std::complex<T>(0, static_cast<T>(0.8)));
  EXPECT_TRUE(single.State().bonds.empty());
  single.SetStatevector(1, {3.0, 4.0});
  EXPECT_LT(MaxDistance(single.GetStatevector(), {0.6, 0.8}), kStateTolerance<T>);
}

// One table for both engine families: one input, one error, the state untouched.
template <class T, class Engine>
void ExpectRefusalsLeaveTheStateAsItWas(Engine& engine, const DenseState& dense) {
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { engine.SetStatevector(2, {1, 0, 0}); }, "Statevector size does not correspond to the number of qubits"},
      {[&] { engine.SetStatevector(64, {1, 0}); }, "Statevector size does not correspond to the number of qubits"},
      {[&] { engine.SetStatevector(1, {1, 0}); }, "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(3, Amplitudes(8, 0.5)); },
       "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(0, {1}); }, "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(2, Amplitudes(4)); }, "Statevector has zero norm"},
  };
  const auto before = engine.GetStatevector();
  for (const auto& [call, message] : cases) {
    EXPECT_EQ(Expect<T>(call), message);
    EXPECT_EQ(engine.GetStatevector(), before) << message;
    EXPECT_LT(MaxDistance(engine.GetStatevector(), dense.amplitudes()), kStateTolerance<T>) << message;
  }
  // Nothing was preloaded: the next run starts from zero.
  engine.InitializeState(64, false, false, 0.0);
  EXPECT_EQ(engine.GetStatevector()[0], std::complex<double>(1.0));
}

TYPED_TEST(CpuStateImport, RefusedInputsLeaveTheStateAsItWas) {
  auto [engine, dense] = ScrambledState<TypeParam>(2, 3, 3);
  ExpectRefusalsLeaveTheStateAsItWas<TypeParam>(*engine, dense);
}

TYPED_TEST(CpuStateImport, CopiedBackupSeedsAFreshEngine) {
  using T = TypeParam;
  auto [source, dense] = ScrambledState<T>(5, 4, 8);
  source->CreateBackup();  // taken with the qubits out of order
  ASSERT_NE(source->BackupState().QubitIndexVector, (std::vector<size_t>{0, 1, 2, 3, 4}));
  source->ApplyX(0);

  auto worker = MakeEngine<T>(5);
  worker->ApplyH(3);
  const auto live = worker->GetStatevector();
  worker->CopyStateFromEngine(*source);
  EXPECT_TRUE(worker->HasBackup());
  EXPECT_EQ(worker->GetStatevector(), live);  // the live state is not touched
  // Amplitudes read the copied backup, whatever its qubit order.
  for (size_t i = 0; i < 32; i += 5) {
    EXPECT_LT(std::abs(worker->GetAmplitude(BasisText(i, 5)) - dense.amplitudes()[i]), kStateTolerance<T>);
  }
  worker->RestoreBackup();
  const auto& copied = worker->State();
  const auto& original = source->BackupState();
  EXPECT_EQ(copied.bonds, original.bonds);
  EXPECT_EQ(copied.QubitIndexVector, original.QubitIndexVector);
  EXPECT_EQ(copied.QubitSequenceVector, original.QubitSequenceVector);
  for (size_t p = 0; p < 5; ++p) EXPECT_EQ(copied.tensors[p].components, original.tensors[p].components);
  EXPECT_LT(MaxDistance(worker->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(CpuStateImport, UnusableSourcesAreReportedAndChangeNothing) {
  using T = TypeParam;
  using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;
  auto worker = MakeEngine<T>(2);
  worker->ApplyX(1);
  worker->CreateBackup();

  auto withoutBackup = MakeEngine<T>(2);
  ::testing::internal::CaptureStderr();
  worker->CopyStateFromEngine(*withoutBackup);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Source does not have a backup\n");

  // The other precision carries the same name but is not this engine's kind.
  auto otherPrecision = MakeEngine<Other>(2);
  otherPrecision->CreateBackup();
  ::testing::internal::CaptureStderr();
  worker->CopyStateFromEngine(*otherPrecision);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Invalid Source Engine. Given: CpuCoreEngine\n");

  worker->RestoreBackup();
  EXPECT_EQ(worker->GetStatevector()[2], std::complex<double>(1.0));
}

template <class T>
class CuStateImport : public ::testing::Test {};
TYPED_TEST_SUITE(CuStateImport, Precisions);

TYPED_TEST(CuStateImport, RandomStatesRoundTripAsOnTheCpuEngine) {
  using T = TypeParam;
  std::mt19937_64 rng(7);
  for (size_t n = 1; n <= 10; ++n) {
    const Amplitudes psi = RandomAmplitudes(n, rng);
    auto engine = MakeCuEngine<T>(n);
    auto cpu = MakeEngine<T>(n);
    engine->SetStatevector(n, psi);
    cpu->SetStatevector(n, psi);
    // n - 1 bonds, as the CPU engine leaves them.
    ASSERT_EQ(engine->GetSites().size(), n);
    ASSERT_EQ(engine->GetBonds().size(), n - 1);
    for (size_t b = 0; b + 1 < n; ++b) {
      ASSERT_EQ(engine->GetBonds()[b]->GetSize(), cpu->State().bonds[b].size()) << n;
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), psi), kStateTolerance<T>) << n;
    // The missing trailing bond reads as [1].
    const size_t last = psi.size() - 1;
    EXPECT_LT(std::abs(engine->GetAmplitude(BasisText(last, n)) - psi[last]), kStateTolerance<T>) << n;
    EXPECT_LT(std::abs(engine->GetAmplitude(BasisText(3 % psi.size(), n)) - psi[3 % psi.size()]),
              kStateTolerance<T>);
    engine->InitializeState(64, false, false, 0.0);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), psi), kStateTolerance<T>) << n;
    engine->InitializeState(64, false, false, 0.0);
    EXPECT_EQ(engine->GetStatevector()[0], std::complex<double>(1.0));
  }
}

TYPED_TEST(CuStateImport, RefusedInputsLeaveTheStateAsItWas) {
  auto [engine, dense] = Scrambled(MakeCuEngine<TypeParam>(2), 2, 3, 3);
  ExpectRefusalsLeaveTheStateAsItWas<TypeParam>(*engine, dense);
}

TYPED_TEST(CuStateImport, AnInputFailingTwoChecksGetsOneErrorFromBothEngines) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(4);
  auto cpu = MakeEngine<T>(4);
  const Amplitudes psi(4, 0.5);
  const std::string expected = Expect<T>([&] { cpu->SetStatevector(3, psi); });
  EXPECT_EQ(expected, "Statevector size does not correspond to the number of qubits");
  EXPECT_EQ(Expect<T>([&] { gpu->SetStatevector(3, psi); }), expected);
}

TYPED_TEST(CuStateImport, CopiedBackupSeedsAFreshEngine) {
  using T = TypeParam;
  auto [source, dense] = Scrambled(MakeCuEngine<T>(5), 5, 4, 8);
  source->CreateBackup();
  source->ApplyX(0);
  auto worker = MakeCuEngine<T>(5);
  worker->ApplyH(3);
  const auto live = worker->GetStatevector();
  worker->CopyStateFromEngine(*source);
  ASSERT_TRUE(worker->HasBackup());
  EXPECT_EQ(worker->GetStatevector(), live);  // the live state is not touched
  worker->RestoreBackup();
  source->RestoreBackup();
  EXPECT_EQ(worker->GetQubitIndexVector(), source->GetQubitIndexVector());
  EXPECT_EQ(worker->GetQubitSequenceVector(), source->GetQubitSequenceVector());
  EXPECT_EQ(worker->GetStatevector(), source->GetStatevector());
  EXPECT_LT(MaxDistance(worker->GetStatevector(), dense.amplitudes()), kCuStateTolerance<T> * 10);
}

TYPED_TEST(CuStateImport, UnusableSourcesAreReportedAndChangeNothing) {
  using T = TypeParam;
  using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;
  auto worker = MakeCuEngine<T>(2);
  worker->ApplyX(1);
  worker->CreateBackup();

  auto withoutBackup = MakeCuEngine<T>(2);
  auto otherPrecision = MakeCuEngine<Other>(2);
  otherPrecision->CreateBackup();
  auto cpu = MakeEngine<T>(2);
  cpu->CreateBackup();
  const std::pair<EngineClass*, const char*> cases[] = {
      {withoutBackup.get(), "Source does not have a backup\n"},
      {otherPrecision.get(), "Invalid Source Engine. Given: CuCoreEngine\n"},
      {cpu.get(), "Invalid Source Engine. Given: CpuCoreEngine\n"},
  };
  for (const auto& [source, message] : cases) {
    ::testing::internal::CaptureStderr();
    worker->CopyStateFromEngine(*source);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
    EXPECT_TRUE(worker->HasBackup());
  }
  worker->RestoreBackup();
  EXPECT_EQ(worker->GetStatevector()[2], std::complex<double>(1.0));

  // A copy that cannot allocate leaves no backup and nothing of the copies.
  auto source = MakeCuEngine<T>(2);
  source->ApplyH(0);
  source->CreateBackup();
  worker->DiscardBackup();
  const auto before = host_leaf::LiveNow();
  host_leaf::FailCall(host_leaf::Call::Malloc, 2, host_leaf::kErrorMemoryAllocation);
  worker->CopyStateFromEngine(*source);
  host_leaf::ClearInjections();
  EXPECT_FALSE(worker->HasBackup());
  EXPECT_EQ(host_leaf::LiveNow().device_blocks, before.device_blocks);
}

}  // namespace
}  // namespace zentrix::testing
