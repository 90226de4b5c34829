#pragma once
// The two-site update of the GPU chain on device storage the engine's context
// keeps from gate to gate: one upload, two batched products, one decomposition
// and the copies of its halves, with a wait before the host reads the singular
// values and one before the result is kept.
#include <array>
#include <complex>
#include <cstddef>

#include "engine/cuda/cu_qubit_tensor.hpp"
#include "foundation/gates.hpp"

namespace zentrix {

// The gate's effect on a merged pair, row-major in the pair's basis 2a + b (a
// the left site's value): the gate itself for the general kinds (whose basis
// is 2 x second + first qubit), the exchange or phase of the special ones.
// gate (4 x 4, column-major) is read only by the kinds that read a matrix.
// RunTimeError "Invalid two-qubit quantum gate received" for a kind the
// two-qubit path refuses.
template <class T>
std::array<std::complex<T>, 16> PairEffect(Gates kind, const std::complex<T>* gate, bool firstQubitLeft);

// Two neighbouring sites, the bond between them and the bonds outside them
// (null at the ends of the chain).
template <class T>
struct CuPairInput {
  const CuQubitTensor<T>& left;
  const CuRealVector<T>& middle;
  const CuQubitTensor<T>& right;
  const CuRealVector<T>* outer_left;
  const CuRealVector<T>* outer_right;
};

// theta = outerLeft x left x middle x right x outerRight, changed by effect and
// split by a truncated decomposition (at most maxKept values) into newLeft,
// newBond and newRight, the outer bonds divided out again. Nothing of the
// input changes; the outputs are written only when everything succeeded (the
// new slices in blocks of the context's pool). Reports how many decompositions
// failed first and what the truncation dropped (DecomposeWithFallbacks).
template <class T>
DecompositionReport UpdatePair(const CuPairInput<T>& pair, const std::array<std::complex<T>, 16>& effect, size_t maxKept,
                  CuQubitTensor<T>& newLeft, CuRealVector<T>& newBond, CuQubitTensor<T>& newRight);

}  // namespace zentrix
