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
// every matrix Qiskit's UnitaryGate takes (numpy's allclose of M^H M and I, rtol 1e-5 and
// atol 1e-8: 1e-5 + 1e-8 on the diagonal, 1e-8 off it); tight enough to refuse a matrix
// plainly not unitary.
inline constexpr double kUnitaryTolerance = 1e-5 + 1e-8;

// The largest modulus of an entry of M^H M - I, in double, for M = [[m00, m01], [m10, m11]];
// NaN when an entry is not finite.
double DistanceFromUnitary(std::complex<double> m00, std::complex<double> m01, std::complex<double> m10,
                           std::complex<double> m11);

// Throws NonUnitaryMatrixError "<owner>: the matrix is not unitary (the largest entry of
// M^H M - I is <distance>, above <kUnitaryTolerance>)." unless the distance is within
// kUnitaryTolerance; both figures carry as many digits as tell them apart, four at least.
void RequireUnitary(std::string_view owner, std::complex<double> m00, std::complex<double> m01,
                    std::complex<double> m10, std::complex<double> m11);

}  // namespace zentrix
