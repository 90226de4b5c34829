#include "engine/matrix_product.hpp"

#include <complex>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/lapack_threads.hpp"
#include "engine/spare_matrices.hpp"

extern "C" {
// Fortran BLAS, as LAPACK itself calls it (32-bit integers: oneMKL's lp64 layer, BLIS).
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc);
void cgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<float>* alpha, const std::complex<float>* a, const int* lda,
            const std::complex<float>* b, const int* ldb, const std::complex<float>* beta, std::complex<float>* c,
            const int* ldc);
}

namespace zentrix {

namespace {

bool FitsBlasIntegers(Eigen::Index m, Eigen::Index n, Eigen::Index k) {
  const Eigen::Index limit = std::numeric_limits<int>::max();
  return m <= limit && n <= limit && k <= limit;
}

template <class T>
void Gemm(const int* m, const int* n, const int* k, const std::complex<T>* alpha, const std::complex<T>* a,
          const std::complex<T>* b, const std::complex<T>* beta, std::complex<T>* c) {
  // A large product (a merge at bond 256 and up) takes a team where cores are free.
  const LapackThreadTeam team = ProductTeam(static_cast<size_t>(*m) * static_cast<size_t>(*n) * static_cast<size_t>(*k));
  // Column-major, packed: each leading dimension is the row count.
  const int lda = *m;
  const int ldb = *k;
  const int ldc = *m;
  if constexpr (std::is_same_v<T, double>) {
    zgemm_("N", "N", m, n, k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
  } else {
    cgemm_("N", "N", m, n, k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
  }
}

// Below this sum of the three dimensions Eigen computes a product coefficient by
// coefficient (its EIGEN_GEMM_TO_COEFFBASED_THRESHOLD). The merges of a small chain's pairs
// are of these sizes; asking for that product directly skips the choice between its
// kernels, and gives the same bits.
constexpr Eigen::Index kCoefficientProductDimensions = 20;

}  // namespace

template <class T>
void MultiplyInto(const ComplexMatrix<T>& a, const ComplexMatrix<T>& b, ComplexMatrix<T>& result, bool accumulate) {
  if (a.cols() != b.rows()) throw std::invalid_argument("MultiplyInto: inner dimensions differ");
  const Eigen::Index rows = a.rows();
  const Eigen::Index cols = b.cols();
  const Eigen::Index inner = a.cols();
  if (accumulate && (result.rows() != rows || result.cols() != cols)) {
    throw std::invalid_argument("MultiplyInto: the sum has another shape than the product");
  }
  if (!accumulate && inner > 0 && rows + cols + inner < kCoefficientProductDimensions) {
    SpareMatrices<T>::Resize(result, rows, cols);
    result.noalias() = a.lazyProduct(b);
    return;
  }
  const bool large = static_cast<long long>(rows) * cols * inner >= kBlasProductElements;
  if (!large || inner == 0 || !FitsBlasIntegers(rows, cols, inner)) {
    if (accumulate) {
      result.noalias() += a * b;
    } else {
      SpareMatrices<T>::Resize(result, rows, cols);
      result.noalias() = a * b;
    }
    return;
  }
  if (!accumulate) result.resize(rows, cols);
  const int m = static_cast<int>(rows);
  const int n = static_cast<int>(cols);
  const int k = static_cast<int>(inner);
  const std::complex<T> one(1);
  const std::complex<T> beta(accumulate ? 1 : 0);
  Gemm<T>(&m, &n, &k, &one, a.data(), b.data(), &beta, result.data());
}

template void MultiplyInto<float>(const ComplexMatrix<float>&, const ComplexMatrix<float>&, ComplexMatrix<float>&,
                                  bool);
template void MultiplyInto<double>(const ComplexMatrix<double>&, const ComplexMatrix<double>&,
                                   ComplexMatrix<double>&, bool);

}  // namespace zentrix
