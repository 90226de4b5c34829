#pragma once
#include <cmath>
#include <complex>
#include <vector>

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

// Amplitudes are read out of the normalised state: truncations leave the chain's
// norm a little away from 1. A norm that is zero or not finite is left as it is,
// so such a state shows as what it is.
template <class T>
std::complex<double> Normalised(std::complex<T> value, double squaredNorm) {
  const double divisor = NormalisingDivisor<T>(squaredNorm);
  if (divisor == 1.0) return std::complex<double>(value.real(), value.imag());
  const double scale = 1.0 / std::sqrt(divisor);
  return {InPrecision<T>(value.real() * scale), InPrecision<T>(value.imag() * scale)};
}

// Probabilities and density matrices are those of the normalised state (a
// truncated chain's norm drifts from 1), and a state with no usable total has none.
template <class T>
inline void Normalise(std::vector<double>& probabilities) {
  double total = 0;
  for (double p : probabilities) total += p;
  RequireUsableWeightTotal(total);
  const double divisor = NormalisingDivisor<T>(total);
  if (divisor == 1.0) return;
  for (double& p : probabilities) p = InPrecision<T>(p / divisor);
}

template <class T>
inline void NormaliseTrace(std::vector<std::vector<std::complex<double>>>& rho) {
  double trace = 0;
  bool finite = true;
  for (size_t x = 0; x < rho.size(); ++x) {
    trace += rho[x][x].real();
    for (const std::complex<double>& entry : rho[x]) finite = finite && std::isfinite(std::norm(entry));
  }
  RequireUsableWeightTotal(finite ? trace : std::nan(""));
  const double divisor = NormalisingDivisor<T>(trace);
  if (divisor == 1.0) return;
  for (auto& row : rho) {
    for (std::complex<double>& entry : row) {
      entry = {InPrecision<T>(entry.real() / divisor), InPrecision<T>(entry.imag() / divisor)};
    }
  }
}

}  // namespace zentrix
