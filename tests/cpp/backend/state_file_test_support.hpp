#pragma once
// Shared set-up of the system-state file tests: a scratch folder, a finished
// run on the CPU engine whose state is known independently, and the register
// running totals.
#include <stdlib.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backend/core_engine.hpp"
#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend_test_support.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "circuit/registers.hpp"
#include "engine/dense_reference.hpp"

namespace zentrix::testing {

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrix_state_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A saved file as a writer before the checksum section made it (its last 16
// bytes gone): the checks behind the checksum see every edit of it.
inline std::vector<char> WithoutChecksum(std::vector<char> bytes) {
  bytes.resize(bytes.size() - 16);
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  // A new file rather than a truncated one: some file systems flush on every truncation.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RegisterTotals {
  int32_t quantum = QuantumRegisterTotal.load();
  int32_t ancilla = AncillaRegisterTotal.load();
  int32_t classical = ClassicalRegisterTotal.load();
  bool operator==(const RegisterTotals&) const = default;
};

// A circuit of two quantum registers (2 and 1 qubits), one ancilla register and
// two classical registers, with a measurement-free entangling body, and the
// same body on the plain state-vector reference.
struct KnownCircuit {
  std::unique_ptr<QuantumCircuit> circuit;
  DenseState reference{4};
};

inline KnownCircuit MakeKnownCircuit(const std::string& name = "known") {
  QuantumRegister qa(2, "qa");
  QuantumRegister qb(1, "qb");
  AncillaRegister anc(1, "anc");
  ClassicalRegister ca(2, "ca");
  ClassicalRegister cb(1, "cb");
  // Matrices in double precision whatever the process-wide setting is.
  const PrecisionScope precision(true);
  KnownCircuit known;
  known.circuit = MakeCircuitFromRegisters({&qa, &qb, &anc, &ca, &cb}, name, 0.0);
  QuantumCircuit& c = *known.circuit;
  c.h(0);
  c.cx(0, 1);
  c.ry(0.7, 2);
  c.cx(2, 3);
  c.rz(-1.1, 3);
  c.cx(1, 2);

  const double s = std::sqrt(0.5);
  const std::complex<double> i(0.0, 1.0);
  Eigen::Matrix2cd h;
  h << s, s, s, -s;
  Eigen::Matrix2cd ry;
  ry << std::cos(0.35), -std::sin(0.35), std::sin(0.35), std::cos(0.35);
  Eigen::Matrix2cd rz;
  rz << std::exp(i * 0.55), 0, 0, std::exp(-i * 0.55);
  // Control is the low qubit of the pair: basis 2*target + control.
  Eigen::Matrix4cd cx;
  cx << 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0;
  known.reference.Apply(h, 0);
  known.reference.Apply(cx, 0, 1);
  known.reference.Apply(ry, 2);
  known.reference.Apply(cx, 2, 3);
  known.reference.Apply(rz, 3);
  known.reference.Apply(cx, 1, 2);
  return known;
}

// Runs the circuit once on the CPU engine of the given precision; the result
// keeps the engine record.
inline std::shared_ptr<Result> RunOnce(QuantumCircuit& circuit, bool doublePrecision, uint64_t shots = 1) {
  PrepareForRun(circuit, shots);
  RunEngine engine = EngineRecordForRun(circuit, BackendRunSettings(doublePrecision));
  auto result = std::make_shared<Result>();
  result->SetCircuit(&circuit);
  RunShotsIntoResult(engine, circuit, shots, *result, nullptr);
  return result;
}

// Largest distance between two state vectors after aligning their global phases.
inline double PhaseFreeDistance(const std::vector<std::complex<double>>& a, const std::vector<std::complex<double>>& b) {
  if (a.size() != b.size()) return INFINITY;
  size_t k = 0;
  for (size_t j = 0; j < b.size(); ++j)
    if (std::abs(b[j]) > std::abs(b[k])) k = j;
  const std::complex<double> turn = std::abs(a[k]) > 0 ? (b[k] / a[k]) / std::abs(b[k] / a[k]) : 1.0;
  double distance = 0;
  for (size_t j = 0; j < a.size(); ++j) distance = std::max(distance, std::abs(a[j] * turn - b[j]));
  return distance;
}

inline std::shared_ptr<CoreEngine> RecordOf(const QuantumCircuit& circuit) {
  return std::dynamic_pointer_cast<CoreEngine>(circuit.LockAttachedEngine());
}

}  // namespace zentrix::testing
