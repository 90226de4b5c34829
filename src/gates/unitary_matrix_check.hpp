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

// How far a matrix may be from unitary, in either precision: loose enough for entries typed
// to 7 digits or rounded to float (what qasm3() writes of a single-precision circuit), and for
// every matrix Qiskit's UnitaryGate takes (1e-5 on the diagonal of M^H M, 1e-8 off it); tight
// enough to refuse a matrix plainly not unitary.
inline constexpr double kUnitaryTolerance = 1e-5;

// The largest modulus of an entry of M^H M - I, in double, for M = [[m00, m01], [m10, m11]];
// NaN when an entry is not finite.
double DistanceFromUnitary(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                           std::complex<double> m11);

// Throws NonUnitaryMatrixError "<owner>: the matrix is not unitary (...)" unless
// the distance is within kUnitaryTolerance.
void RequireUnitary(std::string_view owner, std::complex<double> m00, std::complex<double> m01,
                    std::complex<double> m10, std::complex<double> m11);

}  // namespace zentrix
