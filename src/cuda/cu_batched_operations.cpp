/*
 * Host wrappers that turn sizes into launch grids and hand batched complex kernels to the leaf
 * layer, for float and double. Most return before launching when a size they check is zero, and
 * pass the launch status to FinishLaunch. The dot product and fixed-matrix scaling spread the
 * batch over grid layers. The scaled add uses one layer for all its sources. CopyDeviceBlocks
 * alone makes one launch per block, waits for the device and returns a status instead.
 */
#include "cuda/cu_batched_operations.hpp"

#include <limits>

#include "cuda/device_errors.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/launch_geometry.hpp"

namespace zentrix {

namespace {

// A grid layer count; one too large saturates so that the launch is refused.
unsigned int Layers(std::uint64_t count) {
  return count > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                          : static_cast<unsigned int>(count);
}

template <class T>
CuComplex<T>* const* Pointers(const CuPointerVector& vector) {
  // Reads the vector's data as an array of element pointers of this precision, so the vector must
  // have been filled with such pointers.
  return reinterpret_cast<CuComplex<T>* const*>(vector.GetData());
}

}  // namespace

template <class T>
void BatchedDotProductAccumulateSum(const CuComplex<T>* const* left, size_t batchCount, size_t m, size_t k,
                                    const CuComplex<T>* const* right, size_t /*rightRows*/, size_t n,
                                    CuComplex<T>* result) {
  // A k of zero does not stop the launch.
  if (batchCount == 0 || m == 0 || n == 0) return;
  FinishLaunch(leaf::LaunchBatchedDotProduct(TiledGrid(m, n, kTile, Layers(batchCount)), KernelDim{kTile, kTile}, left,
                                             right, result, m, n, k, batchCount));
}

template <class T>
void ScaleFixedMatrixByBatchScalars(const CuPointerVector& outputs, const CuComplex<T>* fixed, size_t rows,
                                    size_t cols, const CuComplex<T>* scalars, const CuPointerVector& rowIndices,
                                    const CuPointerVector& colIndices) {
  // The batch size comes from rowIndices alone; outputs and colIndices must hold at least as many
  // entries.
  const size_t batch = rowIndices.GetSize();
  if (batch == 0 || rows == 0 || cols == 0) return;
  // rows is passed twice: as the block height and as the leading dimension used to read scalars.
  FinishLaunch(leaf::LaunchScaleFixedByBatchScalars(TiledGrid(rows, cols, kGatherTile, Layers(batch)),
                                                    KernelDim{kGatherTile, kGatherTile}, fixed, scalars,
                                                    Pointers<T>(outputs), rowIndices.GetData(), colIndices.GetData(),
                                                    rows, cols, rows, batch));
}

template <class T>
void BatchedScaledAddToTarget(CuComplex<T>* target, size_t rows, size_t cols, const CuPointerVector& sources,
                              size_t count, const CuComplex<T>* coefficients, size_t ld, size_t row,
                              const CuPointerVector& indices) {
  // count is not checked here; the grid has a single layer and the count goes to the kernel.
  if (rows == 0 || cols == 0) return;
  FinishLaunch(leaf::LaunchBatchedScaledAdd(TiledGrid(rows, cols, kGatherTile), KernelDim{kGatherTile, kGatherTile},
                                            Pointers<T>(sources), target, coefficients, indices.GetData(), row, rows,
                                            cols, ld, count));
}

template <class T>
DeviceStatus CopyDeviceBlocks(const CuComplex<T>* const* sources, const std::uint64_t* counts,
                              CuComplex<T>* const* destinations, size_t n) {
  // An error left over from earlier work is not this call's to report.
  leaf::GetLastError();
  DeviceStatus failed;
  // A failed launch does not stop the others, so every other block is still copied; only the last
  // failure is kept.
  for (size_t i = 0; i < n; ++i) {
    if (counts[i] == 0) continue;
    const DeviceStatus launched =
        leaf::LaunchZcopy(KernelDim{GridBlocks(counts[i], kWarp)}, KernelDim{kWarp}, sources[i], destinations[i],
                          counts[i]);
    if (!launched.Ok()) failed = launched;
  }
  // Waiting for the device lets failures during the copies surface, not only those at launch.
  const DeviceStatus synchronised = leaf::DeviceSynchronize();
  if (!synchronised.Ok()) failed = synchronised;
  const DeviceStatus last = leaf::GetLastError();
  // A launch or synchronisation failure wins; otherwise the error read after the wait is returned.
  return failed.Ok() ? last : failed;
}

template <class T>
void ScaledCopy(const CuComplex<T>* source, CuComplex<T>* destination, const T* rowValues, const T* colValues,
                size_t rows, size_t cols) {
  if (rows == 0 || cols == 0) return;
  FinishLaunch(leaf::LaunchScaledCopy(TiledGrid(rows, cols), kTileThreads, source, destination, rowValues, colValues,
                                      rows, cols));
}

template <class T>
void BatchCopy(const CuPointerVector& destinations, const CuPointerVector& sources, const CuPointerVector& counts) {
  const size_t n = sources.GetSize();
  // n comes from sources alone; destinations and counts must be at least as long.
  if (n == 0) return;
  FinishLaunch(leaf::LaunchBatchCopy(KernelDim{GridBlocks(n, kReductionBlock)}, KernelDim{kReductionBlock},
                                     Pointers<T>(destinations), Pointers<T>(sources), counts.GetData(), n));
}

#define ZENTRIX_BATCHED_OPERATIONS(T)                                                                            \
  template void BatchedDotProductAccumulateSum<T>(const CuComplex<T>* const*, size_t, size_t, size_t,            \
                                                  const CuComplex<T>* const*, size_t, size_t, CuComplex<T>*);    \
  template void ScaleFixedMatrixByBatchScalars<T>(const CuPointerVector&, const CuComplex<T>*, size_t, size_t,   \
                                                  const CuComplex<T>*, const CuPointerVector&,                   \
                                                  const CuPointerVector&);                                       \
  template void BatchedScaledAddToTarget<T>(CuComplex<T>*, size_t, size_t, const CuPointerVector&, size_t,       \
                                            const CuComplex<T>*, size_t, size_t, const CuPointerVector&);        \
  template DeviceStatus CopyDeviceBlocks<T>(const CuComplex<T>* const*, const std::uint64_t*,                    \
                                            CuComplex<T>* const*, size_t);                                       \
  template void BatchCopy<T>(const CuPointerVector&, const CuPointerVector&, const CuPointerVector&);          \
  template void ScaledCopy<T>(const CuComplex<T>*, CuComplex<T>*, const T*, const T*, size_t, size_t);
// Explicit instantiations for float and double only, so other element types do not link.
ZENTRIX_BATCHED_OPERATIONS(float)
ZENTRIX_BATCHED_OPERATIONS(double)
#undef ZENTRIX_BATCHED_OPERATIONS

}  // namespace zentrix
