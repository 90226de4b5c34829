#pragma once
// Host launchers of the kernels that no operation launches, for the tests that
// run them with the geometry they need. The launched kernels' host launchers
// are the seam's own (cuda/kernel_launch.hpp).
#include <cstdint>

#include "cuda/cu_complex.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/kernel_table.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::host_leaf {

#define ZENTRIX_DECLARE_SPARE_LAUNCHER(launcher, kernel, bounds, params, args) \
  DeviceStatus launcher(KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params);
ZENTRIX_SPARE_KERNELS(ZENTRIX_DECLARE_SPARE_LAUNCHER, float)
ZENTRIX_SPARE_KERNELS(ZENTRIX_DECLARE_SPARE_LAUNCHER, double)
#undef ZENTRIX_DECLARE_SPARE_LAUNCHER

// kernel_matrix_multiply_shared_memory (32 x 32 tiles).
template <class T>
DeviceStatus LaunchSharedMemoryMultiply(KernelDim grid, KernelDim block, const CuComplex<T>* a, int aRows, int aCols,
                                        const CuComplex<T>* b, int bRows, int bCols, CuComplex<T>* c, int cRows,
                                        int cCols);
// kernel_matrixMulSharedColumnMajor (16 x 16 tiles).
template <class T>
DeviceStatus LaunchSharedColumnMajorMultiply(KernelDim grid, KernelDim block, const CuComplex<T>* a,
                                             const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t m,
                                             std::uint64_t k, std::uint64_t n);
// copyMemoryBlocks: the pointer arrays' entries themselves are copied.
template <class T>
DeviceStatus LaunchCopyMemoryBlocks(KernelDim grid, KernelDim block, CuComplex<T>* const* first,
                                    const std::uint64_t* counts, CuComplex<T>** third, std::uint64_t n);

}  // namespace zentrix::host_leaf
