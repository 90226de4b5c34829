#pragma once
#include <memory>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// A copy of the circuit (named as it) in which qubit i becomes qubit n-1-i in
// every instruction, composite bodies included, and in the qubit-used flags.
// Classical bits and conditions stay.
std::unique_ptr<QuantumCircuit> ReverseBits(const QuantumCircuit& source);

// An instruction-free copy of the circuit (named as it) holding copies of the
// source's top-level instructions in the opposite order; composite bodies keep
// their own order.
std::unique_ptr<QuantumCircuit> ReverseOps(const QuantumCircuit& source);

}  // namespace zentrix
