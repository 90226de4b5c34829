#pragma once
// Dense references for the transformation tests: the unitary an instruction list
// stores (its opcodes, qubits and matrices, composite bodies in place), and
// target matrices built from first principles.
#include <gtest/gtest.h>

#include <Eigen/Core>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/gates.hpp"

namespace zentrix::testing {

using Dense = Eigen::MatrixXcd;
using Complex = std::complex<double>;

// Basis index i: bit q is the value of qubit q.
inline bool Bit(uint64_t index, int64_t qubit) { return ((index >> qubit) & 1U) != 0; }

// Left-multiplies `unitary` (acting on `qubits` qubits) by the instruction.
inline void ApplyInstruction(const Instruction& instruction, Dense& unitary) {
  const Eigen::Index dim = unitary.rows();
  if (instruction.IsComposite()) {
    for (const InstructionPtr& inner : instruction.nested) ApplyInstruction(*inner, unitary);
    return;
  }
  if (instruction.opcode == GateBarrier || instruction.opcode == GateBarrierAlt) return;
  ASSERT_TRUE(instruction.param_names.empty()) << "unbound instruction of opcode " << instruction.opcode;
  // The matrix as the engines read it: the one given is authoritative.
  Dense gate =
      instruction.double_precision ? Dense(instruction.matrix) : Dense(instruction.matrix_float.cast<Complex>());
  // cu1 keeps its angle, not its phase, at (3,3).
  if (instruction.opcode == GateCu1) gate(3, 3) = std::polar(1.0, gate(3, 3).real());
  const std::vector<int64_t>& q = instruction.qubits;
  ASSERT_EQ(gate.rows(), Eigen::Index{1} << q.size()) << "opcode " << instruction.opcode;
  Dense result = Dense::Zero(dim, dim);
  for (Eigen::Index column = 0; column < dim; ++column) {
    for (Eigen::Index row = 0; row < dim; ++row) {
      const Complex amplitude = unitary(row, column);
      if (amplitude == Complex(0.0)) continue;
      // The gate's local index of this basis state, then every output of the gate.
      uint64_t local = 0;
      uint64_t rest = static_cast<uint64_t>(row);
      for (size_t k = 0; k < q.size(); ++k) {
        if (Bit(rest, q[k])) local |= uint64_t{1} << k;
        rest &= ~(uint64_t{1} << q[k]);
      }
      for (uint64_t out = 0; out < (uint64_t{1} << q.size()); ++out) {
        uint64_t index = rest;
        for (size_t k = 0; k < q.size(); ++k) {
          if ((out >> k) & 1U) index |= uint64_t{1} << q[k];
        }
        result(static_cast<Eigen::Index>(index), column) +=
            gate(static_cast<Eigen::Index>(out), static_cast<Eigen::Index>(local)) * amplitude;
      }
    }
  }
  unitary = result;
}

inline Dense ListUnitary(const InstructionList& list, int64_t qubits) {
  Dense unitary = Dense::Identity(int64_t{1} << qubits, int64_t{1} << qubits);
  for (const InstructionPtr& instruction : list) ApplyInstruction(*instruction, unitary);
  return unitary;
}

inline Dense CircuitUnitary(const QuantumCircuit& circuit) {
  return ListUnitary(circuit.instruction_list, circuit.total_qubits);
}

// `gate` on the target qubit when every control is 1, on `qubits` qubits.
inline Dense ControlledTarget(const Eigen::Matrix2cd& gate, const std::vector<int64_t>& controls, int64_t target,
                              int64_t qubits) {
  const int64_t dim = int64_t{1} << qubits;
  Dense result = Dense::Identity(dim, dim);
  for (int64_t column = 0; column < dim; ++column) {
    bool all = true;
    for (int64_t c : controls) all = all && Bit(static_cast<uint64_t>(column), c);
    if (!all) continue;
    const int64_t zero = column & ~(int64_t{1} << target);
    const int64_t one = zero | (int64_t{1} << target);
    const int local = Bit(static_cast<uint64_t>(column), target) ? 1 : 0;
    result(column, column) = 0.0;
    result(zero, column) = gate(0, local);
    result(one, column) = gate(1, local);
  }
  return result;
}

// The swap of qubits a and b when every control is 1.
inline Dense ControlledSwap(const std::vector<int64_t>& controls, int64_t a, int64_t b, int64_t qubits) {
  const int64_t dim = int64_t{1} << qubits;
  Dense result = Dense::Zero(dim, dim);
  for (int64_t column = 0; column < dim; ++column) {
    bool all = true;
    for (int64_t c : controls) all = all && Bit(static_cast<uint64_t>(column), c);
    int64_t row = column;
    if (all && Bit(static_cast<uint64_t>(column), a) != Bit(static_cast<uint64_t>(column), b)) {
      row = column ^ (int64_t{1} << a) ^ (int64_t{1} << b);
    }
    result(row, column) = 1.0;
  }
  return result;
}

// exp(-i theta/2 X(a) X(b)).
inline Dense Rxx(double theta, int64_t a, int64_t b, int64_t qubits) {
  const int64_t dim = int64_t{1} << qubits;
  Dense result = Dense::Zero(dim, dim);
  for (int64_t column = 0; column < dim; ++column) {
    result(column, column) = std::cos(theta / 2);
    result(column ^ (int64_t{1} << a) ^ (int64_t{1} << b), column) = Complex(0.0, -std::sin(theta / 2));
  }
  return result;
}

// One-qubit targets written out from their definitions.
inline Eigen::Matrix2cd Mat2(Complex a, Complex b, Complex c, Complex d) {
  Eigen::Matrix2cd m;
  m << a, b, c, d;
  return m;
}
inline Complex Phase(double angle) { return std::polar(1.0, angle); }
inline Eigen::Matrix2cd PauliX() { return Mat2(0, 1, 1, 0); }
inline Eigen::Matrix2cd PauliY() { return Mat2(0, Complex(0, -1), Complex(0, 1), 0); }
inline Eigen::Matrix2cd PauliZ() { return Mat2(1, 0, 0, -1); }
inline Eigen::Matrix2cd Hadamard() { return Mat2(1, 1, 1, -1) / std::sqrt(2.0); }
inline Eigen::Matrix2cd PhaseGate(double angle) { return Mat2(1, 0, 0, Phase(angle)); }
inline Eigen::Matrix2cd SqrtX() { return Mat2(Complex(1, 1), Complex(1, -1), Complex(1, -1), Complex(1, 1)) / 2.0; }
inline Eigen::Matrix2cd RotX(double t) {
  return Mat2(std::cos(t / 2), Complex(0, -std::sin(t / 2)), Complex(0, -std::sin(t / 2)), std::cos(t / 2));
}
inline Eigen::Matrix2cd RotY(double t) {
  return Mat2(std::cos(t / 2), -std::sin(t / 2), std::sin(t / 2), std::cos(t / 2));
}
inline Eigen::Matrix2cd RotZ(double t) { return Mat2(Phase(-t / 2), 0, 0, Phase(t / 2)); }
inline Eigen::Matrix2cd U3(double t, double p, double l) {
  return Mat2(std::cos(t / 2), -Phase(l) * std::sin(t / 2), Phase(p) * std::sin(t / 2), Phase(p + l) * std::cos(t / 2));
}

inline double MaxDifference(const Dense& a, const Dense& b) { return (a - b).cwiseAbs().maxCoeff(); }

inline double Tolerance(bool double_precision) { return double_precision ? 1e-12 : 2e-5; }

}  // namespace zentrix::testing
