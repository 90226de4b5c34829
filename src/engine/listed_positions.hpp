#pragma once
// The chain positions of the qubits a state query lists.
#include <cstddef>
#include <vector>

#include "foundation/exceptions.hpp"

namespace zentrix {

// sequence maps qubit -> position. RunTimeError "Invalid qubit list." for an empty
// list, a qubit at or above numQubits (or without a position) and a repeated qubit.
inline std::vector<size_t> ListedPositions(const std::vector<size_t>& qubits, size_t numQubits,
                                           const std::vector<size_t>& sequence) {
  if (qubits.empty()) throw RunTimeError("Invalid qubit list.");
  std::vector<bool> seen(numQubits, false);
  std::vector<size_t> positions;
  positions.reserve(qubits.size());
  for (size_t q : qubits) {
    if (q >= numQubits || q >= sequence.size() || seen[q]) throw RunTimeError("Invalid qubit list.");
    seen[q] = true;
    positions.push_back(sequence[q]);
  }
  return positions;
}

}  // namespace zentrix
