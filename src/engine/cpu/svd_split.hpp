#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cpu/bond_values.hpp"
#include "engine/cpu/gpu_decomposition_context.hpp"

namespace zentrix {

enum class DecompositionMethod { Gpu, Jacobi, DivideAndConquer };

// How a split chooses and reaches its decomposition.
template <class T>
struct SplitRouting {
  bool gpuAllowed = false;    // the backend may hand large pairs to the GPU
  bool jacobiAlways = false;  // run option "defaults"
  GpuDecompositionContext<T>* gpu = nullptr;
  int64_t gpuDevice = -1;  // the run's gpu_device
};

// Pair matrices of this many elements or more go to the GPU where allowed; the
// CPU uses JacobiThinSvd (Eigen's two-sided Jacobi up to 256 elements, LAPACK
// gesvd above) up to this size and divide and conquer (gesdd) above it.
inline constexpr size_t kGpuDecompositionElements = 4096;

DecompositionMethod ChooseDecompositionMethod(size_t rows, size_t cols, bool gpuAllowed, bool jacobiAlways);

// A singular value s is kept only when s^2 exceeds this (float: s^2 formed in float).
template <class T>
bool PassesRetentionThreshold(T value);

// Number of values to keep of a decreasing list whose first value is above 0:
// those passing the threshold, at most the cap, and never fewer than one.
template <class T>
size_t RetainedValueCount(const BondValues<T>& values, size_t maxBondDimension);

// Divides the values by the root of the sum of their squares when that sum
// differs from 1 by more than 1e-9.
template <class T>
void RenormaliseBond(BondValues<T>& values);

}  // namespace zentrix
