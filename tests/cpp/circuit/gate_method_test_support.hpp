#pragma once
// Shared by the gate-method tests: precision scopes, small circuits, and the
// view of an appended instruction's matrix in storage order.
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/attached_engine.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix::testing {

// The text of the RunTimeError a call raises, or "no error".
template <class Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "no error";
}

// Stands in for a run's engine record: remembers every classical-bit resize.
class ClbitResizeRecorder : public AttachedEngine {
 public:
  void SetNumClbits(size_t n) override { resizes.push_back(n); }
  std::vector<size_t> resizes;
};

// Sets DoublePrecisionEnabled for one test and puts the old value back.
class PrecisionScope {
 public:
  explicit PrecisionScope(bool double_precision) : saved_(DoublePrecisionEnabled.load()) {
    DoublePrecisionEnabled.store(double_precision);
  }
  ~PrecisionScope() { DoublePrecisionEnabled.store(saved_); }
  PrecisionScope(const PrecisionScope&) = delete;
  PrecisionScope& operator=(const PrecisionScope&) = delete;

 private:
  bool saved_;
};

// A circuit of `qubits` qubits in register q and `ancillas` ancillas in register a.
inline std::unique_ptr<QuantumCircuit> MakeCircuit(int32_t qubits, int32_t ancillas = 0) {
  std::vector<AncillaRegisterPtr> ancilla;
  if (ancillas > 0) ancilla.push_back(std::make_shared<AncillaRegister>(ancillas, "a"));
  return std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(qubits, "q")}, ancilla,
      std::vector<ClassicalRegisterPtr>{}, "t", 0.0);
}

// The matrix entries in storage order: m00, m10, m01, m11.
template <class Real>
std::array<std::complex<Real>, 4> StorageOrder(const ComplexMatrix<Real>& m) {
  EXPECT_EQ(m.rows(), 2);
  EXPECT_EQ(m.cols(), 2);
  if (m.size() != 4) return {};
  return {m.data()[0], m.data()[1], m.data()[2], m.data()[3]};
}

// One line of a reference file written by tests/data/make_gate_matrices.py: a
// gate, its arguments, whether they are exact in single precision, and its
// Entries matrix entries in storage order.
template <size_t Entries>
struct ReferenceRow {
  std::string gate;
  std::vector<double> args;
  bool float_exact = false;
  std::array<std::complex<double>, Entries> matrix;
};

template <size_t Entries>
std::vector<ReferenceRow<Entries>> ReadReferenceRows(const std::string& file_name) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/" + file_name);
  EXPECT_TRUE(file.good()) << "missing tests/data/" << file_name;
  std::vector<ReferenceRow<Entries>> rows;
  std::string text;
  while (std::getline(file, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    ReferenceRow<Entries> row;
    size_t count = 0;
    fields >> row.gate >> count;
    row.args.resize(count);
    for (double& arg : row.args) fields >> arg;
    int exact = 0;
    fields >> exact;
    row.float_exact = exact == 1;
    for (std::complex<double>& entry : row.matrix) {
      double re = 0, im = 0;
      fields >> re >> im;
      entry = {re, im};
    }
    EXPECT_FALSE(fields.fail()) << text;
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::shared_ptr<Instruction>> Instructions(const QuantumCircuit& circuit) {
  return {circuit.instruction_list.begin(), circuit.instruction_list.end()};
}

// Whether every entry of the other-precision matrix is this one converted.
inline bool MatricesAgree(const Instruction& instruction) {
  if (instruction.double_precision) return instruction.matrix_float == instruction.matrix.cast<std::complex<float>>();
  return instruction.matrix == instruction.matrix_float.cast<std::complex<double>>();
}

}  // namespace zentrix::testing
