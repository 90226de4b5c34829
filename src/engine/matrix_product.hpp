#pragma once
#include "foundation/matrix_types.hpp"

namespace zentrix {

// result = a * b, or result += a * b when accumulate is set (result is then already
// a.rows() x b.cols()). From kBlasProductElements multiply-adds on, the product runs on
// the BLAS the engine's LAPACK is linked with (oneMKL's or BLIS's gemm; oneMKL's on a
// team from kTeamProductMinMultiplyAdds on, lapack_threads.hpp): their kernels pick the processor's widest vectors at run time, while Eigen's are
// compiled for AVX2, and merging a pair of bond 256 took 4 times as long in Eigen.
// result must not alias a or b.
template <class T>
void MultiplyInto(const ComplexMatrix<T>& a, const ComplexMatrix<T>& b, ComplexMatrix<T>& result,
                  bool accumulate = false);

// Smaller products stay in Eigen, where a library call costs more than the work.
inline constexpr long long kBlasProductElements = 16 * 16 * 16;

}  // namespace zentrix
