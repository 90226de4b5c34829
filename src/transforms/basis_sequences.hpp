#pragma once
// Fixed sequences of basis gates written as data: the bodies of the Toffoli-family
// blocks are tables of these steps, appended by one loop.
#include <cstdint>
#include <span>
#include <string>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

enum class BasisGate : uint8_t {
  H,
  T,
  Tdg,
  Cx,        // control first, target second
  P,         // p(angle)
  U1,        // u1(angle)
  U2ZeroPi,  // u2(0, pi): the Hadamard as a u2
  Cu1,       // cu1(angle), control first
};

// One basis gate on the operands qubits[first] (and qubits[second] for the
// two-qubit gates) of the sequence.
struct BasisStep {
  BasisGate gate;
  uint8_t first;
  uint8_t second;
  double angle;
};

// Appends the steps in order to `target` through the circuit's appenders (their
// exceptions pass). Returns the first nonzero status of an appender, else 0.
int32_t AppendBasisSteps(QuantumCircuit& circuit, std::span<const BasisStep> steps, std::span<const uint64_t> qubits,
                         InstructionList& target, const std::string& label);

}  // namespace zentrix
