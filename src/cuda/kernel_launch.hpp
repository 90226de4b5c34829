#pragma once
// The kernel half of the device seam: one launcher per launched kernel instance.
// A launcher launches its kernel with the grid and block it is given (computed
// by the operations above the seam), no dynamic shared memory, on the default
// stream (or on the given stream, for the row and column kernels), and returns
// the launch status. The real launchers live beside their kernels in the CUDA
// library; the host stand-in runs the same per-thread work for every block and
// thread of the grid and refuses what the device refuses.
#include <cstdint>

#include "cuda/cu_complex.hpp"
#include "cuda/device_leaf.hpp"
#include "cuda/kernel_table.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::leaf {

#define ZENTRIX_DECLARE_LAUNCHER(launcher, kernel, bounds, params, args) \
  DeviceStatus launcher(KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params);
#define ZENTRIX_DECLARE_STREAM_LAUNCHER(launcher, kernel, bounds, params, args) \
  DeviceStatus launcher(DeviceStream stream, KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params);

ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DECLARE_LAUNCHER, float)
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DECLARE_LAUNCHER, double)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DECLARE_STREAM_LAUNCHER, float)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DECLARE_STREAM_LAUNCHER, double)

#undef ZENTRIX_DECLARE_LAUNCHER
#undef ZENTRIX_DECLARE_STREAM_LAUNCHER

// sumMatrix: a block of 256 threads adds its elements into *result.
DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<float>* elements,
                             CuComplex<float>* result, std::uint64_t rows, std::uint64_t cols);
DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<double>* elements,
                             CuComplex<double>* result, std::uint64_t rows, std::uint64_t cols);

}  // namespace zentrix::leaf
