#pragma once
#include <Eigen/Core>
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

}  // namespace zentrix
