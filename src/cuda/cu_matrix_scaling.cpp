// Scaling of a device matrix by one element of another matrix, and of single
// or all rows and columns by reals, without leaving the device.
#include <cstdint>
#include <stdexcept>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/device_errors.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/launch_geometry.hpp"

namespace zentrix {

namespace {

// This is the message of the out_of_range thrown by each index check below.
constexpr const char* kIndicesOutOfRange = "Matrix indices out of range";
// Warp-sized blocks for the single-row and single-column kernels.
constexpr KernelDim kWarpThreads{kWarp};

}  // namespace

// Gives this the source's shape: storage of that shape is reused; otherwise new
// storage replaces the old one (zero-filled on request), which a pool-owned
// matrix refuses. A failure leaves this as it was.
template <class T>
void CuComplexMatrix<T>::TakeShapeOf(const CuComplexMatrix& source, bool zero) {
  const std::uint64_t n = source.rows_ * source.cols_;
  // A matching shape that has storage, or an empty shape, is kept as it is, values included. A 3×2
  // target given a 2×3 source still gets new storage, even though both hold 6 values.
  if (rows_ == source.rows_ && cols_ == source.cols_ && (data_ != nullptr || n == 0)) return;
  RefusePoolOwned();
  // The order is: allocate, optionally zero, then release the old block and set the shape.
  DeviceArray<complex_type> fresh(n);
  if (zero && n != 0) CheckDevice(leaf::Memset(fresh.Get(), 0, n * sizeof(complex_type)));
  FreeStorage();
  data_ = fresh.Release();
  rows_ = source.rows_;
  cols_ = source.cols_;
}

template <class T>
void CuComplexMatrix<T>::AssignScaledByElement(const CuComplexMatrix& source, const CuComplexMatrix& other,
                                               size_t row, size_t col) {
  // The index is checked against other, not source, because the factor comes from other.
  if (row >= other.rows_ || col >= other.cols_) throw std::out_of_range(kIndicesOutOfRange);
  // Read before the shape changes: other may be this matrix.
  const complex_type s = other.GetElement(row, col);
  // Fresh storage is left unfilled here, whereas AddScaledByElement asks for zeros.
  TakeShapeOf(source, false);
  if (rows_ * cols_ != 0) {
    FinishLaunch(leaf::LaunchAssignScaledSource(TiledGrid(rows_, cols_), kTileThreads, data_, source.data_, rows_,
                                                cols_, s));
  }
}

template <class T>
void CuComplexMatrix<T>::AddScaledByElement(const CuComplexMatrix& source, const CuComplexMatrix& other, size_t row,
                                            size_t col) {
  if (row >= other.rows_ || col >= other.cols_) throw std::out_of_range(kIndicesOutOfRange);
  // The factor is read before reshaping, as in AssignScaledByElement.
  const complex_type s = other.GetElement(row, col);
  // Only fresh storage is zeroed. Storage whose shape already matches keeps its values, and the
  // scaled source is added onto them.
  TakeShapeOf(source, true);
  if (rows_ * cols_ != 0) {
    FinishLaunch(
        leaf::LaunchAddScaledSource(TiledGrid(rows_, cols_), kTileThreads, data_, source.data_, rows_, cols_, s));
  }
}

template <class T>
void CuComplexMatrix<T>::MultiplyByElement(const CuComplexMatrix& source, size_t row, size_t col) {
  // Here the factor comes from source, so the index is checked against it.
  if (row >= source.rows_ || col >= source.cols_) throw std::out_of_range(kIndicesOutOfRange);
  const std::uint64_t n = rows_ * cols_;
  // The element count is checked before the early return and before any device copy.
  RefuseBeyondSigned32(n);
  if (n == 0) return;
  // Uses a column-major offset: in a source of 4 rows, element (1, 2) sits at 1 + 2 × 4 = 9.
  const complex_type* factor = source.data_ + row + col * source.rows_;
  // Every thread reads the factor; one inside this matrix would be read after
  // its own thread changed it, so it is copied aside first (on the device).
  DeviceArray<complex_type> aside(factor >= data_ && factor < data_ + n ? 1 : 0);
  if (aside.Get() != nullptr) {
    CheckDevice(leaf::Memcpy(aside.Get(), factor, sizeof(complex_type), CopyKind::DeviceToDevice));
    factor = aside.Get();
  }
  // The kernel receives the factor's device address, so the value never goes to the host.
  FinishLaunch(leaf::LaunchMultiplyByDeviceScalar(KernelDim{GridBlocks(n, kReductionBlock)}, KernelDim{kReductionBlock},
                                                  data_, rows_, cols_, factor));
}

template <class T>
void CuComplexMatrix<T>::MultiplyRow(size_t row, T s, DeviceStream stream) {
  // The row must exist even when there are no columns; an empty row then skips the launch.
  if (row >= rows_) throw std::out_of_range(kIndicesOutOfRange);
  if (cols_ == 0) return;
  // Launches one thread per column in warp-sized blocks, queued on the caller's stream.
  FinishLaunch(leaf::LaunchMultiplyRow(stream, KernelDim{GridBlocks(cols_, kWarp)}, kWarpThreads, data_, rows_, cols_,
                                       row, s));
}

template <class T>
void CuComplexMatrix<T>::DivideRow(size_t row, T s, DeviceStream stream) {
  // Uses the same checks as MultiplyRow.
  if (row >= rows_) throw std::out_of_range(kIndicesOutOfRange);
  if (cols_ == 0) return;
  FinishLaunch(leaf::LaunchDivideRow(stream, KernelDim{GridBlocks(cols_, kWarp)}, kWarpThreads, data_, rows_, cols_,
                                     row, s));
}

template <class T>
void CuComplexMatrix<T>::MultiplyColumn(size_t col, T s, DeviceStream stream) {
  // Follows the same pattern as the row forms, with one thread per row.
  if (col >= cols_) throw std::out_of_range(kIndicesOutOfRange);
  if (rows_ == 0) return;
  FinishLaunch(leaf::LaunchMultiplyColumn(stream, KernelDim{GridBlocks(rows_, kWarp)}, kWarpThreads, data_, rows_,
                                          cols_, col, s));
}

template <class T>
void CuComplexMatrix<T>::DivideColumn(size_t col, T s, DeviceStream stream) {
  if (col >= cols_) throw std::out_of_range(kIndicesOutOfRange);
  if (rows_ == 0) return;
  FinishLaunch(leaf::LaunchDivideColumn(stream, KernelDim{GridBlocks(rows_, kWarp)}, kWarpThreads, data_, rows_,
                                        cols_, col, s));
}

template <class T>
void CuComplexMatrix<T>::MultiplyRowsByVector(const T* v) {
  // v is passed straight to the kernel, so it must be readable from the device. An empty matrix
  // skips the launch.
  if (rows_ * cols_ == 0) return;
  FinishLaunch(leaf::LaunchMultiplyRowsByVector(TiledGrid(rows_, cols_), kTileThreads, data_, v, rows_, cols_));
}

template <class T>
void CuComplexMatrix<T>::MultiplyColumnsByVector(const T* v) {
  // Same handling as MultiplyRowsByVector. The vector forms take no stream argument.
  if (rows_ * cols_ == 0) return;
  FinishLaunch(leaf::LaunchMultiplyColumnsByVector(TiledGrid(rows_, cols_), kTileThreads, data_, v, rows_, cols_));
}

template <class T>
void CuComplexMatrix<T>::DivideRowsByVector(const T* v) {
  if (rows_ * cols_ == 0) return;
  FinishLaunch(leaf::LaunchDivideRowsByVector(TiledGrid(rows_, cols_), kTileThreads, data_, v, rows_, cols_));
}

template <class T>
void CuComplexMatrix<T>::DivideColumnsByVector(const T* v) {
  if (rows_ * cols_ == 0) return;
  FinishLaunch(leaf::LaunchDivideColumnsByVector(TiledGrid(rows_, cols_), kTileThreads, data_, v, rows_, cols_));
}

// Explicitly instantiates this file's members for float and double.
#define ZENTRIX_SCALING_MEMBERS(T)                                                                              \
  template void CuComplexMatrix<T>::TakeShapeOf(const CuComplexMatrix<T>&, bool);                               \
  template void CuComplexMatrix<T>::AssignScaledByElement(const CuComplexMatrix<T>&, const CuComplexMatrix<T>&, \
                                                          size_t, size_t);                                      \
  template void CuComplexMatrix<T>::AddScaledByElement(const CuComplexMatrix<T>&, const CuComplexMatrix<T>&,    \
                                                       size_t, size_t);                                         \
  template void CuComplexMatrix<T>::MultiplyByElement(const CuComplexMatrix<T>&, size_t, size_t);               \
  template void CuComplexMatrix<T>::MultiplyRow(size_t, T, DeviceStream);                                       \
  template void CuComplexMatrix<T>::DivideRow(size_t, T, DeviceStream);                                         \
  template void CuComplexMatrix<T>::MultiplyColumn(size_t, T, DeviceStream);                                    \
  template void CuComplexMatrix<T>::DivideColumn(size_t, T, DeviceStream);                                      \
  template void CuComplexMatrix<T>::MultiplyRowsByVector(const T*);                                             \
  template void CuComplexMatrix<T>::MultiplyColumnsByVector(const T*);                                          \
  template void CuComplexMatrix<T>::DivideRowsByVector(const T*);                                               \
  template void CuComplexMatrix<T>::DivideColumnsByVector(const T*);
ZENTRIX_SCALING_MEMBERS(float)
ZENTRIX_SCALING_MEMBERS(double)
#undef ZENTRIX_SCALING_MEMBERS

}  // namespace zentrix
