#pragma once
#include <cstdint>

#include "engine/byte_sink.hpp"
#include "engine/byte_source.hpp"
#include "engine/mps_state.hpp"

namespace zentrix {

// The body of an engine's saved state, shared by the snapshot block and the
// engine section of the system-state file. Unsigned 64-bit values and raw T
// values in host (little-endian) order, in this order:
//   total                          body bytes rounded up to a multiple of 2 * sizeof(T)
//   qubits, clbits, site count
//   per site:  max bond dimension, thread count A, thread count B, component count,
//              per component: rows, cols, rows * cols complex elements, column-major
//   bond count, per bond: value count, the values
//   index count, QubitIndexVector; sequence count, QubitSequenceVector
// A snapshot block is total bytes long; the bytes after the body are padding. A
// file section holds the body only.

// The counts the body carries beside the state, and the site count a reader
// expects (the engine's own).
struct EngineStateCounts {
  uint64_t qubits;
  uint64_t clbits;
  uint64_t sites;
};

// Exact size of the body of state, and that size rounded up to the stored total.
template <class T>
uint64_t EngineStateBodyBytes(const MpsState<T>& state);
template <class T>
uint64_t EngineStateTotal(const MpsState<T>& state);

template <class T>
void WriteEngineStateBody(ByteSink& sink, uint64_t qubits, uint64_t clbits, const MpsState<T>& state);

// Reads a body written for an engine of the given counts into a new state; the caller
// installs it. Raises RunTimeError, checking in this order: qubit count, clbit count,
// site count (each against the engine's), then the state's consistency, then the
// total. The source's own error when the data runs out.
template <class T>
MpsState<T> ReadEngineStateBody(ByteSource& source, const EngineStateCounts& engine);

}  // namespace zentrix
