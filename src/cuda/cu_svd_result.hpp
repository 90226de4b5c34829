#pragma once
#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/cu_device_vector.hpp"

namespace zentrix {

// A host matrix decomposed on the GPU: U (rows x min(rows, cols)), V (V
// itself, cols x k') and the k' retained singular values stay on the device
// until copied out. Complete, with the device idle, when constructed.
template <class T>
class CuSvdResult {
 public:
  // hostData: rows x cols complex values, column-major. Throws what the upload
  // or the decomposition throws, leaving nothing allocated.
  CuSvdResult(const std::complex<T>* hostData, size_t rows, size_t cols, size_t maxKept, CuContext<T>* context);
  ~CuSvdResult() = default;
  CuSvdResult(const CuSvdResult&) = delete;
  CuSvdResult& operator=(const CuSvdResult&) = delete;

  size_t GetSingularValueCount() const { return s_.GetSize(); }
  // (columns, rows)
  std::pair<size_t, size_t> GetUShape() const { return {u_->GetCols(), u_->GetRows()}; }
  std::pair<size_t, size_t> GetVShape() const { return {v_->GetCols(), v_->GetRows()}; }
  // Blocking copies; a failed copy throws std::runtime_error.
  void CopyUToHost(std::complex<T>* destination) const;
  void CopyVToHost(std::complex<T>* destination) const;
  void CopySingularValuesToHost(std::vector<T>& values) const;
  void CopySingularValuesToHost(T* destination) const;
  void Print(const std::string& label) const;

 private:
  std::unique_ptr<CuComplexMatrix<T>> a_;
  std::unique_ptr<CuComplexMatrix<T>> u_;
  std::unique_ptr<CuComplexMatrix<T>> v_;
  CuRealVector<T> s_;
};

extern template class CuSvdResult<float>;
extern template class CuSvdResult<double>;

}  // namespace zentrix
