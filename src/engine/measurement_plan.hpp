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
// list entry of a qubit names its classical bit. positionOf maps qubit -> position; steps
// is refilled in its own storage.
// RunTimeError "Invalid classical bit list." for lists of different lengths or a
// bit at or above clbitCount, "Invalid qubit list." for a qubit at or above numQubits.
inline void PlanMeasurements(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits, size_t clbitCount,
                             size_t numQubits, const std::vector<size_t>& positionOf,
                             std::vector<MeasurementStep>& steps) {
  if (qubits.size() != clbits.size()) throw RunTimeError("Invalid classical bit list.");
  if (std::any_of(clbits.begin(), clbits.end(), [&](size_t bit) { return bit >= clbitCount; })) {
    throw RunTimeError("Invalid classical bit list.");
  }
  if (std::any_of(qubits.begin(), qubits.end(), [&](size_t qubit) { return qubit >= numQubits; })) {
    throw RunTimeError("Invalid qubit list.");
  }
  // Each entry's position beside its list index, sorted by both: a repeated qubit's first
  // entry comes first and is the one kept.
  steps.clear();
  for (size_t i = 0; i < qubits.size(); ++i) steps.push_back({positionOf[qubits[i]], i});
  const auto before = [](const MeasurementStep& a, const MeasurementStep& b) {
    return a.position != b.position ? a.position < b.position : a.clbit < b.clbit;
  };
  std::sort(steps.begin(), steps.end(), before);
  const auto samePosition = [](const MeasurementStep& a, const MeasurementStep& b) { return a.position == b.position; };
  steps.erase(std::unique(steps.begin(), steps.end(), samePosition), steps.end());
  for (MeasurementStep& step : steps) step.clbit = clbits[step.clbit];
}

}  // namespace zentrix
