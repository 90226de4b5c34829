#pragma once
// The order in which an engine measures a list of qubits, shared by both engines.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/exceptions.hpp"

namespace zentrix {

// One measurement of a list: the chain position measured and the classical bit
// its outcome goes to.
struct MeasurementStep {
  size_t position;
  size_t clbit;
};

// Positions are measured in chain order, whatever the order of the list, so each
// measurement's forward sweep ends at the next position to be measured; the first
// list entry of a qubit names its classical bit. qubitAt maps position -> qubit.
// RunTimeError "Invalid classical bit list." for lists of different lengths or a
// bit at or above clbitCount, "Invalid qubit list." for a qubit at or above numQubits.
inline std::vector<MeasurementStep> PlanMeasurements(const std::vector<size_t>& qubits,
                                                     const std::vector<size_t>& clbits, size_t clbitCount,
                                                     size_t numQubits, const std::vector<size_t>& qubitAt) {
  if (qubits.size() != clbits.size()) throw RunTimeError("Invalid classical bit list.");
  if (std::any_of(clbits.begin(), clbits.end(), [&](size_t bit) { return bit >= clbitCount; })) {
    throw RunTimeError("Invalid classical bit list.");
  }
  constexpr size_t kUnlisted = static_cast<size_t>(-1);
  std::vector<size_t> listIndexOf(numQubits, kUnlisted);
  for (size_t i = qubits.size(); i-- > 0;) {
    if (qubits[i] >= numQubits) throw RunTimeError("Invalid qubit list.");
    listIndexOf[qubits[i]] = i;
  }
  std::vector<MeasurementStep> steps;
  for (size_t p = 0; p < qubitAt.size(); ++p) {
    if (listIndexOf[qubitAt[p]] != kUnlisted) steps.push_back({p, clbits[listIndexOf[qubitAt[p]]]});
  }
  return steps;
}

}  // namespace zentrix
