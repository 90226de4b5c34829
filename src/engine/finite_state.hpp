#pragma once
// Whether a chain's probabilities are finite. Every amplitude takes one
// component of each position, so a position whose squared entries do not sum
// to a finite total (an entry that is not finite, or finite ones whose squares
// pass the largest double) makes probabilities that are not finite. A state of
// norm zero passes: a guided outcome of no weight leaves one. Linear in the
// chain's size.
#include <cmath>
#include <complex>

#include "engine/mps_state.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

// Throws InvalidStateError kNonFiniteProbabilities unless a position's squared
// entries, summed in double, are finite.
inline void RequireFiniteWeight(double total) {
  if (!std::isfinite(total)) throw InvalidStateError(kNonFiniteProbabilities);
}

// RequireFiniteWeight for every position and every bond of the chain.
template <class T>
void RequireFiniteChain(const MpsState<T>& state) {
  for (const auto& tensor : state.tensors) {
    double total = 0;
    for (const auto& component : tensor.components) {
      for (Eigen::Index k = 0; k < component.size(); ++k) {
        const std::complex<T> value = component.data()[k];
        total += std::norm(std::complex<double>(value.real(), value.imag()));
      }
    }
    RequireFiniteWeight(total);
  }
  for (const BondValues<T>& bond : state.bonds) {
    double total = 0;
    for (T value : bond) total += static_cast<double>(value) * static_cast<double>(value);
    RequireFiniteWeight(total);
  }
}

}  // namespace zentrix
