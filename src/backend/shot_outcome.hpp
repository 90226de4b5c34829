#pragma once
#include <complex>
#include <string>

namespace zentrix {

// What one shot produced.
struct ShotOutcome {
  // Of the measured bit string; (0, 0) unless it was asked for.
  std::complex<double> amplitude{0.0, 0.0};
  // The classical bits as '0'/'1', highest clbit first (clbit 0 last).
  std::string bits;
};

}  // namespace zentrix
