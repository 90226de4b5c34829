#pragma once
// A caller-given matrix is refused where it enters a circuit unless it is
// unitary: a matrix that is not changes the state's norm, and no outcome drawn
// from such a state (or its renormalised form) is the circuit's.
#include <complex>
#include <stdexcept>
#include <string_view>

namespace zentrix {

// Python's ValueError; what() names the method and how far the matrix is from unitary.
class NonUnitaryMatrixError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// How far a matrix may be from unitary in the precision it is stored in: a
// single-precision copy is only as unitary as its rounded entries.
double UnitaryTolerance(bool double_precision);

// The largest modulus of an entry of M^H M - I, in double, for M = [[m00, m01], [m10, m11]];
// NaN when an entry is not finite.
double DistanceFromUnitary(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                           std::complex<double> m11);

// Throws NonUnitaryMatrixError "<owner>: the matrix is not unitary (...)" unless
// the distance is within UnitaryTolerance(double_precision).
void RequireUnitary(std::string_view owner, std::complex<double> m00, std::complex<double> m01,
                    std::complex<double> m10, std::complex<double> m11, bool double_precision);

}  // namespace zentrix
