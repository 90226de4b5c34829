/*
 * Enforces the circuit qubit limit with a single unsigned comparison.
 */
#include "circuit/qubit_limit.hpp"

#include <stdexcept>

namespace zentrix {

void RequireCircuitQubitCount(uint64_t qubits) {
  // Zero wraps to the largest uint64, so one compare rejects 0 and 1001 alike; 1000 gives 999,
  // which passes.
  if (qubits - 1 > static_cast<uint64_t>(kMaxCircuitQubits) - 1) {
    throw std::range_error("Invalid number of qubits passed.");
  }
}

}  // namespace zentrix
