#pragma once
#include <Eigen/Core>
#include <cstddef>
#include <vector>

namespace zentrix {

// Singular values between two neighbouring positions, in the order of the bond
// index (columns of the left site, rows of the right one), decreasing.
template <class T>
using BondValues = std::vector<T>;

// A bond of the single value 1.0 (exactly) carries no weight: it is never
// multiplied into a site or divided out of one.
// The values as a column vector, to scale by with asDiagonal().
template <class T>
Eigen::Map<const Eigen::Matrix<T, Eigen::Dynamic, 1>> BondVector(const BondValues<T>& bond) {
  return {bond.data(), static_cast<Eigen::Index>(bond.size())};
}

template <class T>
bool IsTrivialBond(const BondValues<T>& bond) {
  return bond.size() == 1 && bond[0] == T(1);
}

// The squares of values[kept ...] over the squares of all values, summed in double.
template <class T>
double DiscardedShare(const BondValues<T>& values, size_t kept);

// Divides the values by the root of the sum of their squares when that sum
// differs from 1 by more than 1e-9.
template <class T>
void RenormaliseBond(BondValues<T>& values);

}  // namespace zentrix
