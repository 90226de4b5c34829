#include "gates/unitary_matrix_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace zentrix {

namespace {

// Two numbers with as many significant digits as tell them apart, four at least:
// a matrix just past the bound reads as such, not as "1e-05, above 1e-05".
std::pair<std::string, std::string> DistinctTexts(double value, double bound) {
  auto text = [](double number, int digits) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, number);
    return std::string(buffer);
  };
  int digits = 4;
  while (digits < 17 && text(value, digits) == text(bound, digits)) ++digits;
  return {text(value, digits), text(bound, digits)};
}

}  // namespace

double DistanceFromUnitary(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                           std::complex<double> m11) {
  // Columns a = (m00, m10) and b = (m01, m11): M^H M is [[|a|^2, a^H b], [b^H a, |b|^2]].
  const double first = std::norm(m00) + std::norm(m10) - 1.0;
  const double second = std::norm(m01) + std::norm(m11) - 1.0;
  const double overlap = std::abs(std::conj(m00) * m01 + std::conj(m10) * m11);
  if (std::isnan(first) || std::isnan(second) || std::isnan(overlap)) return std::nan("");
  return std::max({std::abs(first), std::abs(second), overlap});
}

void RequireUnitary(std::string_view owner, std::complex<double> m00, std::complex<double> m01,
                    std::complex<double> m10, std::complex<double> m11) {
  const double distance = DistanceFromUnitary(m00, m01, m10, m11);
  if (distance <= kUnitaryTolerance) return;
  const auto [distance_text, bound_text] = DistinctTexts(distance, kUnitaryTolerance);
  throw NonUnitaryMatrixError(std::string(owner) + ": the matrix is not unitary (the largest entry of M^H M - I is " +
                              distance_text + ", above " + bound_text + ").");
}

}  // namespace zentrix
