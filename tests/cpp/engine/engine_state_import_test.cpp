// Installing whole states in both engines: a statevector decomposed into the chain,
// and the backup of another engine taken over by a shot worker's engine.
#include <gtest/gtest.h>

#include <numeric>

#include "both_engines.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

// Typed over both engine families. TearDown clears the host_leaf injections, so an allocation
// failure armed in one test cannot reach the calls of the next.
template <class E>
class EngineStateImport : public ::testing::Test {
 protected:
  void TearDown() override { host_leaf::ClearInjections(); }
};
TYPED_TEST_SUITE(EngineStateImport, BothEngines);

template <class T>
class CpuStateImport : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CpuStateImport, Precisions);

// Draws a Gaussian real and imaginary part for each of the 2^n entries, then divides every entry
// by the square root of the summed squared magnitudes. The result has norm 1; for example, n = 3
// gives 8 entries whose squared magnitudes sum to 1. n must stay below the width of size_t for the
// shift.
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

// Runs call and returns the message of a RunTimeError it throws, or "no error" if it returns
// normally. Any other exception type propagates to the test.
template <class T>
std::string Expect(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "no error";
}

TYPED_TEST(EngineStateImport, RandomStatesRoundTrip) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(5);
  // Each of the ten sizes is imported twice, once per decomposition setting, with a fresh random
  // state each time.
  for (size_t n = 1; n <= 10; ++n) {
    // Jacobi everywhere, and divide and conquer for the splits of more than 16 rows.
    for (bool jacobiAlways : {false, true}) {
      const Amplitudes psi = RandomAmplitudes(n, rng);
      RunSettings settings = Kind::Settings();
      settings.defaults = jacobiAlways;
      TypeParam engine(n, 0, 0.0, settings);
      engine.SetStatevector(n, psi);
      // No bond after the last position.
      EXPECT_EQ(Kind::Stage(engine).tensors.size(), n);
      EXPECT_EQ(Kind::Stage(engine).bonds.size(), n - 1);
      EXPECT_LT(MaxDistance(engine.GetStatevector(), psi), Kind::kTolerance) << n;
      // Amplitudes read past the last position, where the missing bond reads as [1].
      for (const size_t i : {size_t{3} % psi.size(), psi.size() - 1}) {
        // The index 3 % psi.size() stays in range when n = 1 (3 % 2 = 1). psi.size() - 1 is the
        // all-ones string, whose last position is the one without a following bond.
        EXPECT_LT(std::abs(engine.GetAmplitude(BasisText(i, n)) - psi[i]), Kind::kTolerance) << n;
      }
      // The next run starts from the imported state, once.
      engine.InitializeState(64, false, false, 0.0);
      // The first run after the import must keep psi. The second must begin from |0...0>, so
      // amplitude 0 is exactly 1.
      EXPECT_LT(MaxDistance(engine.GetStatevector(), psi), Kind::kTolerance) << n;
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
  // The Bell state has two equal Schmidt values of sqrt(0.5). Capturing stdout checks that an
  // uncapped import prints nothing.
  bell.SetStatevector(2, {r, 0, 0, r});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(bell.State().bonds.size(), 1u);
  ASSERT_EQ(bell.State().bonds[0].size(), 2u);
  for (T value : bell.State().bonds[0]) EXPECT_NEAR(value, r, 1e-6);

  // A cap of one value cuts the Bell pair and says so.
  CpuCoreEngine<T> capped(2, 0, 0.0, EngineRunSettings());
  // The first argument, 1, is the bond cap that the following import must respect.
  capped.InitializeState(1, false, false, 0.0);
  ::testing::internal::CaptureStdout();
  capped.SetStatevector(2, {r, 0, 0, r});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CPU: Bond Correction: Current: 2 Updated: 1\n");
  // The single value left after the cut is 1, not sqrt(0.5): the cut state is renormalised.
  EXPECT_EQ(capped.State().bonds[0], BondValues<T>{T(1)});

  // A product state: one value per bond; qubit 0 and 2 set (k = 5).
  CpuCoreEngine<T> product(3, 0, 0.0, EngineRunSettings());
  Amplitudes basis(8);
  basis[5] = 1;
  // A product state has rank 1 at every cut. Each bond therefore holds just the value 1, and the
  // statevector comes back exactly, which is why EXPECT_EQ is used rather than a tolerance.
  product.SetStatevector(3, basis);
  for (const auto& bond : product.State().bonds) {
    ASSERT_EQ(bond.size(), 1u);
    EXPECT_NEAR(bond[0], 1.0, 1e-6);
  }
  EXPECT_EQ(product.GetStatevector(), basis);

  // One qubit: the amplitudes themselves, normalised when they are not.
  CpuCoreEngine<T> single(1, 0, 0.0, EngineRunSettings());
  single.SetStatevector(1, {{0.6, 0.0}, {0.0, 0.8}});
  // components[1] holds the |1> amplitude. Since 0.6² + 0.8² = 1, it is stored unchanged.
  EXPECT_EQ(single.State().tensors[0].components[1](0, 0), std::complex<T>(0, static_cast<T>(0.8)));
  EXPECT_TRUE(single.State().bonds.empty());
  // {3, 4} has norm 5, so it reads back as {0.6, 0.8}.
  single.SetStatevector(1, {3.0, 4.0});
  EXPECT_LT(MaxDistance(single.GetStatevector(), {0.6, 0.8}), kStateTolerance<T>);
}

// One table for both engine families: one input, one error, the state untouched.
template <class T, class Engine>
void ExpectRefusalsLeaveTheStateAsItWas(Engine& engine, const DenseState& dense) {
  // The engine has 2 qubits. A size that is not 2^n, or that disagrees with n, fails the size
  // check. A size that matches 2^n for a qubit count other than the engine's fails conversion. The
  // all-zero vector fails the norm check.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { engine.SetStatevector(2, {1, 0, 0}); }, "Statevector size does not correspond to the number of qubits"},
      {[&] { engine.SetStatevector(64, {1, 0}); }, "Statevector size does not correspond to the number of qubits"},
      {[&] { engine.SetStatevector(1, {1, 0}); }, "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(3, Amplitudes(8, 0.5)); },
       "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(0, {1}); }, "Couldn't convert the given statevector to internal tensors"},
      {[&] { engine.SetStatevector(2, Amplitudes(4)); }, "Statevector has zero norm"},
  };
  // Every refusal must leave the statevector equal to this snapshot, entry for entry.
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

TYPED_TEST(EngineStateImport, RefusedInputsLeaveTheStateAsItWas) {
  // Two qubits, seed 3 and 3 gates. dense is the reference state that the engine must still hold
  // after each refusal.
  auto [engine, dense] = Scrambled(Chain<TypeParam>::Make(2), 2, 3, 3);
  ExpectRefusalsLeaveTheStateAsItWas<typename Chain<TypeParam>::Real>(*engine, dense);
}

// The engine of the other family, of the same precision.
template <class Engine>
using OtherFamily = std::conditional_t<Chain<Engine>::kOnDevice, CpuCoreEngine<typename Chain<Engine>::Real>,
                                       CuCoreEngine<typename Chain<Engine>::Real>>;

TYPED_TEST(EngineStateImport, CopiedBackupSeedsAFreshEngine) {
  using Kind = Chain<TypeParam>;
  auto [source, dense] = Scrambled(Kind::Make(5), 5, 4, 8);
  source->CreateBackup();  // taken with the qubits out of order
  ASSERT_NE(source->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3, 4}));
  source->ApplyX(0);

  auto worker = Kind::Make(5);
  worker->ApplyH(3);
  const auto live = worker->GetStatevector();
  // The worker's H makes its live state differ from |0...0>. The checks that follow show the copy
  // replaces only the backup.
  worker->CopyStateFromEngine(*source);
  ASSERT_TRUE(worker->HasBackup());
  EXPECT_EQ(worker->GetStatevector(), live);  // the live state is not touched
  // Amplitudes read the copied backup, whatever its qubit order.
  for (size_t i = 0; i < 32; i += 5) {
    EXPECT_LT(std::abs(worker->GetAmplitude(BasisText(i, 5)) - dense.amplitudes()[i]), Kind::kTolerance);
  }
  // Restoring both backups makes them the live chains, so their stages can be compared field by
  // field. Exact equality shows the copy reproduces the source's tensors, bonds and qubit order
  // unchanged.
  worker->RestoreBackup();
  source->RestoreBackup();
  const auto copied = Kind::Stage(*worker);
  const auto original = Kind::Stage(*source);
  EXPECT_EQ(copied.bonds, original.bonds);
  EXPECT_EQ(copied.QubitIndexVector, original.QubitIndexVector);
  EXPECT_EQ(copied.QubitSequenceVector, original.QubitSequenceVector);
  for (size_t p = 0; p < 5; ++p) EXPECT_EQ(copied.tensors[p].components, original.tensors[p].components);
  EXPECT_LT(MaxDistance(worker->GetStatevector(), dense.amplitudes()), Kind::kTolerance);
}

TYPED_TEST(EngineStateImport, UnusableSourcesAreReportedAndChangeNothing) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;
  auto worker = Kind::Make(2);
  worker->ApplyX(1);
  worker->CreateBackup();

  auto withoutBackup = Kind::Make(2);
  // The other precision carries the same name but is not this engine's kind.
  auto otherPrecision = Chain<typename Kind::template Like<Other>>::Make(2);
  otherPrecision->CreateBackup();
  auto otherFamily = Chain<OtherFamily<TypeParam>>::Make(2);
  otherFamily->CreateBackup();
  const std::string ownName = worker->GetEngineName();
  // The other-precision engine reports the same name as the worker, so its message carries
  // ownName.
  const std::pair<EngineClass*, std::string> cases[] = {
      {withoutBackup.get(), "Source does not have a backup\n"},
      {otherPrecision.get(), "Invalid Source Engine. Given: " + ownName + "\n"},
      {otherFamily.get(), "Invalid Source Engine. Given: " + otherFamily->GetEngineName() + "\n"},
  };
  // Each unusable source must print exactly its message on stderr and leave the worker's existing
  // backup in place.
  for (const auto& [source, message] : cases) {
    ::testing::internal::CaptureStderr();
    worker->CopyStateFromEngine(*source);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
    EXPECT_TRUE(worker->HasBackup());
  }
  worker->RestoreBackup();
  EXPECT_EQ(worker->GetStatevector()[2], std::complex<double>(1.0));
}

template <class T>
class CuStateImport : public ::testing::Test {};
TYPED_TEST_SUITE(CuStateImport, Precisions);

// Each GPU import must match the CPU engine's bond sizes, bond by bond, as well as the amplitudes.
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
    // As on the CPU engine, the imported state seeds one run only; the second run begins from
    // |0...0>.
    engine->InitializeState(64, false, false, 0.0);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), psi), kStateTolerance<T>) << n;
    engine->InitializeState(64, false, false, 0.0);
    EXPECT_EQ(engine->GetStatevector()[0], std::complex<double>(1.0));
  }
}

TYPED_TEST(CuStateImport, AnInputFailingTwoChecksGetsOneErrorFromBothEngines) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(4);
  auto cpu = MakeEngine<T>(4);
  // Four amplitudes for n = 3 on a 4-qubit engine fail both the size check and the qubit count.
  // Both engines must report the size error.
  const Amplitudes psi(4, 0.5);
  const std::string expected = Expect<T>([&] { cpu->SetStatevector(3, psi); });
  EXPECT_EQ(expected, "Statevector size does not correspond to the number of qubits");
  EXPECT_EQ(Expect<T>([&] { gpu->SetStatevector(3, psi); }), expected);
}

// A copy that cannot allocate leaves no backup and nothing of the copies.
TYPED_TEST(CuStateImport, ACopyThatCannotAllocateLeavesNoBackup) {
  using T = TypeParam;
  auto worker = MakeCuEngine<T>(2);
  auto source = MakeCuEngine<T>(2);
  source->ApplyH(0);
  source->CreateBackup();
  // Counts the live device blocks before the copy, so any block left allocated by the failed copy
  // shows up afterwards.
  const auto before = host_leaf::LiveNow();
  // Arms a failing device allocation that the copy runs into.
  host_leaf::FailCall(host_leaf::Call::Malloc, 2, host_leaf::kErrorMemoryAllocation);
  worker->CopyStateFromEngine(*source);
  // Cleared before the assertions, so that later allocations in this test succeed.
  host_leaf::ClearInjections();
  EXPECT_FALSE(worker->HasBackup());
  // Equal counts show that the blocks the copy did allocate were released.
  EXPECT_EQ(host_leaf::LiveNow().device_blocks, before.device_blocks);
}

}  // namespace
}  // namespace zentrix::testing
