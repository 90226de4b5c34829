#pragma once
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cuda/cu_complex.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda/device_leaf.hpp"

namespace zentrix {

template <class T>
class CuContext;
struct TruncationOutcome;

// A dense complex matrix in device memory, column-major with leading dimension
// rows, bound to the context whose handles and streams its operations use.
// A matrix with a nonzero pool shape is pool-owned: its storage belongs to the
// context (or to the context's matrix it was described from) and the matrix
// never frees it. Storage taken from the context's block pool goes back to the
// pool instead of being freed. The context must outlive every matrix bound to it.
template <class T>
class CuComplexMatrix {
 public:
  using complex_type = typename CuComplexTraits<T>::complex_type;
  using HostRows = std::initializer_list<std::initializer_list<std::complex<T>>>;

  explicit CuComplexMatrix(CuContext<T>* context);
  // Zero-filled rows x cols; no storage when either is 0 (the shape is kept).
  CuComplexMatrix(size_t rows, size_t cols, CuContext<T>* context);
  // hostData holds rows * cols elements in column-major order; 0 x 0 when either is 0.
  CuComplexMatrix(const std::complex<T>* hostData, size_t rows, size_t cols, CuContext<T>* context);
  CuComplexMatrix(HostRows hostRows, CuContext<T>* context);
  CuComplexMatrix(const CuComplexMatrix& source);
  CuComplexMatrix(CuComplexMatrix&& source) noexcept;
  ~CuComplexMatrix();

  CuComplexMatrix& operator=(const CuComplexMatrix& source);
  void CopyFrom(const CuComplexMatrix& source);
  // The element copy is only queued on the stream: the source must stay as it is
  // until the stream has been synchronised.
  void CopyFromAsync(const CuComplexMatrix& source, DeviceStream stream);
  // Shares the storage of a pool-owned source; no device memory is touched.
  void CopyDescriptor(const CuComplexMatrix& source);
  // Adopts source's storage, shape and pool shape (with the storage goes the duty
  // to free it, or not); source is left without storage.
  void TakeStorage(CuComplexMatrix& source);
  void Swap(CuComplexMatrix& other);
  void AssignFromHostRows(const std::vector<std::vector<std::complex<double>>>& hostRows);

  void Resize(size_t rows, size_t cols);
  void Reallocate(size_t rows, size_t cols, bool zero);
  void ResizeWithinCapacity(size_t rows, size_t cols, bool zero);
  // rows x cols in a block of the context's pool (not cleared); the old storage goes first.
  void TakePoolBlock(size_t rows, size_t cols);
  // rows x cols, the leading columns keeping their elements when the row count
  // stays: within the capacity of a pool-owned matrix, else Resize.
  void FitShape(size_t rows, size_t cols);
  void Release();
  void Detach();
  void SetPoolShape(size_t poolRows, size_t poolCols);
  size_t GetPoolBytes() const;
  size_t GetPoolRows() const { return pool_rows_; }
  size_t GetPoolCols() const { return pool_cols_; }
  bool IsPoolOwned() const { return pool_rows_ != 0 || pool_cols_ != 0; }
  void SetZero();
  void SetIdentity(size_t n);
  complex_type* GetData() const { return data_; }
  size_t GetRows() const { return rows_; }
  size_t GetCols() const { return cols_; }
  CuContext<T>* GetContext() const { return context_; }
  void Annotate(const std::string& label);

  void SetElement(size_t row, size_t col, complex_type value);
  complex_type GetElement(size_t row, size_t col) const;
  void CopyElement(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow, size_t srcCol);
  // Copies nothing when the block does not fit either matrix or nCols is 0.
  void CopyBlockAsync(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow, size_t srcCol,
                      size_t nRows, size_t nCols, DeviceStream stream);
  void CopyBlock(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow, size_t srcCol,
                 size_t nRows, size_t nCols);

  // Arithmetic, one kernel each. New matrices belong to this matrix's context
  // and own their storage; every operation has finished on the device when it returns.
  CuComplexMatrix operator*(T s) const;
  CuComplexMatrix operator*(complex_type s) const;
  CuComplexMatrix operator/(T s) const;
  CuComplexMatrix operator/(complex_type s) const;
  CuComplexMatrix& operator*=(T s);
  CuComplexMatrix& operator*=(complex_type s);
  CuComplexMatrix& operator/=(T s);
  CuComplexMatrix& operator/=(complex_type s);
  CuComplexMatrix operator+(const CuComplexMatrix& b) const;
  CuComplexMatrix operator-(const CuComplexMatrix& b) const;
  CuComplexMatrix& operator+=(const CuComplexMatrix& b);
  CuComplexMatrix& operator-=(const CuComplexMatrix& b);
  CuComplexMatrix Conjugate() const;
  CuComplexMatrix Adjoint() const;
  void AdjointInPlace();
  // this (element-wise) b into r; r may be this or b. Shapes that differ are
  // reported on standard error and r is left untouched.
  void ElementwiseMultiply(const CuComplexMatrix& b, CuComplexMatrix& r) const;
  complex_type Sum() const;
  complex_type Trace() const;

  // Scaling by one element of a matrix, and of single or all rows and columns
  // by reals (device arrays of at least rows or cols values).
  void AssignScaledByElement(const CuComplexMatrix& source, const CuComplexMatrix& other, size_t row, size_t col);
  void AddScaledByElement(const CuComplexMatrix& source, const CuComplexMatrix& other, size_t row, size_t col);
  void MultiplyByElement(const CuComplexMatrix& source, size_t row, size_t col);
  void MultiplyRow(size_t row, T s, DeviceStream stream = nullptr);
  void DivideRow(size_t row, T s, DeviceStream stream = nullptr);
  void MultiplyColumn(size_t col, T s, DeviceStream stream = nullptr);
  void DivideColumn(size_t col, T s, DeviceStream stream = nullptr);
  void MultiplyRowsByVector(const T* v);
  void MultiplyColumnsByVector(const T* v);
  void DivideRowsByVector(const T* v);
  void DivideColumnsByVector(const T* v);

  // Products through cuBLAS. operator* and operator*= queue the product on the
  // context's cuBLAS stream and return without waiting; MultiplySync and
  // MultiplyBatched have finished on the device when they return. A cuBLAS
  // failure writes its error line to standard error before the exception.
  CuComplexMatrix operator*(const CuComplexMatrix& b) const;
  CuComplexMatrix& operator*=(const CuComplexMatrix& b);
  // this = a * b, with a cuBLAS handle of its own; a failed allocation leaves this unchanged.
  void Multiply(const CuComplexMatrix& a, const CuComplexMatrix& b);
  void MultiplySync(const CuComplexMatrix& a, const CuComplexMatrix& b);
  // C_i = A_i * B_i over device arrays of element pointers; only the context of
  // this matrix is used.
  void MultiplyBatched(const CuPointerVector& a, size_t m, size_t k, const CuPointerVector& b, size_t ldb, size_t n,
                       const CuPointerVector& c) const;

  // Truncated singular value decomposition of this matrix (whose contents it
  // destroys): at most maxKept values, numerically zero ones dropped, the kept
  // ones renormalised; U keeps k' columns when truncateU, else min(rows, cols);
  // V holds V itself (not its adjoint), n x k'. Throws std::runtime_error.
  // outcome, when given, receives what the truncation kept and dropped.
  void SVD(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s, size_t maxKept, bool truncateU,
           TruncationOutcome* outcome = nullptr);
  // The two paths behind SVD, returning 0 or a negative code. Each Jacobi
  // variant serves its own precision only.
  int64_t CudaBasedSVD2_2_f(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s, size_t maxKept,
                            bool truncateU, TruncationOutcome* outcome = nullptr);
  int64_t CudaBasedSVD2_2_d(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s, size_t maxKept,
                            bool truncateU, TruncationOutcome* outcome = nullptr);
  int64_t CudaBasedSVDSquare(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s, size_t maxKept,
                             bool truncateU, TruncationOutcome* outcome = nullptr);

 private:
  void WaitForProducts() const noexcept;
  void RefusePoolOwned() const;
  template <class LaunchInto>
  CuComplexMatrix NewFromLaunch(LaunchInto launch) const;
  void TakeShapeOf(const CuComplexMatrix& source, bool zero);
  void FreeStorage();
  void AllocateStorage(size_t rows, size_t cols);
  void FillZero(size_t elements);
  void ReplaceWithCopyOf(const CuComplexMatrix& source, DeviceStream stream, bool async);
  void CopyElementsFrom(const CuComplexMatrix& source, DeviceStream stream, bool async);
  void CopyBlockColumns(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow, size_t srcCol,
                        size_t nRows, size_t nCols, DeviceStream stream, bool async);

  CuContext<T>* context_ = nullptr;
  size_t rows_ = 0;
  size_t cols_ = 0;
  complex_type* data_ = nullptr;
  size_t pool_rows_ = 0;
  size_t pool_cols_ = 0;
  bool pool_block_ = false;
};

extern template class CuComplexMatrix<float>;
extern template class CuComplexMatrix<double>;

}  // namespace zentrix
