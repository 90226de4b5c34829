#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/bond_values.hpp"
#include "engine/qubit_tensor.hpp"
#include "engine/cpu/gpu_decomposition_context.hpp"

namespace zentrix {

enum class DecompositionMethod { Gpu, Jacobi, DivideAndConquer };

// How a split chooses and reaches its decomposition.
template <class T>
struct SplitRouting {
  bool gpu_allowed = false;    // the backend may hand large pairs to the GPU
  bool jacobi_always = false;  // run option "defaults"
  GpuDecompositionContext<T>* gpu = nullptr;
  int64_t gpu_device = -1;  // the run's gpu_device
};

// Pair matrices of this many elements or more go to the GPU where the backend allows it.
inline constexpr size_t kGpuDecompositionMinElements = 4096;
// Up to this many elements the CPU uses JacobiMethodThinSvd; larger pairs use divide and
// conquer unless the run asks for the Jacobi method everywhere.
inline constexpr size_t kJacobiDecompositionMaxElements = 4096;

DecompositionMethod ChooseDecompositionMethod(size_t rows, size_t cols, bool gpuAllowed, bool jacobiAlways);

// A singular value s is kept only when s^2 exceeds this, in both precisions
// (float: s^2 formed in float, compared in double), as the GPU decomposition and
// the state import count. A float cut-off of 1e-6 dropped up to the bond
// dimension times 1e-6 of the state at every split, exchanges included, which
// the hundreds of splits of a few composite gates add up to more than 1e-4.
inline constexpr double kRetainedSquareAbove = 1e-8;
template <class T>
bool PassesRetentionThreshold(T value);

// Number of values to keep of a decreasing list whose first value is above 0:
// those passing the threshold, at most the cap, and never fewer than one.
template <class T>
size_t RetainedValueCount(const BondValues<T>& values, size_t maxBondDimension);

// Whether keeping the first `kept` of a decreasing list drops a value that passes the
// threshold: the cap, not the threshold, cut the bond.
template <class T>
bool CapCutValues(const BondValues<T>& values, size_t kept);

// Where a split's decomposition ran, whether the cap cut its bond, and the share of the
// pair's weight the cut dropped: the squares of the values not kept over those of all.
struct SplitOutcome {
  DecompositionMethod method;
  bool cut_by_cap;
  double discarded_weight = 0;
};

// A matrix's decomposition U diag(values) V^H kept to the values a split keeps (the
// retention threshold, at most the cap) and renormalised: U and V hold at least
// values.size() columns, of which the first values.size() are the kept ones.
template <class T>
struct TruncatedFactors {
  ComplexMatrix<T> u;
  ComplexMatrix<T> v;
  BondValues<T> values;
};

// theta decomposed where the routing sends it and truncated as a pair's split is; the
// outcome says where it ran, whether the cap cut it and the share it dropped. A small
// theta is only read and keeps its storage for the caller's next one; a larger one is consumed.
template <class T>
SplitOutcome DecomposeTruncated(ComplexMatrix<T>&& theta, size_t cap, const SplitRouting<T>& routing,
                                TruncatedFactors<T>& factors);

// A merged pair split by a truncated singular value decomposition into left, bond and
// right; returns where the decomposition ran and whether the cap cut it.
template <class T>
SplitOutcome SplitPairBySvd(const QubitTensor<T>& pair, QubitTensor<T>& left, BondValues<T>& bond,
                            QubitTensor<T>& right, const SplitRouting<T>& routing);

}  // namespace zentrix
