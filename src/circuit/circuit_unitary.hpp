#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/matrix_types.hpp"

namespace zentrix {

class QuantumCircuit;

// The circuit's unitary in the basis numbered b0 + 2*b1 + ..., b_k the value of
// qubit k: every gate's matrix applied in order (composite blocks through their
// bodies), barriers passed over, the circuit's global phase left out. Empty when
// an instruction is not a gate (a measurement, a reset, a delay) or when the
// circuit has more qubits than a dense matrix should hold (above 10).
std::optional<ComplexMatrixDouble> CircuitUnitary(const QuantumCircuit& circuit);

// unitary = G unitary, G a gate matrix whose basis state numbers its qubits' bits in
// order, acting on the given bit positions of the unitary's basis index.
void ApplyGateToUnitary(const ComplexMatrixDouble& gate, std::span<const int64_t> positions,
                        ComplexMatrixDouble& unitary);

// a = e^(i phi) b for some phi, entry by entry within tolerance.
bool SameUpToGlobalPhase(const ComplexMatrixDouble& a, const ComplexMatrixDouble& b, double tolerance);

}  // namespace zentrix
