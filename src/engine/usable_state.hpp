#pragma once
// Whether outcomes can be drawn from a chain at all. Every amplitude takes one
// component of each position, so a position whose squared entries do not sum to
// a finite total makes probabilities that are not finite, and one whose entries
// are all zero makes every amplitude zero. Linear in the chain's size.
#include <complex>
#include <vector>

#include "engine/mps_state.hpp"
#include "engine/probability_weights.hpp"

namespace zentrix {

// The squared entries of values, summed in double: a total that overflows shows as infinite.
template <class T>
double SquaredEntrySum(const std::complex<T>* values, size_t count) {
  double total = 0;
  for (size_t k = 0; k < count; ++k) {
    total += std::norm(std::complex<double>(values[k].real(), values[k].imag()));
  }
  return total;
}

// Throws InvalidStateError (RequireUsableWeightTotal's texts) unless every
// position's squared entries and every bond's squared values sum to a finite,
// positive total.
template <class T>
void RequireUsableChain(const MpsState<T>& state) {
  for (const auto& tensor : state.tensors) {
    double total = 0;
    for (const auto& component : tensor.components) {
      total += SquaredEntrySum(component.data(), static_cast<size_t>(component.size()));
    }
    RequireUsableWeightTotal(total);
  }
  for (const BondValues<T>& bond : state.bonds) {
    double total = 0;
    for (T value : bond) total += static_cast<double>(value) * static_cast<double>(value);
    RequireUsableWeightTotal(total);
  }
}

}  // namespace zentrix
