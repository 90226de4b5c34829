// State queries of both engines against a dense state-vector reference (and the
// CPU engine's against Qiskit): statevectors, amplitudes, probabilities, density
// matrices and Pauli expectation values, on chains whose qubits were moved by
// distant gates; one table of lists and refusals for both engines.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

#include "both_engines.hpp"
#include "host_leaf.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Qubits = std::vector<size_t>;
using zentrix::testing::MaxDistance;
using DensityRows = std::vector<std::vector<std::complex<double>>>;

// The queries both engines answer alike, with the same values and errors.
template <class Engine>
class StateQueries : public ::testing::Test {};

// Rotations about Y (or Z) of target controlled uniformly by the listed qubits:
// angles[i] acts when control j holds bit j of i. Each control halves the list
// between two CX gates, as X R(a) X = R(-a).
template <class Engine>
void UniformlyControlled(Engine& engine, const Qubits& controls, size_t target, const std::vector<double>& angles,
                         bool aroundY) {
  if (controls.empty()) {
    const double a = angles[0];
    Eigen::Matrix2cd rotation;
    if (aroundY) {
      rotation << std::cos(a / 2), -std::sin(a / 2), std::sin(a / 2), std::cos(a / 2);
    } else {
      rotation << std::polar(1.0, -a / 2), 0, 0, std::polar(1.0, a / 2);
    }
    ApplyOneQubit(engine, rotation, target);
    return;
  }
  const size_t half = angles.size() / 2;
  std::vector<double> sum(half);
  std::vector<double> difference(half);
  for (size_t i = 0; i < half; ++i) {
    sum[i] = (angles[i] + angles[i + half]) / 2;
    difference[i] = (angles[i] - angles[i + half]) / 2;
  }
  Eigen::Matrix4cd cx = Eigen::Matrix4cd::Zero();  // basis 2 * target + control
  cx(0, 0) = cx(2, 2) = cx(1, 3) = cx(3, 1) = 1;
  const Qubits rest(controls.begin(), controls.end() - 1);
  UniformlyControlled(engine, rest, target, sum, aroundY);
  ApplyTwoQubit(engine, cx, GateCu, controls.back(), target);
  UniformlyControlled(engine, rest, target, difference, aroundY);
  ApplyTwoQubit(engine, cx, GateCu, controls.back(), target);
}

// Prepares psi from |0...0> by gates alone (magnitudes qubit by qubit from the
// highest, then the phases), for an engine that cannot take a statevector.
template <class Engine>
void PrepareByGates(Engine& engine, size_t n, const Amplitudes& psi) {
  for (size_t k = n; k-- > 0;) {
    Qubits controls;
    for (size_t q = k + 1; q < n; ++q) controls.push_back(q);
    std::vector<double> weights[2] = {std::vector<double>(size_t{1} << controls.size()),
                                      std::vector<double>(size_t{1} << controls.size())};
    for (size_t x = 0; x < psi.size(); ++x) weights[(x >> k) & 1u][x >> (k + 1)] += std::norm(psi[x]);
    std::vector<double> angles(weights[0].size());
    for (size_t i = 0; i < angles.size(); ++i) angles[i] = 2 * std::atan2(std::sqrt(weights[1][i]), std::sqrt(weights[0][i]));
    UniformlyControlled(engine, controls, k, angles, true);
  }
  std::vector<double> phases(psi.size());
  for (size_t x = 0; x < psi.size(); ++x) phases[x] = std::arg(psi[x]);
  for (size_t k = 0; k < n; ++k) {
    Qubits controls;
    for (size_t q = k + 1; q < n; ++q) controls.push_back(q);
    std::vector<double> angles(phases.size() / 2);
    std::vector<double> common(phases.size() / 2);
    for (size_t i = 0; i < angles.size(); ++i) {
      angles[i] = phases[2 * i + 1] - phases[2 * i];
      common[i] = (phases[2 * i] + phases[2 * i + 1]) / 2;
    }
    UniformlyControlled(engine, controls, k, angles, false);
    phases.swap(common);
  }
  const std::complex<double> global = std::polar(1.0, phases[0]);
  Eigen::Matrix2cd phase;
  phase << global, 0, 0, global;
  ApplyOneQubit(engine, phase, 0);
}

// A chain holding psi: the CPU engine takes the statevector, the GPU engine is
// prepared by gates.
template <class Engine>
std::unique_ptr<Engine> Loaded(size_t n, const Amplitudes& psi) {
  if constexpr (Chain<Engine>::kOnDevice) {
    auto engine = Chain<Engine>::Make(n);
    PrepareByGates(*engine, n, psi);
    return engine;
  } else {
    auto engine = std::make_unique<Engine>(n, 0, 0.0, EngineRunSettings());
    engine->SetStatevector(n, psi);
    return engine;
  }
}

TYPED_TEST_SUITE(StateQueries, BothEngines);

template <class Engine>
auto ScrambledOn(size_t n, unsigned seed, size_t gates) {
  return Scrambled(Chain<Engine>::Make(n), n, seed, gates);
}

// Qubit lists of every kind: ascending and consecutive, permuted, gapped, single.
std::vector<Qubits> QubitLists(size_t n, std::mt19937_64& rng) {
  Qubits all(n);
  std::iota(all.begin(), all.end(), size_t{0});
  std::vector<Qubits> lists = {all, {n - 1}, {0, n - 1}, {n - 1, 0}};
  Qubits shuffled = all;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  lists.push_back(shuffled);
  for (int i = 0; i < 4; ++i) {
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    lists.emplace_back(shuffled.begin(), shuffled.begin() + 1 + static_cast<long>(rng() % std::min<size_t>(n, 4)));
  }
  if (n >= 4) lists.push_back({2, 1});
  return lists;
}

std::string Describe(const Qubits& qubits) {
  std::string text = "qubits";
  for (size_t q : qubits) {
    text += ' ';
    text += std::to_string(q);
  }
  return text;
}

// Whole-chain statevectors up to 16 qubits, exact for basis states; more are refused.
TYPED_TEST(StateQueries, StatevectorOfAWholeChainAndItsLimit) {
  using Kind = Chain<TypeParam>;
  auto sixteen = Kind::Make(16);
  const auto amplitudes = sixteen->GetStatevector();
  ASSERT_EQ(amplitudes.size(), 65536u);
  EXPECT_EQ(amplitudes[0], std::complex<double>(1.0));
  auto four = Kind::Make(4);
  four->ApplyX(3);
  EXPECT_EQ(four->GetStatevector()[8], std::complex<double>(1.0));
  auto seventeen = Kind::Make(17);
  try {
    seventeen->GetStatevector();
    ADD_FAILURE() << "not refused";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "State Vector is supported only for 16 qubits or less.");
  }
}

TYPED_TEST(StateQueries, StatevectorsAndAmplitudesOfScrambledChains) {
  using T = typename Chain<TypeParam>::Real;
  for (size_t n = 2; n <= 10; ++n) {
    auto [engine, dense] = ScrambledOn<TypeParam>(n, static_cast<unsigned>(n), 2 * n);
    if (n % 3 == 0) {
      // A pending layout is applied first by every query.
      Qubits layout(n);
      std::iota(layout.rbegin(), layout.rend(), size_t{0});
      engine->QubitRemapVector = layout;
      dense.Relabel(layout);
    }
    const Amplitudes& psi = dense.amplitudes();
    for (size_t i = 0; i < psi.size(); i += 1 + psi.size() / 64) {
      EXPECT_LT(std::abs(engine->GetAmplitude(BasisText(i, n)) - psi[i]), kStateTolerance<T>) << n << " " << i;
    }
    EXPECT_LT(MaxDistance(engine->GetStatevector(), psi), kStateTolerance<T>) << n;
    Qubits all(n);
    std::iota(all.begin(), all.end(), size_t{0});
    EXPECT_LT(MaxDistance(engine->GetQubitsStatevector(all), psi), kStateTolerance<T>) << n;
    // A permuted list orders the entries by the list: the statevector of relabelled qubits.
    std::mt19937_64 rng(n);
    Qubits permuted = all;
    std::shuffle(permuted.begin(), permuted.end(), rng);
    DenseState relabelled = dense;
    relabelled.Relabel(permuted);
    EXPECT_LT(MaxDistance(engine->GetQubitsStatevector(permuted), relabelled.amplitudes()), kStateTolerance<T>) << n;
  }
}

TYPED_TEST(StateQueries, MarginalsOfAnyQubitList) {
  using T = typename Chain<TypeParam>::Real;
  for (size_t n = 2; n <= 10; ++n) {
    auto [engine, dense] = ScrambledOn<TypeParam>(n, static_cast<unsigned>(100 + n), n + n / 2);
    std::mt19937_64 rng(n);
    for (const Qubits& qubits : QubitLists(n, rng)) {
      std::vector<double> probabilities = {7.0};  // replaced, not appended to
      engine->GetProbabilities(qubits, probabilities);
      EXPECT_LT(MaxDistance(probabilities, MarginalProbabilities(dense.amplitudes(), qubits)), kStateTolerance<T>)
          << n << " " << Describe(qubits);
      if (qubits.size() > 6) continue;
      DensityRows rho(3);
      engine->GetDensityMatrix(qubits, rho);
      EXPECT_LT(MaxDistance(rho, ReducedDensityMatrix(dense.amplitudes(), qubits)), kStateTolerance<T>)
          << n << " " << Describe(qubits);
    }
  }
}

TYPED_TEST(StateQueries, PauliExpectationOfAnyQubitList) {
  using T = typename Chain<TypeParam>::Real;
  const char letters[] = {'I', 'X', 'Y', 'Z', 'y'};
  for (size_t n = 2; n <= 10; ++n) {
    auto [engine, dense] = ScrambledOn<TypeParam>(n, static_cast<unsigned>(200 + n), 2 * n);
    std::mt19937_64 rng(n);
    for (const Qubits& qubits : QubitLists(n, rng)) {
      std::string pauli;
      for (size_t t = 0; t < qubits.size(); ++t) pauli += letters[rng() % 5];
      std::string upper = pauli;
      std::replace(upper.begin(), upper.end(), 'y', 'Y');
      const auto expected = PauliExpectation(dense.amplitudes(), qubits, upper);
      EXPECT_LT(std::abs(engine->GetPauliExpectationValue(qubits, pauli) - expected), kStateTolerance<T>)
          << n << " " << Describe(qubits) << " " << pauli;
      // A longer string contributes only its last letters.
      EXPECT_LT(std::abs(engine->GetPauliExpectationValue(qubits, "ZX" + pauli) - expected), kStateTolerance<T>);
    }
  }
}

// Reference values from Qiskit's Statevector (tests/data/engine_queries/make_query_reference.py).
TYPED_TEST(StateQueries, AgreeWithQiskit) {
  using T = typename Chain<TypeParam>::Real;
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/engine_queries/query_reference.txt");
  ASSERT_TRUE(file.good()) << "missing tests/data/engine_queries/query_reference.txt";
  std::unique_ptr<TypeParam> engine;
  double tolerance = 0;
  size_t checked = 0;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string kind;
    size_t count = 0;
    in >> kind >> count;
    if (kind == "state") {
      Amplitudes psi(size_t{1} << count);
      for (auto& a : psi) {
        double re = 0, im = 0;
        in >> re >> im;
        a = {re, im};
      }
      engine = Loaded<TypeParam>(count, psi);
      // A state prepared by gates carries their rounding; every query value of it
      // lies within twice the state's distance from those of psi.
      double distance = 0;
      const Amplitudes loaded = engine->GetStatevector();
      for (size_t i = 0; i < psi.size(); ++i) distance += std::norm(loaded[i] - psi[i]);
      distance = std::sqrt(distance);
      ASSERT_LT(distance, 1e-3) << "state of " << count;
      tolerance = kStateTolerance<T> + 2 * distance;
      continue;
    }
    Qubits qubits(count);
    for (size_t& q : qubits) in >> q;
    if (kind == "probabilities") {
      std::vector<double> expected(size_t{1} << count);
      for (double& p : expected) in >> p;
      std::vector<double> probabilities;
      engine->GetProbabilities(qubits, probabilities);
      EXPECT_LT(MaxDistance(probabilities, expected), tolerance) << line.substr(0, 40);
    } else if (kind == "density") {
      std::vector<Amplitudes> expected(size_t{1} << count, Amplitudes(size_t{1} << count));
      for (auto& row : expected)
        for (auto& entry : row) {
          double re = 0, im = 0;
          in >> re >> im;
          entry = {re, im};
        }
      DensityRows rho;
      engine->GetDensityMatrix(qubits, rho);
      EXPECT_LT(MaxDistance(rho, expected), tolerance) << line.substr(0, 40);
    } else {
      std::string label;
      double re = 0, im = 0;
      in >> label >> re >> im;
      EXPECT_LT(std::abs(engine->GetPauliExpectationValue(qubits, label) - std::complex<double>(re, im)),
                tolerance)
          << line;
    }
    ++checked;
  }
  EXPECT_GT(checked, 40u);
}

TYPED_TEST(StateQueries, BadQubitListsAreRefusedWithoutOutput) {
  auto [engine, dense] = ScrambledOn<TypeParam>(5, 7, 10);
  struct Case {
    Qubits qubits;
    bool statevector_only;  // refused only by the statevector of a list
  };
  const Case cases[] = {{{}, false}, {{5}, false}, {{0, 7}, false}, {{1, 2, 1}, false}, {{0, 2}, true}, {{4, 1, 2}, true}};
  for (const Case& c : cases) {
    auto expectRefused = [&](const std::function<void()>& call, const char* what) {
      try {
        call();
        ADD_FAILURE() << what << " " << Describe(c.qubits);
      } catch (const RunTimeError& error) {
        EXPECT_STREQ(error.what(), "Invalid qubit list.") << what;
      }
    };
    expectRefused([&] { engine->GetQubitsStatevector(c.qubits); }, "statevector");
    if (c.statevector_only) continue;
    std::vector<double> probabilities = {0.5};
    expectRefused([&] { engine->GetProbabilities(c.qubits, probabilities); }, "probabilities");
    EXPECT_EQ(probabilities, std::vector<double>{0.5});
    DensityRows rho;
    expectRefused([&] { engine->GetDensityMatrix(c.qubits, rho); }, "density");
    EXPECT_TRUE(rho.empty());
    expectRefused([&] { engine->GetPauliExpectationValue(c.qubits, "ZZZZZ"); }, "pauli");
  }
  try {
    engine->GetPauliExpectationValue({0, 1, 2}, "XY");
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Invalid Pauli operator.");
  }
}

TYPED_TEST(StateQueries, AmplitudeStringsAndTheBackupRule) {
  using T = typename Chain<TypeParam>::Real;
  auto [engine, dense] = ScrambledOn<TypeParam>(3, 9, 6);
  struct Case {
    const char* bits;
    const char* message;
  };
  const Case refused[] = {{"01", "Invalid measurement string\n"},
                          {"0101", "Invalid measurement string\n"},
                          {"0a1", "Invalid characters in measurement string\n"},
                          {"2 0", "Invalid characters in measurement string\n"}};
  for (const Case& c : refused) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine->GetAmplitude(c.bits), std::complex<double>(0.0)) << c.bits;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.bits;
  }
  // With a backup the amplitude is the backup's, not the current state's.
  engine->CreateBackup();
  engine->ApplyX(0);
  engine->ApplyH(2);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_LT(std::abs(engine->GetAmplitude(BasisText(i, 3)) - dense.amplitudes()[i]), kStateTolerance<T>) << i;
  }
  engine->DiscardBackup();
  EXPECT_GT(std::abs(engine->GetAmplitude("000") - dense.amplitudes()[0]), 1e-3);
}

// On a chain in qubit order no list query exchanges a site: none makes a
// decomposition (counted on the device stand-in), and the state stays as it was.
// A chain truncated at bond 2 no longer has norm 1: its amplitudes are read out of
// the normalised state, so their squares sum to 1 on both engines.
TYPED_TEST(StateQueries, AmplitudesOfATruncatedChainAreThoseOfTheNormalisedState) {
  using T = typename Chain<TypeParam>::Real;
  const size_t n = 6;
  auto [engine, dense] = Scrambled(Chain<TypeParam>::Make(n, 2), n, 11, 30);
  double total = 0;
  for (size_t i = 0; i < (size_t{1} << n); ++i) total += std::norm(engine->GetAmplitude(BasisText(i, n)));
  EXPECT_NEAR(total, 1.0, (std::is_same_v<T, double> ? 1e-12 : 1e-5));
  // The truncation did happen: the state is not the reference one.
  std::complex<double> overlap = 0;
  for (size_t i = 0; i < (size_t{1} << n); ++i) {
    overlap += std::conj(dense.amplitudes()[i]) * engine->GetAmplitude(BasisText(i, n));
  }
  EXPECT_LT(std::abs(overlap), 0.999);
}

TYPED_TEST(StateQueries, ListQueriesChangeNothingAndDecomposeNothing) {
  using T = typename Chain<TypeParam>::Real;
  auto [engine, dense] = ScrambledOn<TypeParam>(6, 31, 10);
  engine->RestoreQubitOrder();
  const Amplitudes before = engine->GetStatevector();
  auto decompositions = [] {
    return host_leaf::CallCount(host_leaf::Call::SolverGesvd) + host_leaf::CallCount(host_leaf::Call::SolverGesvdj);
  };
  const size_t calls = decompositions();
  std::mt19937_64 rng(6);
  for (const Qubits& qubits : QubitLists(6, rng)) {
    std::vector<double> probabilities;
    engine->GetProbabilities(qubits, probabilities);
    DensityRows rho;
    engine->GetDensityMatrix(qubits, rho);
    engine->GetPauliExpectationValue(qubits, std::string(qubits.size(), 'X'));
    try {
      engine->GetQubitsStatevector(qubits);
    } catch (const RunTimeError&) {
      // gapped lists are refused
    }
  }
  EXPECT_EQ(decompositions(), calls);
  EXPECT_EQ(engine->GetStatevector(), before);
  EXPECT_LT(MaxDistance(before, dense.amplitudes()), kStateTolerance<T>);
}

TYPED_TEST(StateQueries, FloatResultsAreWidenedExactly) {
  using T = typename Chain<TypeParam>::Real;
  auto [engine, dense] = ScrambledOn<TypeParam>(4, 10, 8);
  std::vector<double> probabilities;
  engine->GetProbabilities({0, 1, 2, 3}, probabilities);
  const auto amplitudes = engine->GetStatevector();
  for (size_t i = 0; i < amplitudes.size(); ++i) {
    EXPECT_EQ(static_cast<double>(static_cast<T>(amplitudes[i].real())), amplitudes[i].real());
    EXPECT_EQ(static_cast<double>(static_cast<T>(probabilities[i])), probabilities[i]);
  }
}

// The whole register of a 40-qubit GHZ state would need terabytes: refused before
// anything is allocated (readouts name the size, the contraction itself is an
// allocation failure), and the engine goes on answering.
TYPED_TEST(StateQueries, OversizedBlocksAreRefusedBeforeAllocating) {
  using T = typename Chain<TypeParam>::Real;
  const size_t n = 40;
  auto engine = Chain<TypeParam>::Make(n);
  engine->ApplyH(0);
  for (size_t q = 0; q + 1 < n; ++q) engine->ApplyCX(q, q + 1);
  Qubits all(n);
  std::iota(all.begin(), all.end(), size_t{0});
  std::vector<double> probabilities;
  DensityRows rho;
  EXPECT_THROW(engine->GetProbabilities(all, probabilities), RunTimeError);
  EXPECT_THROW(engine->GetDensityMatrix(all, rho), RunTimeError);
  EXPECT_THROW(engine->GetQubitsStatevector(all), RunTimeError);
  if constexpr (std::is_same_v<TypeParam, CpuCoreEngine<T>>) {
    EXPECT_THROW(engine->ContractRange(all), std::bad_alloc);
  }
  EXPECT_TRUE(probabilities.empty());

  engine->GetProbabilities({n - 1, 0}, probabilities);
  ASSERT_EQ(probabilities.size(), 4u);
  EXPECT_NEAR(probabilities[0], 0.5, kStateTolerance<T>);
  EXPECT_NEAR(probabilities[3], 0.5, kStateTolerance<T>);
  EXPECT_NEAR(engine->GetPauliExpectationValue({0, n - 1}, "ZZ").real(), 1.0, kStateTolerance<T>);
  EXPECT_NEAR(std::abs(engine->GetAmplitude(std::string(n, '1'))), std::sqrt(0.5), kStateTolerance<T>);
}

}  // namespace
}  // namespace zentrix::testing
