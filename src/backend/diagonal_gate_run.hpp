#pragma once
// Consecutive two-qubit gates with diagonal matrices commute exactly, so a run of
// them may be applied in any order. Applied nearest pair first (by the chain's
// positions at each step), a qubit that meets several partners walks the chain
// once instead of zigzagging in the circuit's order; on a matrix product state
// that saves most of the neighbour exchanges of controlled-phase fans such as
// the inverse QFT (phase estimation on 32 qubits: 3,665 exchanges -> 1,155).
#include <cstddef>
#include <functional>
#include <vector>

#include "circuit/instruction.hpp"

namespace zentrix {

// Whether one qubit of `gate` is a qubit of every gate of `fan` (true for an empty fan).
// Runs are limited to such fans: reordered freely, unrelated gates (a graph state's
// random edges) could leave the chain in an order whose cuts carry far more
// entanglement, while a fan only changes the order in which one qubit meets the others.
bool SharesAQubitWithAll(const Instruction& gate, const std::vector<Instruction*>& fan);

// An unconditioned matrix gate on two qubits whose matrix (in the precision the
// run applies) is diagonal: it commutes with every other such gate.
bool IsDiagonalTwoQubitGate(const Instruction& instruction, bool doublePrecision);

// Calls apply(i) once for every gate i below count, each time choosing among the
// gates left the one whose qubits are nearest (distance(i), asked anew after
// every application); ties go to the earlier gate.
void ApplyNearestFirst(size_t count, const std::function<size_t(size_t)>& distance,
                       const std::function<void(size_t)>& apply);

}  // namespace zentrix
