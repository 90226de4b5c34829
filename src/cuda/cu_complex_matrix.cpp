/*
 * Manages a column-major complex matrix in device memory, with element (r, c) at offset r + c *
 * rows, and three ways of holding its storage. Owned storage is freed with leaf::Free, blocks
 * taken from the context's pool are given back to it, and pool-owned storage (nonzero pool shape)
 * is never released by the matrix's destructor. Every path that drops storage goes through
 * FreeStorage or the destructor, and both first wait for products queued on the context's cuBLAS
 * stream. Constructors and reshaping methods free a fresh block again if a later device step
 * throws. Element access and block copies use leaf memcpy calls checked by CheckDevice.
 */
#include "cuda/cu_complex_matrix.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "cuda/cu_context.hpp"
#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

// Byte size of one element, used in every byte count and pitch in this file.
template <class C>
constexpr size_t kElementSize = sizeof(C);

// a + b <= limit without overflow.
bool Fits(size_t start, size_t count, size_t limit) { return count <= limit && start <= limit - count; }

}  // namespace

// Empty 0 x 0 matrix with no storage, bound to context; nothing is allocated until a reshaping or
// assigning method runs.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(CuContext<T>* context) : context_(context) {}

// Members are assigned only after allocation and zero-fill succeed, and the catch frees the only
// block this constructor made, so a throw leaves nothing allocated.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(size_t rows, size_t cols, CuContext<T>* context) {
  // An empty dimension keeps the requested shape (for example 0 x 5) with data_ left null.
  if (rows == 0 || cols == 0) {
    context_ = context;
    rows_ = rows;
    cols_ = cols;
    return;
  }
  void* storage = nullptr;
  // Unlike AllocateStorage, this path also writes the failure to standard error before throwing.
  if (!TryAllocateDevice(&storage, CheckedBytes(rows, cols, kElementSize<complex_type>))) {
    std::cerr << kInsufficientCudaMemory << std::endl;
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  data_ = static_cast<complex_type*>(storage);
  // FillZero can throw through CheckDevice; the block is freed before rethrowing because no
  // destructor runs for a constructor that throws.
  try {
    FillZero(rows * cols);
  } catch (...) {
    leaf::Free(data_);
    throw;
  }
  context_ = context;
  rows_ = rows;
  cols_ = cols;
}

// Either dimension 0 gives a 0 x 0 matrix without storage; otherwise the host copy is followed by
// a whole-device synchronisation before the constructor returns.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(const std::complex<T>* hostData, size_t rows, size_t cols,
                                    CuContext<T>* context)
    : context_(context) {
  if (rows == 0 || cols == 0) return;
  AllocateStorage(rows, cols);
  try {
    FillZero(rows * cols);
    CheckDevice(leaf::Memcpy(data_, hostData, rows * cols * kElementSize<complex_type>, CopyKind::HostToDevice));
    CheckDevice(leaf::DeviceSynchronize());
  } catch (...) {
    leaf::Free(data_);
    throw;
  }
  rows_ = rows;
  cols_ = cols;
}

// Rows come from the outer list and columns from its first row. A row shorter than the first
// throws before anything is allocated, while extra elements of a longer row are never read:
// {{1,2},{3,4,5}} gives 2 x 2 and the 5 is ignored.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(HostRows hostRows, CuContext<T>* context) {
  const size_t rows = hostRows.size();
  const size_t cols = rows == 0 ? 0 : hostRows.begin()->size();
  for (const auto& row : hostRows) {
    if (row.size() < cols) throw std::runtime_error("Matrix rows differ in length.");
  }
  if (rows != 0 && cols != 0) {
    AllocateStorage(rows, cols);
    try {
      size_t i = 0;
      // Each element is converted on the host and copied singly to offset i + j * rows, turning
      // row-major input into column-major storage: in a 2 x 3 matrix, element (1, 2) lands at 1 +
      // 2 * 2 = 5.
      for (const auto& row : hostRows) {
        auto value = row.begin();
        for (size_t j = 0; j < cols; ++j, ++value) {
          const complex_type element{value->real(), value->imag()};
          CheckDevice(leaf::Memcpy(data_ + i + j * rows, &element, kElementSize<complex_type>,
                                   CopyKind::HostToDevice));
        }
        ++i;
      }
    } catch (...) {
      leaf::Free(data_);
      throw;
    }
  }
  context_ = context;
  rows_ = rows;
  cols_ = cols;
}

// The copy never takes the source's pool shape or pool block flag, so a copy of a pool-owned or
// pooled matrix owns its own leaf-allocated storage. A source without storage yields the same
// shape with data_ null.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(const CuComplexMatrix& source)
    : context_(source.context_), rows_(source.rows_), cols_(source.cols_) {
  if (source.data_ == nullptr || rows_ == 0 || cols_ == 0) return;
  AllocateStorage(rows_, cols_);
  try {
    CopyElementsFrom(source, nullptr, false);
  } catch (...) {
    leaf::Free(data_);
    throw;
  }
}

// A moved pool-owned matrix stays pool-owned, so its storage is never freed twice.
template <class T>
CuComplexMatrix<T>::CuComplexMatrix(CuComplexMatrix&& source) noexcept
    : context_(source.context_),
      rows_(source.rows_),
      cols_(source.cols_),
      data_(source.data_),
      pool_rows_(source.pool_rows_),
      pool_cols_(source.pool_cols_),
      pool_block_(source.pool_block_) {
  // Detach leaves the source's pool shape as it was, so the source's destructor sees either pool
  // ownership or null data and frees nothing.
  source.Detach();
}

// Pool-owned matrices return without freeing; the Free result is not examined here.
template <class T>
CuComplexMatrix<T>::~CuComplexMatrix() {
  if (IsPoolOwned() || data_ == nullptr) return;
  // Products still queued on the cuBLAS stream may read this storage, so they must finish before
  // it is given back or freed.
  WaitForProducts();
  if (pool_block_) {
    context_->Pool().Give(data_);
  } else {
    leaf::Free(data_);
  }
}

template <class T>
CuComplexMatrix<T>& CuComplexMatrix<T>::operator=(const CuComplexMatrix& source) {
  CopyFrom(source);
  return *this;
}

template <class T>
void CuComplexMatrix<T>::CopyFrom(const CuComplexMatrix& source) {
  ReplaceWithCopyOf(source, nullptr, false);
}

template <class T>
void CuComplexMatrix<T>::CopyFromAsync(const CuComplexMatrix& source, DeviceStream stream) {
  ReplaceWithCopyOf(source, stream, true);
}

// Shared by copy assignment and both CopyFrom variants. Self-copy does nothing, and a pool-owned
// target throws before any change. The old storage goes first and the shape is zeroed, so a failed
// allocation leaves a consistent 0 x 0 matrix instead of a shape without storage. The context is
// taken from the source.
template <class T>
void CuComplexMatrix<T>::ReplaceWithCopyOf(const CuComplexMatrix& source, DeviceStream stream, bool async) {
  if (&source == this) return;
  RefusePoolOwned();
  FreeStorage();
  rows_ = cols_ = 0;
  if (source.data_ != nullptr) AllocateStorage(source.rows_, source.cols_);
  rows_ = source.rows_;
  cols_ = source.cols_;
  context_ = source.context_;
  // With async the copy is only queued on stream; the byte count comes from the new shape, which
  // now equals the source's.
  CopyElementsFrom(source, stream, async);
}

// The target becomes pool-owned through the copied pool shape, so neither matrix frees the shared
// storage; pool_block_ is not copied.
template <class T>
void CuComplexMatrix<T>::CopyDescriptor(const CuComplexMatrix& source) {
  if (&source == this) return;
  if (!source.IsPoolOwned()) throw std::logic_error(kOwningRefusal);
  // Storage this matrix owns would otherwise be lost.
  if (!IsPoolOwned()) FreeStorage();
  context_ = source.context_;
  rows_ = source.rows_;
  cols_ = source.cols_;
  data_ = source.data_;
  pool_rows_ = source.pool_rows_;
  pool_cols_ = source.pool_cols_;
}

// The target keeps its own context; only storage, shapes and the pool block flag move. A
// pool-owned target's old pointer is overwritten without freeing because it never owned it.
template <class T>
void CuComplexMatrix<T>::TakeStorage(CuComplexMatrix& source) {
  if (&source == this) return;
  if (!IsPoolOwned()) FreeStorage();
  data_ = source.data_;
  rows_ = source.rows_;
  cols_ = source.cols_;
  pool_rows_ = source.pool_rows_;
  pool_cols_ = source.pool_cols_;
  pool_block_ = source.pool_block_;
  source.Detach();
}

// Both must own their storage, so both pool shapes are zero and need no swap; contexts stay with
// their matrices.
template <class T>
void CuComplexMatrix<T>::Swap(CuComplexMatrix& other) {
  RefusePoolOwned();
  other.RefusePoolOwned();
  std::swap(rows_, other.rows_);
  std::swap(cols_, other.cols_);
  std::swap(data_, other.data_);
  std::swap(pool_block_, other.pool_block_);
}

// The same shape keeps the storage and overwrites every element, so no zero-fill is needed. Any
// other shape frees first, leaving 0 x 0 if the allocation throws. Values are narrowed from double
// to T.
template <class T>
void CuComplexMatrix<T>::AssignFromHostRows(const std::vector<std::vector<std::complex<double>>>& hostRows) {
  RefusePoolOwned();
  const size_t rows = hostRows.size();
  const size_t cols = rows == 0 ? 0 : hostRows[0].size();
  for (const auto& row : hostRows) {
    if (row.size() < cols) throw std::runtime_error("Matrix rows differ in length.");
  }
  if (rows != rows_ || cols != cols_) {
    FreeStorage();
    rows_ = cols_ = 0;
    if (rows != 0 && cols != 0) AllocateStorage(rows, cols);
    rows_ = rows;
    cols_ = cols;
  }
  // Reached with null data when the new shape has an empty dimension.
  if (data_ == nullptr) return;
  for (size_t c = 0; c < cols; ++c) {
    for (size_t r = 0; r < rows; ++r) {
      const complex_type element{static_cast<T>(hostRows[r][c].real()), static_cast<T>(hostRows[r][c].imag())};
      CheckDevice(leaf::Memcpy(data_ + r + c * rows, &element, kElementSize<complex_type>, CopyKind::HostToDevice));
    }
  }
}

// Keeps the top-left overlap of the old and new shapes and zero-fills the rest. The new block is
// allocated before the old one is freed, so when allocation fails the matrix keeps its old storage
// and shape.
template <class T>
void CuComplexMatrix<T>::Resize(size_t rows, size_t cols) {
  RefusePoolOwned();
  if (rows == rows_ && cols == cols_) return;
  void* storage = nullptr;
  if (!TryAllocateDevice(&storage, CheckedBytes(rows, cols, kElementSize<complex_type>))) {
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  auto* fresh = static_cast<complex_type*>(storage);
  try {
    if (fresh != nullptr) CheckDevice(leaf::Memset(fresh, 0, rows * cols * kElementSize<complex_type>));
    if (data_ != nullptr && fresh != nullptr) {
      // Each kept column is read at old height rows_ and written at new height rows. Example: 3 x
      // 2 to 2 x 3 gives keptRows 2; columns 0 and 1 copy two elements each, and column 2 stays
      // zero.
      const size_t keptRows = std::min(rows_, rows);
      for (size_t c = 0; c < std::min(cols_, cols) && keptRows != 0; ++c) {
        CheckDevice(leaf::Memcpy(fresh + c * rows, data_ + c * rows_, keptRows * kElementSize<complex_type>,
                                 CopyKind::DeviceToDevice));
        CheckDevice(leaf::DeviceSynchronize());
      }
    }
    FreeStorage();
  } catch (...) {
    if (fresh != nullptr) leaf::Free(fresh);
    throw;
  }
  data_ = fresh;
  rows_ = rows;
  cols_ = cols;
}

// Contents are discarded. The same shape keeps its storage; otherwise the old storage is freed
// before the new one is allocated, so a failure leaves 0 x 0. Unlike Resize, the new storage is
// cleared only when zero is set.
template <class T>
void CuComplexMatrix<T>::Reallocate(size_t rows, size_t cols, bool zero) {
  RefusePoolOwned();
  if (rows == rows_ && cols == cols_) {
    if (zero) SetZero();
    return;
  }
  FreeStorage();
  rows_ = cols_ = 0;
  AllocateStorage(rows, cols);
  rows_ = rows;
  cols_ = cols;
  if (zero) SetZero();
}

// Capacity is the byte size of the pool shape, not of the current shape.
template <class T>
void CuComplexMatrix<T>::ResizeWithinCapacity(size_t rows, size_t cols, bool zero) {
  if (rows == rows_ && cols == cols_) {
    if (zero) SetZero();
    return;
  }
  const auto capacity = CheckedBytes(pool_rows_, pool_cols_, kElementSize<complex_type>);
  const auto needed = CheckedBytes(rows, cols, kElementSize<complex_type>);
  // A shape whose bytes fit the capacity only relabels the dimensions, and the old contents are
  // read with the new leading dimension. Example: a 4 x 4 pool shape holds 16 elements, so 2 x 8
  // is accepted in place.
  if (capacity && needed && *capacity >= *needed) {
    rows_ = rows;
    cols_ = cols;
    if (zero) SetZero();
    return;
  }
  // When the request is too large, the old block is released after queued products finish, and a
  // block of exactly the needed size replaces it. A failed Free throws here instead of being
  // ignored.
  if (data_ != nullptr) {
    WaitForProducts();
    if (std::exchange(pool_block_, false)) {
      context_->Pool().Give(data_);
    } else if (!leaf::Free(data_).Ok()) {
      throw std::runtime_error("Unable to free cuda memory.");
    }
    data_ = nullptr;
  }
  rows_ = rows;
  cols_ = cols;
  // The pool shape follows the new block and becomes the new capacity; a matrix whose pool shape
  // was zero becomes pool-owned here.
  pool_rows_ = rows;
  pool_cols_ = cols;
  void* storage = nullptr;
  if (!TryAllocateDevice(&storage, needed)) {
    // All four sizes are zeroed before the throw, which also ends pool ownership; data_ is already
    // null at this point.
    rows_ = cols_ = pool_rows_ = pool_cols_ = 0;
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  data_ = static_cast<complex_type*>(storage);
  if (zero) SetZero();
}

template <class T>
void CuComplexMatrix<T>::Release() {
  FreeStorage();
  rows_ = cols_ = 0;
}

// Forgets the storage without freeing it; the pool shape is left alone, so a pool-owned matrix
// stays pool-owned.
template <class T>
void CuComplexMatrix<T>::Detach() {
  data_ = nullptr;
  pool_block_ = false;
  rows_ = cols_ = 0;
}

template <class T>
void CuComplexMatrix<T>::SetPoolShape(size_t poolRows, size_t poolCols) {
  pool_rows_ = poolRows;
  pool_cols_ = poolCols;
}

template <class T>
size_t CuComplexMatrix<T>::GetPoolBytes() const {
  return pool_rows_ * pool_cols_ * kElementSize<complex_type>;
}

// Clears only the rows_ * cols_ elements of the current shape, not any further capacity of a
// pool-owned block.
template <class T>
void CuComplexMatrix<T>::SetZero() {
  FillZero(rows_ * cols_);
}

// Diagonal element i sits at i + i * n: for n = 3 the ones go to offsets 0, 4 and 8, each by its
// own host-to-device copy.
template <class T>
void CuComplexMatrix<T>::SetIdentity(size_t n) {
  RefusePoolOwned();
  Reallocate(n, n, true);
  const complex_type one{T(1), T(0)};
  for (size_t i = 0; i < n; ++i) {
    CheckDevice(leaf::Memcpy(data_ + i + i * n, &one, kElementSize<complex_type>, CopyKind::HostToDevice));
  }
}

// Accepts a label and does nothing with it.
template <class T>
void CuComplexMatrix<T>::Annotate(const std::string&) {}

// Bounds are checked against the current shape; the copy is synchronous, one element per call.
template <class T>
void CuComplexMatrix<T>::SetElement(size_t row, size_t col, complex_type value) {
  if (row >= rows_ || col >= cols_) throw std::out_of_range("Matrix indices out of range");
  CheckDevice(leaf::Memcpy(data_ + row + col * rows_, &value, kElementSize<complex_type>, CopyKind::HostToDevice));
}

template <class T>
typename CuComplexMatrix<T>::complex_type CuComplexMatrix<T>::GetElement(size_t row, size_t col) const {
  if (row >= rows_ || col >= cols_) throw std::out_of_range("Matrix indices out of range");
  complex_type value{};
  CheckDevice(leaf::Memcpy(&value, data_ + row + col * rows_, kElementSize<complex_type>, CopyKind::DeviceToHost));
  return value;
}

// Each position is checked against its own matrix's shape, and each offset uses that matrix's own
// column height.
template <class T>
void CuComplexMatrix<T>::CopyElement(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow,
                                     size_t srcCol) {
  if (row >= rows_ || col >= cols_) throw std::out_of_range("Target matrix indices out of range");
  if (srcRow >= source.rows_ || srcCol >= source.cols_) {
    throw std::out_of_range("Source matrix indices out of range");
  }
  CheckDevice(leaf::Memcpy(data_ + row + col * rows_, source.data_ + srcRow + srcCol * source.rows_,
                           kElementSize<complex_type>, CopyKind::DeviceToDevice));
}

template <class T>
void CuComplexMatrix<T>::CopyBlockAsync(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow,
                                        size_t srcCol, size_t nRows, size_t nCols, DeviceStream stream) {
  CopyBlockColumns(row, col, source, srcRow, srcCol, nRows, nCols, stream, true);
}

template <class T>
void CuComplexMatrix<T>::CopyBlock(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow,
                                   size_t srcCol, size_t nRows, size_t nCols) {
  CopyBlockColumns(row, col, source, srcRow, srcCol, nRows, nCols, nullptr, false);
}

template <class T>
void CuComplexMatrix<T>::RefusePoolOwned() const {
  if (IsPoolOwned()) throw std::logic_error(kPoolOwnedRefusal);
}

template <class T>
void CuComplexMatrix<T>::WaitForProducts() const noexcept {
  if (context_ != nullptr) context_->WaitForProducts();
}

// std::exchange clears pool_block_ and data_ as the block goes back, so a later call finds nothing
// to give again.
template <class T>
void CuComplexMatrix<T>::FreeStorage() {
  if (data_ == nullptr) return;
  WaitForProducts();
  if (std::exchange(pool_block_, false)) {
    context_->Pool().Give(std::exchange(data_, nullptr));
    return;
  }
  CheckDevice(leaf::Free(data_));
  data_ = nullptr;
}

// The pool block is requested before the old storage is freed. A null block leaves the requested
// shape with no storage and pool_block_ false.
template <class T>
void CuComplexMatrix<T>::TakePoolBlock(size_t rows, size_t cols) {
  RefusePoolOwned();
  const auto bytes = CheckedBytes(rows, cols, kElementSize<complex_type>);
  if (!bytes) throw std::runtime_error(kInsufficientCudaMemory);
  void* block = context_->Pool().Take(*bytes);
  FreeStorage();
  data_ = static_cast<complex_type*>(block);
  pool_block_ = block != nullptr;
  rows_ = rows;
  cols_ = cols;
}

template <class T>
void CuComplexMatrix<T>::FitShape(size_t rows, size_t cols) {
  if (IsPoolOwned()) {
    ResizeWithinCapacity(rows, cols, false);
  } else {
    Resize(rows, cols);
  }
}

template <class T>
void CuComplexMatrix<T>::AllocateStorage(size_t rows, size_t cols) {
  void* storage = nullptr;
  if (!TryAllocateDevice(&storage, CheckedBytes(rows, cols, kElementSize<complex_type>))) {
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  data_ = static_cast<complex_type*>(storage);
}

// Takes an element count, not bytes; does nothing without storage or for zero elements.
template <class T>
void CuComplexMatrix<T>::FillZero(size_t elements) {
  if (data_ == nullptr || elements == 0) return;
  CheckDevice(leaf::Memset(data_, 0, elements * kElementSize<complex_type>));
}

// Does nothing when either side has no storage. The byte count comes from this matrix's shape, so
// callers set it to the source's shape first.
template <class T>
void CuComplexMatrix<T>::CopyElementsFrom(const CuComplexMatrix& source, DeviceStream stream, bool async) {
  if (data_ == nullptr || source.data_ == nullptr) return;
  const size_t bytes = rows_ * cols_ * kElementSize<complex_type>;
  CheckDevice(async ? leaf::MemcpyAsync(data_, source.data_, bytes, CopyKind::DeviceToDevice, stream)
                    : leaf::Memcpy(data_, source.data_, bytes, CopyKind::DeviceToDevice));
}

template <class T>
void CuComplexMatrix<T>::CopyBlockColumns(size_t row, size_t col, const CuComplexMatrix& source, size_t srcRow,
                                          size_t srcCol, size_t nRows, size_t nCols, DeviceStream stream,
                                          bool async) {
  // Fits checks start + count <= limit without overflow: start 3, count 2, limit 4 fails because 3
  // > 4 - 2. A block outside either matrix, or an empty one, is skipped silently.
  if (!Fits(row, nRows, rows_) || !Fits(col, nCols, cols_) || !Fits(srcRow, nRows, source.rows_) ||
      !Fits(srcCol, nCols, source.cols_) || nCols == 0 || nRows == 0) {
    return;
  }
  // One copy for the whole block: contiguous when whole columns of equal
  // height are copied, else strided by each matrix's column height.
  constexpr size_t element = kElementSize<complex_type>;
  complex_type* target = data_ + row + col * rows_;
  const complex_type* from = source.data_ + srcRow + srcCol * source.rows_;
  // Fits admits a full-height block only at row 0, so this branch has row and srcRow both 0.
  // Example: both matrices 4 rows high and nCols 3 give 12 consecutive elements from column col.
  if (nRows == rows_ && nRows == source.rows_) {
    const size_t bytes = nRows * nCols * element;
    CheckDevice(async ? leaf::MemcpyAsync(target, from, bytes, CopyKind::DeviceToDevice, stream)
                      : leaf::Memcpy(target, from, bytes, CopyKind::DeviceToDevice));
    return;
  }
  // Each pitch is the byte distance between columns. Example: target 5 rows, source 3 rows, nRows
  // 2 give pitches of 5 and 3 elements, and each of the nCols columns copies 2 elements.
  const size_t targetPitch = rows_ * element;
  const size_t sourcePitch = source.rows_ * element;
  CheckDevice(async ? leaf::Memcpy2DAsync(target, targetPitch, from, sourcePitch, nRows * element, nCols,
                                          CopyKind::DeviceToDevice, stream)
                    : leaf::Memcpy2D(target, targetPitch, from, sourcePitch, nRows * element, nCols,
                                     CopyKind::DeviceToDevice));
}

// Only float and double matrices are instantiated, so other element types do not link.
template class CuComplexMatrix<float>;
template class CuComplexMatrix<double>;

}  // namespace zentrix
