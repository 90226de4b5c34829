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

}  // namespace zentrix
