#pragma once
// What both engines check of a gate before they touch their state.
#include <cstddef>

#include "gates/gate_kinds.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

// cx, cz, swap and the identities move, negate or keep whole pair components:
// none of them reads the matrix.
inline bool KernelReadsMatrix(PairKernel kernel) {
  return kernel == PairKernel::PhaseFromEntry || kernel == PairKernel::Matrix;
}

inline void RequireOneQubitGate(const void* data, size_t rows, size_t cols) {
  if (data == nullptr || rows != 2 || cols != 2) throw RunTimeError("Invalid one-qubit gate matrix received");
}

// The kind's pair kernel, after refusing a kind no engine applies or a matrix the
// kernel reads that is missing or not 4 x 4.
inline PairKernel RequireTwoQubitGate(const void* data, size_t rows, size_t cols, Gates kind) {
  const PairKernel kernel = GateKindOf(kind).pair;
  const bool accepted = kernel != PairKernel::Refused && kernel != PairKernel::Unset;
  if (!accepted || (KernelReadsMatrix(kernel) && (data == nullptr || rows != 4 || cols != 4))) {
    throw RunTimeError("Invalid two-qubit quantum gate received");
  }
  return kernel;
}

}  // namespace zentrix
