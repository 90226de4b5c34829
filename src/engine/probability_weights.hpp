#pragma once
#include <cmath>

#include "foundation/exceptions.hpp"

namespace zentrix {

inline constexpr const char* kNonFiniteProbabilities = "Invalid quantum state: probabilities are not finite.";
inline constexpr const char* kZeroProbabilities = "Invalid quantum state: probabilities sum to zero.";

// Outcome weights are read as probabilities only after dividing by their total; a
// comparison with NaN is false, so without this check a NaN state would be
// measured as a definite outcome. Throws InvalidStateError unless the total is
// finite (so is every weight, being non-negative) and positive.
template <class T>
void RequireUsableWeightTotal(T total) {
  if (!std::isfinite(total)) throw InvalidStateError(kNonFiniteProbabilities);
  if (!(total > T(0))) throw InvalidStateError(kZeroProbabilities);
}

// The divisor a readout of an engine of precision T applies to values whose total
// is `total` (a probability sum or a squared norm): the total itself when the chain's
// norm has drifted, 1 when it is already 1 within what T resolves (so readouts of a
// state of norm 1 keep the values they had), and 1 for a total that is no usable
// divisor, which the caller refuses or shows as it is.
template <class T>
double NormalisingDivisor(double total) {
  constexpr double kResolved = sizeof(T) < sizeof(double) ? 1e-6 : 1e-13;
  if (!std::isfinite(total) || !(total > 0) || std::abs(1.0 - total) <= kResolved) return 1.0;
  return total;
}

// A value divided in double and given back as T widens to double, as all T results do.
template <class T>
double InPrecision(double value) {
  return static_cast<double>(static_cast<T>(value));
}

}  // namespace zentrix
