#pragma once
#include <cstdint>

namespace zentrix {

// The most qubits (quantum and ancilla together) a circuit made from counts, by an
// importer's declarations or by control may hold; the register form sets no bound.
inline constexpr int64_t kMaxCircuitQubits = 1000;

// The one check of that limit: a total outside 1 .. kMaxCircuitQubits (a negative total
// taken as unsigned is far above it) is std::range_error "Invalid number of qubits passed.".
void RequireCircuitQubitCount(uint64_t qubits);

}  // namespace zentrix
