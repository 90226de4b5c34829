#pragma once
#include <Eigen/Core>

#include <algorithm>

#include "engine/spare_matrices.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// Copies between a matrix and a block of a larger one, column by column. The pairs of a
// few-qubit chain have columns of one or two entries, where Eigen's general block
// assignment spends several times the copy on its set-up.

// dst's block at (row, col), of src's shape, set to src.
template <class T>
void CopyIntoBlock(const ComplexMatrix<T>& src, ComplexMatrix<T>& dst, Eigen::Index row, Eigen::Index col) {
  for (Eigen::Index c = 0; c < src.cols(); ++c) {
    std::copy_n(src.data() + c * src.rows(), src.rows(), dst.data() + (col + c) * dst.rows() + row);
  }
}

// dst made the rows x cols block of src at (row, col).
template <class T>
void CopyFromBlock(const ComplexMatrix<T>& src, Eigen::Index row, Eigen::Index col, Eigen::Index rows,
                   Eigen::Index cols, ComplexMatrix<T>& dst) {
  SpareMatrices<T>::Resize(dst, rows, cols);
  for (Eigen::Index c = 0; c < cols; ++c) {
    std::copy_n(src.data() + (col + c) * src.rows() + row, rows, dst.data() + c * rows);
  }
}

}  // namespace zentrix
