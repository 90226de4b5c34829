#pragma once
#include <vector>

namespace zentrix {

// Singular values between two neighbouring positions, in the order of the bond
// index (columns of the left site, rows of the right one), decreasing.
template <class T>
using BondValues = std::vector<T>;

// A bond of the single value 1.0 (exactly) carries no weight: it is never
// multiplied into a site or divided out of one.
template <class T>
bool IsTrivialBond(const BondValues<T>& bond) {
  return bond.size() == 1 && bond[0] == T(1);
}

}  // namespace zentrix
