#pragma once
// Whether probabilities can be read from a chain. Every amplitude takes one
// component of each position and the bonds between them, so the squared norm
// is at most the product of the positions' and bonds' squared totals (the
// Frobenius norm is submultiplicative). A total that is not finite (an entry
// that is not, or finite ones whose squares pass the largest double) makes
// probabilities that are not finite; a product below the least normal value of
// the engine's precision (a zero position, or tiny ones that together underflow)
// leaves a norm no readout can divide by. Linear in the chain's size.
#include <cmath>
#include <complex>
#include <limits>

#include "engine/mps_state.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// Throws InvalidStateError kNonFiniteProbabilities unless a position's squared
// entries, summed in double, are finite.
inline void RequireFiniteWeight(double total) {
  if (!std::isfinite(total)) throw InvalidStateError(kNonFiniteProbabilities);
}

// The squared totals of a chain's positions and bonds, taken one by one: each
// must be finite, and once all are in, their product must be normalisable.
class ChainWeightCheck {
 public:
  void Add(double total) {
    RequireFiniteWeight(total);
    log_bound_ += std::log(total);  // -inf for a zero total
  }
  // Throws InvalidStateError kZeroProbabilities when the norm is zero or too
  // small for precision T to divide by.
  template <class T>
  void RequireNormalisable() const {
    if (!(log_bound_ >= std::log(std::numeric_limits<T>::min()))) throw InvalidStateError(kZeroProbabilities);
  }

 private:
  double log_bound_ = 0;
};

// A merged block of sites about to be split: a block of zeros is what a state of
// norm zero (a guided outcome of no weight) leaves, refused as any readout of
// it is, InvalidStateError kZeroProbabilities.
template <class T>
void RequireNonZeroState(const ComplexMatrix<T>& theta) {
  if ((theta.array() == std::complex<T>(0)).all()) throw InvalidStateError(kZeroProbabilities);
}

// ChainWeightCheck over every position and every bond of the chain.
template <class T>
void RequireFiniteChain(const MpsState<T>& state) {
  ChainWeightCheck check;
  for (const auto& tensor : state.tensors) {
    double total = 0;
    for (const auto& component : tensor.components) {
      for (Eigen::Index k = 0; k < component.size(); ++k) {
        const std::complex<T> value = component.data()[k];
        total += std::norm(std::complex<double>(value.real(), value.imag()));
      }
    }
    check.Add(total);
  }
  for (const BondValues<T>& bond : state.bonds) {
    double total = 0;
    for (T value : bond) total += static_cast<double>(value) * static_cast<double>(value);
    check.Add(total);
  }
  check.RequireNormalisable<T>();
}

}  // namespace zentrix
