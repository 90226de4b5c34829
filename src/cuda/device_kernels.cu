// The library's device kernels and their real launchers. Each kernel only forms
// its thread's coordinates and calls its per-thread work, which the host
// stand-in runs in the tests; the kernels with barriers run their phases with
// a barrier between. Every kernel exists for float and double.
#include <cuda_runtime.h>

#include <cstdint>

#include "cuda/element_kernels.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/kernel_table.hpp"
#include "cuda/line_kernels.hpp"
#include "cuda/spare_kernels.hpp"

namespace zentrix {

namespace {

__device__ inline KernelThread ThisThread() {
  return KernelThread{{blockIdx.x, blockIdx.y, blockIdx.z},
                      {blockDim.x, blockDim.y, blockDim.z},
                      {threadIdx.x, threadIdx.y, threadIdx.z},
                      {gridDim.x, gridDim.y, gridDim.z}};
}

dim3 Dim(KernelDim d) { return dim3(d.x, d.y, d.z); }
cudaStream_t Stream(DeviceStream stream) { return reinterpret_cast<cudaStream_t>(stream); }

// The launch's own status: a configuration the device refuses is not launched.
DeviceStatus Launched() { return DeviceStatus{static_cast<int>(cudaGetLastError())}; }

}  // namespace

// The block sizes in __launch_bounds__ are the ones the launching operations
// use, so no kernel is compiled to need more registers than its block has.
#define ZENTRIX_DEFINE_KERNEL(launcher, kernel, bounds, params, args)            \
  template <class T>                                                             \
  __global__ void __launch_bounds__(bounds) kernel(ZENTRIX_UNWRAP params) {      \
    per_thread::kernel<T>(ThisThread(), ZENTRIX_UNWRAP args);                    \
  }
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DEFINE_KERNEL, T)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DEFINE_KERNEL, T)
ZENTRIX_SPARE_KERNELS(ZENTRIX_DEFINE_KERNEL, T)
#undef ZENTRIX_DEFINE_KERNEL

template <class T>
__global__ void __launch_bounds__(256) sumMatrix(const CuComplex<T>* elements, CuComplex<T>* result,
                                                 std::uint64_t rows, std::uint64_t cols) {
  __shared__ CuComplex<T> partialSum[per_thread::kSumBlock];
  const KernelThread t = ThisThread();
  per_thread::sumMatrixLoad<T>(t, elements, rows, cols, partialSum);
  __syncthreads();
  for (unsigned int s = blockDim.x / 2; s > 0; s >>= 1) {
    per_thread::sumMatrixHalve<T>(t, partialSum, s);
    __syncthreads();
  }
  per_thread::sumMatrixFinish<T>(t, partialSum, result);
}

template <class T>
__global__ void __launch_bounds__(1024)
    kernel_matrix_multiply_shared_memory(const CuComplex<T>* a, int aRows, int aCols, const CuComplex<T>* b, int bRows,
                                         int bCols, CuComplex<T>* c, int cRows, int cCols) {
  __shared__ CuComplex<T> sA[per_thread::kWideTile * per_thread::kWideTile];
  __shared__ CuComplex<T> sB[per_thread::kWideTile * per_thread::kWideTile];
  const KernelThread t = ThisThread();
  CuComplex<T> accumulator{T(0), T(0)};
  for (int tile = 0; tile < per_thread::WideTiles(aCols); ++tile) {
    per_thread::SharedMemoryLoadTile<T>(t, tile, a, aRows, aCols, b, bRows, bCols, sA, sB);
    __syncthreads();
    per_thread::SharedMemoryMultiplyTile<T>(t, sA, sB, &accumulator);
    __syncthreads();
  }
  per_thread::SharedMemoryStore<T>(t, accumulator, c, cRows, cCols);
}

template <class T>
__global__ void __launch_bounds__(256)
    kernel_matrixMulSharedColumnMajor(const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t m,
                                      std::uint64_t k, std::uint64_t n) {
  __shared__ CuComplex<T> aSub[per_thread::kNarrowTile * per_thread::kNarrowTile];
  __shared__ CuComplex<T> bSub[per_thread::kNarrowTile * per_thread::kNarrowTile];
  const KernelThread t = ThisThread();
  CuComplex<T> accumulator{T(0), T(0)};
  for (std::uint64_t tile = 0; tile < per_thread::NarrowTiles(k); ++tile) {
    per_thread::ColumnMajorLoadTile<T>(t, tile, a, b, m, k, n, aSub, bSub);
    __syncthreads();
    per_thread::ColumnMajorMultiplyTile<T>(t, aSub, bSub, &accumulator);
    __syncthreads();
  }
  per_thread::ColumnMajorStore<T>(t, accumulator, c, m, n);
}

template <class T>
__global__ void __launch_bounds__(1024) copyMemoryBlocks(CuComplex<T>* const* first, const std::uint64_t* counts,
                                                         CuComplex<T>** third, std::uint64_t n) {
  per_thread::copyMemoryBlocks<T>(ThisThread(), first, counts, third, n);
}

// Every kernel of both precisions is instantiated here, launched or not, so
// that the module registers all of them.
#define ZENTRIX_INSTANTIATE_KERNEL(launcher, kernel, bounds, params, args) \
  template __global__ void kernel(ZENTRIX_UNWRAP params);
#define ZENTRIX_INSTANTIATE_ALL(T)                                                                              \
  ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_INSTANTIATE_KERNEL, T)                                                       \
  ZENTRIX_STREAM_KERNELS(ZENTRIX_INSTANTIATE_KERNEL, T)                                                         \
  ZENTRIX_SPARE_KERNELS(ZENTRIX_INSTANTIATE_KERNEL, T)                                                          \
  template __global__ void sumMatrix(const CuComplex<T>*, CuComplex<T>*, std::uint64_t, std::uint64_t);         \
  template __global__ void kernel_matrix_multiply_shared_memory(const CuComplex<T>*, int, int, const CuComplex<T>*, \
                                                                int, int, CuComplex<T>*, int, int);             \
  template __global__ void kernel_matrixMulSharedColumnMajor(const CuComplex<T>*, const CuComplex<T>*,          \
                                                             CuComplex<T>*, std::uint64_t, std::uint64_t,       \
                                                             std::uint64_t);                                    \
  template __global__ void copyMemoryBlocks(CuComplex<T>* const*, const std::uint64_t*, CuComplex<T>**, std::uint64_t);
ZENTRIX_INSTANTIATE_ALL(float)
ZENTRIX_INSTANTIATE_ALL(double)
#undef ZENTRIX_INSTANTIATE_ALL
#undef ZENTRIX_INSTANTIATE_KERNEL

namespace leaf {

#define ZENTRIX_DEFINE_LAUNCHER(launcher, kernel, bounds, params, args)             \
  DeviceStatus launcher(KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params) {  \
    kernel<<<Dim(grid), Dim(block)>>>(ZENTRIX_UNWRAP args);                         \
    return Launched();                                                              \
  }
#define ZENTRIX_DEFINE_STREAM_LAUNCHER(launcher, kernel, bounds, params, args)                              \
  DeviceStatus launcher(DeviceStream stream, KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params) {     \
    kernel<<<Dim(grid), Dim(block), 0, Stream(stream)>>>(ZENTRIX_UNWRAP args);                              \
    return Launched();                                                                                      \
  }
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DEFINE_LAUNCHER, float)
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DEFINE_LAUNCHER, double)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DEFINE_STREAM_LAUNCHER, float)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DEFINE_STREAM_LAUNCHER, double)
#undef ZENTRIX_DEFINE_LAUNCHER
#undef ZENTRIX_DEFINE_STREAM_LAUNCHER

DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<float>* elements,
                             CuComplex<float>* result, std::uint64_t rows, std::uint64_t cols) {
  sumMatrix<<<Dim(grid), Dim(block)>>>(elements, result, rows, cols);
  return Launched();
}

DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<double>* elements,
                             CuComplex<double>* result, std::uint64_t rows, std::uint64_t cols) {
  sumMatrix<<<Dim(grid), Dim(block)>>>(elements, result, rows, cols);
  return Launched();
}

}  // namespace leaf
}  // namespace zentrix

namespace zentrix::leaf {

// The runtime finds no image of a kernel when the current device is older than
// every architecture this build holds machine code or PTX for.
DeviceStatus CheckKernelImage() {
  cudaFuncAttributes attributes{};
  return DeviceStatus{static_cast<int>(cudaFuncGetAttributes(&attributes, zcopy<float>))};
}

}  // namespace zentrix::leaf
