#pragma once
#include <optional>

#include "foundation/matrix_types.hpp"

namespace zentrix {

class QuantumCircuit;

// The circuit's unitary in the basis numbered b0 + 2*b1 + ..., b_k the value of
// qubit k: every gate's matrix applied in order (composite blocks through their
// bodies), barriers passed over, the circuit's global phase left out. Empty when
// an instruction is not a gate (a measurement, a reset, a delay) or when the
// circuit has more qubits than a dense matrix should hold (above 10).
std::optional<ComplexMatrixDouble> CircuitUnitary(const QuantumCircuit& circuit);

// a = e^(i phi) b for some phi, entry by entry within tolerance.
bool SameUpToGlobalPhase(const ComplexMatrixDouble& a, const ComplexMatrixDouble& b, double tolerance);

}  // namespace zentrix
