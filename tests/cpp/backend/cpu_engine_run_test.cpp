// Runs on the real CPU engine, checked against a plain state-vector
// simulation written with textbook gate matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend/shot_storage.hpp"
#include "backend_test_support.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "engine/dense_reference.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using Matrix2 = Eigen::Matrix2cd;
using Matrix4 = Eigen::Matrix4cd;
using testing::DenseState;
using testing::MaxDistance;
// The imaginary unit, used by the reference gate matrices and by the expected phases in the tests
// below.
const std::complex<double> I(0.0, 1.0);

// Runs circuit for the given number of shots on the named backend and returns the filled Result.
// PrepareForRun comes first, so the engine record and the shot driver both see the prepared
// circuit. The Result is given the circuit's address before the shots run into it.
std::shared_ptr<Result> RunOn(const std::string& backend, QuantumCircuit& circuit, uint64_t shots,
                              bool doublePrecision, bool parallel = false, MeasurementDataFile* file = nullptr) {
  testing::PrepareForRun(circuit, shots);
  RunSettings settings = testing::BackendRunSettings(doublePrecision);
  settings.backend_name = backend;
  // The GPU engine keeps its state to the end of every shot.
  settings.transfer_to_cpu = false;
  // Parallel runs get four worker threads and sequential runs get one, so the parallel tests
  // exercise concurrent shots.
  settings.parallel_shots = parallel;
  settings.worker_threads = parallel ? 4 : 1;
  // The engine record is built only after every setting above is in place, so it sees the backend
  // name, precision and shot mode chosen here.
  RunEngine engine = EngineRecordForRun(circuit, settings);
  auto result = std::make_shared<Result>();
  result->SetCircuit(&circuit);
  // file is passed straight through. Only the data-file test gives one; every other caller leaves
  // it as nullptr.
  RunShotsIntoResult(engine, circuit, shots, *result, file);
  return result;
}

std::shared_ptr<Result> RunOnCpu(QuantumCircuit& circuit, uint64_t shots, bool doublePrecision,
                                 bool parallel = false, MeasurementDataFile* file = nullptr) {
  // cedar_zentrix is a backend name that the factory test maps to the CPU family in both
  // precisions.
  return RunOn("cedar_zentrix", circuit, shots, doublePrecision, parallel, file);
}

// Every count within five standard deviations of its expectation, and no
// outcome of probability 0.
void ExpectCountsFollow(const std::map<std::string, uint64_t>& counts, const std::vector<double>& probabilities,
                        uint64_t shots) {
  // Outcome width is log2 of the table size, so probabilities must hold 2^n entries: 4 entries
  // give width 2.
  const size_t width = static_cast<size_t>(std::log2(probabilities.size()));
  uint64_t total = 0;
  // Every outcome string must be exactly width bits long, and the counts must add up to the shot
  // count.
  for (const auto& [bits, count] : counts) {
    ASSERT_EQ(bits.size(), width);
    total += count;
  }
  EXPECT_EQ(total, shots);
  for (size_t index = 0; index < probabilities.size(); ++index) {
    // Builds the bit string with bit 0 as the rightmost character: with width 2, index 1 gives
    // "01" and index 2 gives "10".
    std::string bits(width, '0');
    for (size_t b = 0; b < width; ++b)
      if ((index >> b) & 1) bits[width - 1 - b] = '1';
    const auto found = counts.find(bits);
    // An outcome missing from counts is treated as observed zero times.
    const double observed = found == counts.end() ? 0.0 : static_cast<double>(found->second);
    const double p = probabilities[index];
    // With 2000 shots and p = 0.5, the allowance is 5 * sqrt(500) ≈ 111.8. When p is 0 or 1 the
    // allowance shrinks to 1e-9, so the count must be exact.
    const double spread = 5.0 * std::sqrt(shots * p * (1 - p)) + 1e-9;
    EXPECT_NEAR(observed, shots * p, spread) << bits;
  }
}

// Squared magnitudes, kept in the same index order as the amplitudes.
std::vector<double> Probabilities(const std::vector<std::complex<double>>& amplitudes) {
  std::vector<double> probabilities;
  for (const auto& a : amplitudes) probabilities.push_back(std::norm(a));
  return probabilities;
}

// Single-precision runs get a much looser bound than double-precision ones, because rounding
// builds up over many gates.
double Tolerance(bool doublePrecision) { return doublePrecision ? 1e-9 : 2e-4; }

// The comma initializer fills row by row, so this reads [[cos, -i sin], [-i sin, cos]] of the half
// angle.
Matrix2 Rx(double t) {
  Matrix2 m;
  m << std::cos(t / 2), -I * std::sin(t / 2), -I * std::sin(t / 2), std::cos(t / 2);
  return m;
}
// Rows are [[cos, -sin], [sin, cos]] of the half angle, so Ry(pi) maps |0> to |1>.
Matrix2 Ry(double t) {
  Matrix2 m;
  m << std::cos(t / 2), -std::sin(t / 2), std::sin(t / 2), std::cos(t / 2);
  return m;
}
// Serves Z, S, Sdg, T, Tdg, Rz and P, each of which only rescales |0> and |1>.
Matrix2 Diagonal(std::complex<double> a, std::complex<double> b) {
  Matrix2 m;
  m << a, 0, 0, b;
  return m;
}
// The 1/sqrt(2) factor keeps the matrix unitary.
Matrix2 Hadamard() {
  Matrix2 m;
  m << 1, 1, 1, -1;
  return m / std::sqrt(2.0);
}
Matrix2 PauliX() {
  Matrix2 m;
  m << 0, 1, 1, 0;
  return m;
}
Matrix2 PauliY() {
  Matrix2 m;
  m << 0, -I, I, 0;
  return m;
}
// Squares to PauliX: the diagonal gives ((1+i)^2 + (1-i)^2)/4 = 0, and the off-diagonal gives
// 2(1+i)(1-i)/4 = 1.
Matrix2 SqrtX() {
  Matrix2 m;
  m << 1.0 + I, 1.0 - I, 1.0 - I, 1.0 + I;
  return m / 2.0;
}
// Basis index = value of the first (control) qubit + 2 * value of the second.
Matrix4 Controlled(const Matrix2& u) {
  // Only indices 1 and 3, where the control bit is 1, are touched. For Controlled(PauliX), index 1
  // (control 1, target 0) goes to 3.
  Matrix4 m = Matrix4::Identity();
  m(1, 1) = u(0, 0);
  m(1, 3) = u(0, 1);
  m(3, 1) = u(1, 0);
  m(3, 3) = u(1, 1);
  return m;
}
Matrix4 Swap() {
  Matrix4 m = Matrix4::Zero();
  // Exchanges indices 1 and 2, the states where the two qubits differ; indices 0 and 3 stay as
  // they are.
  m(0, 0) = m(1, 2) = m(2, 1) = m(3, 3) = 1;
  return m;
}

// One gate kind: how a circuit adds it and what the reference applies.
struct GateKind {
  const char* name;
  // Either 1 or 2, matching the adapter that built the kind.
  int qubits;
  // Every kind shares one signature. One-qubit kinds ignore the second qubit, and fixed gates
  // ignore the angle.
  std::function<void(QuantumCircuit&, int64_t, int64_t, double)> add;
  std::function<void(DenseState&, size_t, size_t, double)> apply;
};

// Builds 13 one-qubit and 5 two-qubit kinds. Each kind pairs the circuit call with the matrix that
// the reference applies for the same arguments.
std::vector<GateKind> GateKinds() {
  auto one = [](const char* name, std::function<void(QuantumCircuit&, int64_t, double)> add,
                std::function<Matrix2(double)> matrix) {
    // Adapts a one-qubit adder to the shared four-argument form by dropping the second qubit. The
    // matrix is rebuilt from the angle on every apply.
    return GateKind{name, 1, [add](QuantumCircuit& c, int64_t q, int64_t, double t) { add(c, q, t); },
                    [matrix](DenseState& s, size_t q, size_t, double t) { s.Apply(matrix(t), q); }};
  };
  auto two = [](const char* name, std::function<void(QuantumCircuit&, int64_t, int64_t, double)> add,
                std::function<Matrix4(double)> matrix) {
    // a is passed first, matching the first (control) qubit of the Controlled layout, and b
    // second.
    return GateKind{name, 2, add, [matrix](DenseState& s, size_t a, size_t b, double t) { s.Apply(matrix(t), a, b); }};
  };
  return {
      one("h", [](QuantumCircuit& c, int64_t q, double) { c.h(q); }, [](double) { return Hadamard(); }),
      one("x", [](QuantumCircuit& c, int64_t q, double) { c.x(q); }, [](double) { return PauliX(); }),
      one("y", [](QuantumCircuit& c, int64_t q, double) { c.y(q); }, [](double) { return PauliY(); }),
      one("z", [](QuantumCircuit& c, int64_t q, double) { c.z(q); }, [](double) { return Diagonal(1, -1); }),
      one("s", [](QuantumCircuit& c, int64_t q, double) { c.s(q); }, [](double) { return Diagonal(1, I); }),
      one("sdg", [](QuantumCircuit& c, int64_t q, double) { c.sdg(q); }, [](double) { return Diagonal(1, -I); }),
      one("t", [](QuantumCircuit& c, int64_t q, double) { c.t(q); },
          [](double) { return Diagonal(1, std::exp(I * M_PI / 4.0)); }),
      one("tdg", [](QuantumCircuit& c, int64_t q, double) { c.tdg(q); },
          [](double) { return Diagonal(1, std::exp(-I * M_PI / 4.0)); }),
      one("sx", [](QuantumCircuit& c, int64_t q, double) { c.sx(q); }, [](double) { return SqrtX(); }),
      one("rx", [](QuantumCircuit& c, int64_t q, double t) { c.rx(t, q); }, Rx),
      one("ry", [](QuantumCircuit& c, int64_t q, double t) { c.ry(t, q); }, Ry),
      one("rz", [](QuantumCircuit& c, int64_t q, double t) { c.rz(t, q); },
          [](double t) { return Diagonal(std::exp(-I * t / 2.0), std::exp(I * t / 2.0)); }),
      one("p", [](QuantumCircuit& c, int64_t q, double t) { c.p(t, q); },
          [](double t) { return Diagonal(1, std::exp(I * t)); }),
      two("cx", [](QuantumCircuit& c, int64_t a, int64_t b, double) { c.cx(a, b); },
          [](double) { return Controlled(PauliX()); }),
      two("cz", [](QuantumCircuit& c, int64_t a, int64_t b, double) { c.cz(a, b); },
          [](double) { return Controlled(Diagonal(1, -1)); }),
      two("cry", [](QuantumCircuit& c, int64_t a, int64_t b, double t) { c.cry(t, a, b); },
          [](double t) { return Controlled(Ry(t)); }),
      two("cp", [](QuantumCircuit& c, int64_t a, int64_t b, double t) { c.cp(t, a, b); },
          [](double t) { return Controlled(Diagonal(1, std::exp(I * t))); }),
      two("swap", [](QuantumCircuit& c, int64_t a, int64_t b, double) { c.swap(a, b); },
          [](double) { return Swap(); }),
  };
}

// A random circuit of one- and two-qubit gates and its reference state. The
// gate matrices are built in the run's precision, as a run prepared by its
// backend builds them.
struct RandomCircuit {
  // The circuit under test, built gate by gate in step with reference.
  std::unique_ptr<QuantumCircuit> circuit;
  DenseState reference;
};

// The same seed always yields the same circuit. qubits must be at least 2, since b is drawn modulo
// qubits - 1.
RandomCircuit MakeRandomCircuit(uint64_t seed, size_t qubits, int gates, bool doublePrecision) {
  testing::PrecisionScope precision(doublePrecision);
  // The static table is built once and shared by every call.
  static const auto kinds = GateKinds();
  std::mt19937_64 rng(seed);
  // MakeTestCircuit's second argument is the clbit count, as the factory test shows, so there is
  // one clbit per qubit.
  RandomCircuit made{testing::MakeTestCircuit(qubits, qubits), DenseState(qubits)};
  for (int g = 0; g < gates; ++g) {
    const GateKind& kind = kinds[rng() % kinds.size()];
    const size_t a = rng() % qubits;
    // b is drawn from the qubits - 1 values other than a, then shifted past a. With 3 qubits and a
    // = 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
    size_t b = rng() % (qubits - 1);
    if (b >= a) ++b;
    // An angle is drawn for every gate, even fixed ones that ignore it.
    const double angle = std::uniform_real_distribution<double>(-M_PI, M_PI)(rng);
    // Circuit and reference receive the same qubits and angle, so their states stay in step.
    kind.add(*made.circuit, static_cast<int64_t>(a), static_cast<int64_t>(b), angle);
    kind.apply(made.reference, a, b, angle);
  }
  return made;
}

TEST(CpuEngineRun, StatevectorsOfRandomCircuitsMatchTheReference) {
  for (int trial = 0; trial < 6; ++trial) {
    // Trials cover 2, 3, 4, 5, 2 and 3 qubits.
    const size_t qubits = 2 + trial % 4;
    for (bool doublePrecision : {false, true}) {
      // The circuit is rebuilt for each precision, so its matrices are always made under the
      // matching precision scope.
      auto [circuit, reference] = MakeRandomCircuit(2024 + trial, qubits, 40, doublePrecision);
      for (uint64_t shots : {1, 3}) {
        SCOPED_TRACE("trial " + std::to_string(trial) + (doublePrecision ? " double" : " float") + " shots " +
                     std::to_string(shots));
        auto result = RunOnCpu(*circuit, shots, doublePrecision);
        EXPECT_LT(MaxDistance(result->get_statevector(), reference.amplitudes()), Tolerance(doublePrecision));
        // With no measurement in the circuit, each shot's memory is expected to read all zeros,
        // one character per clbit.
        EXPECT_EQ(result->get_memory(), std::vector<std::string>(shots, std::string(qubits, '0')));
      }
    }
  }
}

TEST(CpuEngineRun, BellAndGhzStatesWithGlobalPhase) {
  for (size_t qubits : {2u, 5u}) {
    auto circuit = testing::MakeTestCircuit(qubits, qubits);
    // The global phase multiplies every amplitude, so both nonzero entries carry e^(0.3i).
    circuit->global_phase = 0.3;
    circuit->h(0);
    for (size_t q = 1; q < qubits; ++q) circuit->cx(static_cast<int64_t>(q - 1), static_cast<int64_t>(q));
    std::vector<std::complex<double>> expected(size_t{1} << qubits);
    // Only the all-zeros and all-ones indices are nonzero: 0 and 3 for two qubits, 0 and 31 for
    // five.
    expected.front() = expected.back() = std::exp(I * 0.3) / std::sqrt(2.0);
    for (bool doublePrecision : {false, true}) {
      SCOPED_TRACE(std::to_string(qubits) + (doublePrecision ? " double" : " float"));
      auto result = RunOnCpu(*circuit, 2, doublePrecision);
      EXPECT_LT(MaxDistance(result->get_statevector(), expected), Tolerance(doublePrecision));
    }
  }
}

TEST(CpuEngineRun, BellCountsMemoryAndAmplitudes) {
  for (bool doublePrecision : {false, true}) {
    SCOPED_TRACE(doublePrecision ? "double" : "float");
    auto circuit = testing::MakeTestCircuit(2, 2);
    circuit->h(0);
    circuit->cx(0, 1);
    circuit->measure(0, 0);
    circuit->measure(1, 1);

    auto many = RunOnCpu(*circuit, 2000, doublePrecision);
    // Outcomes 01 and 10 have probability 0, so their counts must be exactly zero.
    ExpectCountsFollow(many->get_counts(), {0.5, 0, 0, 0.5}, 2000);
    const auto memory = many->get_memory();
    ASSERT_EQ(memory.size(), 2000u);
    for (const auto& bits : memory) EXPECT_TRUE(bits == "00" || bits == "11") << bits;
    // Later shots restore the state before the measurements: its amplitudes.
    for (const auto& amplitude : many->get_amplitude()) {
      // Each recorded amplitude should have magnitude 1/sqrt(2) ≈ 0.7071, whichever outcome it
      // belongs to.
      EXPECT_NEAR(std::abs(amplitude), 1 / std::sqrt(2.0), Tolerance(doublePrecision));
    }

    // One shot keeps no backup: the amplitude is that of the collapsed state.
    auto one = RunOnCpu(*circuit, 1, doublePrecision);
    ASSERT_EQ(one->get_memory().size(), 1u);
    const auto amplitudes = one->get_amplitude();
    ASSERT_EQ(amplitudes.size(), 1u);
    EXPECT_NEAR(std::abs(amplitudes[0]), 1.0, Tolerance(doublePrecision));
    const std::string outcome = one->get_memory()[0];
    const auto collapsed = one->get_statevector();
    // Outcome "00" collapses onto index 0, and "11" onto index 3.
    EXPECT_NEAR(std::abs(collapsed[outcome == "00" ? 0 : 3]), 1.0, Tolerance(doublePrecision));
  }
}

TEST(CpuEngineRun, SequentialAndParallelShotsFollowTheReferenceDistribution) {
  // The double-precision scope is held for the whole test, around the circuit building and the
  // shots alike.
  testing::PrecisionScope precision(true);
  for (int trial = 0; trial < 3; ++trial) {
    const size_t qubits = 3;
    auto [circuit, reference] = MakeRandomCircuit(99 + trial, qubits, 25, true);
    // Qubit q is measured into clbit q, so the count keys use the same bit order as the reference
    // indices.
    for (size_t q = 0; q < qubits; ++q) circuit->measure(static_cast<int64_t>(q), static_cast<int64_t>(q));
    for (bool parallel : {false, true}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + (parallel ? " parallel" : " sequential"));
      auto result = RunOnCpu(*circuit, 3000, true, parallel);
      ExpectCountsFollow(result->get_counts(), Probabilities(reference.amplitudes()), 3000);
      // The amplitude of each outcome is the reference's, up to the global phase.
      const auto counts = result->get_counts();
      // std::map keeps count keys sorted, and the test reads amplitudes in that same order, with k
      // advancing once per key.
      const auto amplitudes = result->get_amplitude();
      size_t k = 0;
      for (const auto& [bits, count] : counts) {
        // Base-2 parsing turns the leftmost character into the highest bit: "101" gives index 5.
        const size_t index = std::stoul(bits, nullptr, 2);
        // Only magnitudes are compared, so a global phase between engine and reference cannot fail
        // the check.
        EXPECT_NEAR(std::abs(amplitudes[k++]), std::abs(reference.amplitudes()[index]), 1e-9) << bits;
      }
    }
  }
}

TEST(CpuEngineRun, ConditionsReadMeasuredBits) {
  // Qubit 0 is measured into clbit 0, flipped back to 0 when it read 1, and measured into clbit 1.
  auto circuit = testing::MakeTestCircuit(1, 2);
  circuit->h(0);
  circuit->measure(0, 0);
  circuit->x(0)->c_if(int64_t{0}, 1);
  circuit->measure(0, 1);
  auto result = RunOnCpu(*circuit, 1000, true, true);
  // Clbit 1 always reads 0, so only "00" and "01" occur, at index 0 and index 1, each with
  // probability one half.
  ExpectCountsFollow(result->get_counts(), {0.5, 0.5, 0, 0}, 1000);
}

TEST(CpuEngineRun, DataFileLinesCarryThePreMeasurementAmplitude) {
  // The process id in the name keeps concurrent test processes from sharing the file. The file is
  // removed first so that append mode starts from empty.
  const auto path = std::filesystem::temp_directory_path() / ("zentrix_run_file_" + std::to_string(getpid()) + ".txt");
  std::filesystem::remove(path);
  auto circuit = testing::MakeTestCircuit(2, 2);
  circuit->h(0);
  circuit->cx(0, 1);
  circuit->measure(0, 0);
  circuit->measure(1, 1);
  std::mutex fileMutex;
  std::shared_ptr<Result> result;
  {
    std::ofstream stream(path, std::ios::app);
    // The mutex goes with the stream because this run uses four parallel workers.
    MeasurementDataFile file{stream, fileMutex, true};
    result = RunOnCpu(*circuit, 150, true, true, &file);
  }
  // Reading starts only after the block has closed, so the ofstream has been destroyed and its
  // output flushed.
  std::ifstream written(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(written, line);) lines.push_back(line);
  std::filesystem::remove(path);
  const auto memory = result->get_memory();
  // There must be exactly one line per shot, in the same order as the memory.
  ASSERT_EQ(lines.size(), memory.size());
  for (size_t s = 0; s < lines.size(); ++s) {
    const std::string line = lines[s];
    EXPECT_EQ(line.substr(0, 2), memory[s]);
    // Skips the two outcome characters and one separator, leaving the real and imaginary parts.
    std::istringstream fields(line.substr(3));
    double re = 0, im = 0;
    fields >> re >> im;
    EXPECT_NEAR(std::hypot(re, im), 1 / std::sqrt(2.0), 1e-8) << line;
  }
}

// The GPU engine on the host stand-in, run shot by shot through the same
// driver: its results follow those of the CPU engine.
// One shot gives an outcome of the distribution; a hundred follow it.
void ExpectGpuShotsFollow(QuantumCircuit& circuit, const std::vector<double>& probabilities, bool doublePrecision) {
  // A single shot must land on an outcome whose probability exceeds 1e-6, that is, one the
  // distribution allows.
  const auto one = RunOn("birch_zentrix", circuit, 1, doublePrecision)->get_counts();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_GT(probabilities.at(std::stoul(one.begin()->first, nullptr, 2)), 1e-6) << one.begin()->first;
  ExpectCountsFollow(RunOn("birch_zentrix", circuit, 100, doublePrecision)->get_counts(), probabilities, 100);
}

TEST(GpuEngineRun, BellGhzAndRandomCircuitsFollowTheCpuEngine) {
  for (bool doublePrecision : {false, true}) {
    SCOPED_TRACE(doublePrecision ? "double" : "float");
    for (size_t qubits : {2u, 4u}) {
      auto circuit = testing::MakeTestCircuit(qubits, qubits);
      circuit->h(0);
      for (size_t q = 1; q < qubits; ++q) circuit->cx(static_cast<int64_t>(q - 1), static_cast<int64_t>(q));
      // The CPU statevector is taken before the measurements are appended, so it still holds the
      // full superposition.
      const auto cpu = RunOnCpu(*circuit, 1, doublePrecision)->get_statevector();
      for (size_t q = 0; q < qubits; ++q) circuit->measure(static_cast<int64_t>(q), static_cast<int64_t>(q));
      ExpectGpuShotsFollow(*circuit, Probabilities(cpu), doublePrecision);
    }
    for (int trial = 0; trial < 3; ++trial) {
      // Random trials use 3, 4 and 5 qubits, with seeds 77 to 79.
      auto [circuit, reference] = MakeRandomCircuit(77 + trial, 3 + trial, 30, doublePrecision);
      const auto gpu = RunOn("birch_zentrix", *circuit, 1, doublePrecision)->get_statevector();
      const auto cpu = RunOnCpu(*circuit, 1, doublePrecision)->get_statevector();
      // The GPU and CPU statevectors must agree within 1e-10 in double precision and 1e-5 in
      // single.
      EXPECT_LT(MaxDistance(gpu, cpu), doublePrecision ? 1e-10 : 1e-5);
      for (int64_t q = 0; q < 3 + trial; ++q) circuit->measure(q, q);
      ExpectGpuShotsFollow(*circuit, Probabilities(cpu), doublePrecision);
    }
  }
}

// A condition on a classical bit the engine does not have fails the run before
// the instruction runs, on either engine.
TEST(EngineRun, ConditionsOnMissingClassicalBitsFailTheRun) {
  for (const char* backend : {"cedar_zentrix", "birch_zentrix"}) {
    SCOPED_TRACE(backend);
    // The circuit has clbits 0 to 3, so the condition on clbit 9 names a bit that does not exist.
    auto circuit = testing::MakeTestCircuit(2, 4);
    circuit->h(0);
    circuit->x(1)->c_if(int64_t{9}, 1);
    circuit->measure(0, 0);
    // ADD_FAILURE is reached only if the run returns normally. Any other exception type escapes
    // the catch and fails the test on its own.
    try {
      RunOn(backend, *circuit, 1, true);
      ADD_FAILURE() << "the run did not fail";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "Invalid Classical Bit Index: 9");
    }
  }
}

}  // namespace
}  // namespace zentrix
