#pragma once
#include <cstdint>
#include <utility>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Renumbers the qubits of the circuit's measurement-free prefix (the top-level
// instructions before the first measure, reset or block holding one, with the
// bodies of the blocks among them) so that qubits meeting in two-qubit
// instructions get indices close to each other. Instructions from the first
// measurement on keep their indices: a run applies the renumbering's inverse
// there, when the engine returns to circuit order. The renumbering (entry q:
// the new index of qubit q, composed with the one an earlier call made) becomes
// the circuit's optimized_layout and final_layout.
//
// Writes "OptimizeForNearestNeighbor Initial cost: <c>" to standard output, the
// final adjacency matrix through PrintToUser, then " Final cost: <c>" and a
// line end to standard output. Returns the prefix's cost before and after, or
// (-1, -1) with the circuit unchanged when no renumbering could be made (a
// qubit index outside the circuit).
std::pair<int64_t, int64_t> OptimizeForNearestNeighbor(QuantumCircuit& circuit);

}  // namespace zentrix
