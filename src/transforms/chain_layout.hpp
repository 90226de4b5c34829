#pragma once
// The order a run lays its qubits along the chain before any gate entangles them.
// Moving qubits of a product state costs nothing, while every distant gate later moves
// a qubit across the cuts between its two qubits and leaves them more entangled; an
// order in which the qubits that meet sit close keeps the cuts' bonds, and so the time
// and the truncation, small (graph states of random regular graphs most of all).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Circuits wider than this keep their order: the search grows with the cube of the width.
constexpr int32_t kMaxChainLayoutQubits = 256;

// An order for qubits 0 .. numQubits-1 that meet in `pairs` (each given once per gate,
// either way round): entry p names the qubit placed at position p. Reverse Cuthill-McKee
// orders from every starting qubit, the one of least summed pair distance, then improved
// by moving single qubits while that sum falls. Empty when the order found is no nearer
// than 0, 1, ..., n-1, which is then kept.
std::vector<size_t> NearerChainOrder(int32_t numQubits, const std::vector<std::pair<int32_t, int32_t>>& pairs);

// Where a run of a circuit starts its qubits, and the pairs its first gates will join.
struct StartingChain {
  std::vector<size_t> order;  // position -> qubit; empty: the written order
  std::vector<std::pair<size_t, size_t>> pairs;
};

// The start for a run of `circuit` from the zero state, from the pairs of its gates before
// the first measurement or reset; nothing (the written order) unless every gate there on
// two or more qubits is one that `commutingPair` accepts and a nearer order is found.
// Such gates commute with each other, so which pairs meet matters more than when (one-qubit
// gates between them, as QAOA's mixers, leave the pairs as they are); for other gates the
// engine's moves follow the circuit's time order, which one summed distance does not see.
StartingChain StartingChainFor(const QuantumCircuit& circuit,
                               const std::function<bool(const Instruction&)>& commutingPair);

}  // namespace zentrix
