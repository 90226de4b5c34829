#pragma once
// The truncation shared by both decomposition paths: which singular values
// count as found, how many are kept, and their renormalisation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda/device_leaf.hpp"

namespace zentrix {

// |a - b| within 1e-9 (in double), or within the relative precision of T.
template <class T>
bool IsNearlyEqualForSvd(T a, T b) {
  const T difference = std::abs(a - b);
  if (static_cast<double>(difference) <= 1e-9) return true;
  return difference <= std::max(std::abs(a), std::abs(b)) * std::numeric_limits<T>::epsilon();
}

// Values whose square, formed in T, exceeds the threshold compared in double.
template <class T>
size_t CountFound(const std::vector<T>& values, double threshold) {
  return static_cast<size_t>(std::count_if(values.begin(), values.end(), [threshold](T value) {
    const T square = value * value;
    return static_cast<double>(square) > threshold;
  }));
}

// How many of the found values stay: at most maxKept, and the tail whose
// squares sum below 1e-16 goes.
template <class T>
size_t RetainedCount(const std::vector<T>& values, size_t found, size_t maxKept) {
  const size_t k = std::min(found, maxKept);
  if (k <= 1) return k;
  T tail = T(0);
  for (size_t i = k - 1; i >= 1; --i) {
    tail += values[i] * values[i];
    if (static_cast<double>(tail) >= 1e-16) return i + 1;
  }
  return k;
}

// Divides the values by the root of their sum of squares unless that sum is within 1e-9 of 1.
template <class T>
void Renormalise(std::vector<T>& values) {
  T sum = T(0);
  for (T value : values) sum += value * value;
  if (IsNearlyEqualForSvd<T>(T(1) - sum, T(0))) return;
  const T root = std::sqrt(sum);
  for (T& value : values) value /= root;
}

// What a truncation kept and dropped: the values found above the threshold, the
// number kept, and the squares of the values not kept over the squares of all.
struct TruncationOutcome {
  size_t found = 0;
  size_t kept = 0;
  double discarded_weight = 0;
};

// The squares of values[kept ...] over the squares of all values, summed in double.
template <class T>
double DroppedShare(const std::vector<T>& values, size_t kept) {
  double all = 0;
  double dropped = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double square = static_cast<double>(values[i]) * static_cast<double>(values[i]);
    all += square;
    if (i >= kept) dropped += square;
  }
  return all > 0 ? dropped / all : 0.0;
}

// Truncates the host values, narrows U and V (V made its own adjoint first when
// it holds the adjoint) and stores the kept values in S. Empty when the final
// copy to the device fails.
template <class T>
std::optional<TruncationOutcome> TruncateAndStore(std::vector<T>& values, size_t found, size_t maxKept, bool truncateU,
                                                  size_t sizeBefore, bool vHoldsAdjoint, CuComplexMatrix<T>& u,
                                                  CuComplexMatrix<T>& v, CuRealVector<T>& s) {
  const size_t kept = RetainedCount(values, found, maxKept);
  const TruncationOutcome outcome{found, kept, DroppedShare(values, kept)};
  values.resize(kept);
  if (vHoldsAdjoint) v.AdjointInPlace();
  u.FitShape(u.GetRows(), truncateU ? kept : sizeBefore);
  v.FitShape(v.GetRows(), kept);
  Renormalise(values);
  s.Resize(kept);
  if (kept != 0 && !leaf::Memcpy(s.GetData(), values.data(), kept * sizeof(T), CopyKind::HostToDevice).Ok()) {
    return std::nullopt;
  }
  return outcome;
}

}  // namespace zentrix
