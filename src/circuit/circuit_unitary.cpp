// A circuit's dense unitary, for comparing small gate bodies.
#include "circuit/circuit_unitary.hpp"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

namespace {

// Caps the width at 10 qubits, so the unitary holds at most 1024 by 1024 complex entries.
constexpr uint64_t kMaxQubits = 10;

// A matrix that is not 2^k by 2^k for the gate's k qubits, or a qubit outside the circuit, returns
// false, so CircuitUnitary gives no matrix instead of applying it.
bool ApplyGate(const Instruction& gate, uint64_t width, ComplexMatrixDouble& unitary) {
  const auto local = static_cast<Eigen::Index>(uint64_t{1} << gate.qubits.size());
  if (gate.matrix.rows() != local || gate.matrix.cols() != local) return false;
  for (int64_t q : gate.qubits) {
    if (q < 0 || static_cast<uint64_t>(q) >= width) return false;
  }
  ApplyGateToUnitary(gate.matrix, gate.qubits, unitary);
  return true;
}

// Applies a list in order onto one unitary and recurses into composite bodies. Barriers are passed
// over, while any other instruction without a matrix (measure, reset, delay) stops the walk with
// false.
bool ApplyList(const InstructionList& list, uint64_t width, ComplexMatrixDouble& unitary) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      if (!ApplyList(instruction->nested, width, unitary)) return false;
      // A block's phase is a scalar, so applying it after the body gives the same result as
      // applying it anywhere inside.
      if (instruction->global_phase != 0.0) unitary *= std::polar(1.0, instruction->global_phase);
      continue;
    }
    if (instruction->opcode == GateBarrier || instruction->opcode == GateBarrierAlt) continue;
    if (instruction->matrix.size() == 0 || !ApplyGate(*instruction, width, unitary)) return false;
  }
  return true;
}

}  // namespace

// For each base index with all target bits clear, gathers the 2^k rows that differ only in those
// bits and replaces every column's slice by gate times slice. Bit b of local index j sets bit
// positions[b]: with positions {2, 0}, j = 1 is row base|4 and j = 2 is row base|1.
void ApplyGateToUnitary(const ComplexMatrixDouble& gate, std::span<const int64_t> positions,
                        ComplexMatrixDouble& unitary) {
  const size_t k = positions.size();
  const auto local = static_cast<Eigen::Index>(uint64_t{1} << k);
  const auto dimension = static_cast<uint64_t>(unitary.rows());
  uint64_t mask = 0;
  for (int64_t q : positions) mask |= uint64_t{1} << q;
  std::vector<uint64_t> rows(static_cast<size_t>(local));
  Eigen::VectorXcd slice(local);
  for (uint64_t base = 0; base < dimension; ++base) {
    if ((base & mask) != 0) continue;
    for (Eigen::Index j = 0; j < local; ++j) {
      uint64_t row = base;
      for (size_t b = 0; b < k; ++b) {
        if ((static_cast<uint64_t>(j) >> b) & 1U) row |= uint64_t{1} << positions[b];
      }
      rows[static_cast<size_t>(j)] = row;
    }
    for (Eigen::Index column = 0; column < unitary.cols(); ++column) {
      for (Eigen::Index j = 0; j < local; ++j) slice(j) = unitary(static_cast<Eigen::Index>(rows[j]), column);
      const Eigen::VectorXcd mixed = gate * slice;
      for (Eigen::Index j = 0; j < local; ++j) unitary(static_cast<Eigen::Index>(rows[j]), column) = mixed(j);
    }
  }
}

std::optional<ComplexMatrixDouble> CircuitUnitary(const QuantumCircuit& circuit) {
  const auto width = static_cast<uint64_t>(circuit.total_qubits);
  if (width == 0 || width > kMaxQubits) return std::nullopt;
  const auto dimension = static_cast<Eigen::Index>(uint64_t{1} << width);
  ComplexMatrixDouble unitary = ComplexMatrixDouble::Identity(dimension, dimension);
  if (!ApplyList(circuit.instruction_list, width, unitary)) return std::nullopt;
  return unitary;
}

// Rejects on shape, then compares a with ratio times b, the ratio read at b's largest entry. When
// b is everywhere below tolerance, a must be too. Example: a = i b gives ratio i, modulus 1 and a
// zero difference, so the result is true.
bool SameUpToGlobalPhase(const ComplexMatrixDouble& a, const ComplexMatrixDouble& b, double tolerance) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
  // The phase from the largest entry of b, where it is best defined.
  Eigen::Index row = 0;
  Eigen::Index column = 0;
  b.cwiseAbs().maxCoeff(&row, &column);
  if (std::abs(b(row, column)) < tolerance) return a.isZero(tolerance);
  const std::complex<double> ratio = a(row, column) / b(row, column);
  if (std::abs(std::abs(ratio) - 1.0) > tolerance) return false;
  return ((a - ratio * b).cwiseAbs().maxCoeff()) <= tolerance;
}

}  // namespace zentrix
