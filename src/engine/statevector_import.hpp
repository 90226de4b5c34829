#pragma once
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mps_state.hpp"

namespace zentrix {

// The chain of a full state vector of n qubits for an engine of numQubits, by one
// decomposition per qubit boundary (n - 1 bonds, qubit q at position q). Every
// check runs before anything is built, in one order for both engine families:
// RunTimeError "Statevector size does not correspond to the number of qubits",
// "Couldn't convert the given statevector to internal tensors", "Statevector has
// zero norm", and "Unable to allocate required memory".
template <class T>
MpsState<T> ImportStatevector(size_t n, size_t numQubits, const std::vector<std::complex<double>>& amplitudes,
                              size_t maxBondDimension, bool jacobiAlways, uint64_t threadCountA,
                              uint64_t threadCountB);

}  // namespace zentrix
