#pragma once
#include <cstddef>

#include "foundation/matrix_types.hpp"

namespace zentrix {

// The positions first..last of the chain contracted into one matrix, with the
// bonds just outside the block multiplied in. Component j of the block (the
// value at position first + u in bit u of j, so a block starting at position 0
// in standard order is indexed like a statevector) occupies the rows
// j * leftRows .. (j + 1) * leftRows - 1, one per index of the bond on the
// block's left; the columns are the indices of the bond on its right. One
// allocation and one matrix product per position, however wide the block.
template <class T>
struct StackedBlock {
  ComplexMatrix<T> matrix;
  Eigen::Index left_rows = 1;
  size_t width = 0;
};

}  // namespace zentrix
