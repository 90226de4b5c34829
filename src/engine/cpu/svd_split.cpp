#include "engine/cpu/svd_split.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "cuda/cu_svd_result.hpp"
#include "cuda/cu_svd_truncation.hpp"
#include "cuda/cuda_device.hpp"
#include "engine/block_copy.hpp"
#include "engine/finite_state.hpp"
#include "engine/lapack_svd.hpp"
#include "engine/parallel_loop.hpp"
#include "engine/qubit_tensor.hpp"
#include "engine/spare_matrices.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

template <class T>
using Decomposition = TruncatedFactors<T>;

template <class T>
Decomposition<T> TakeFactors(ThinSvd<T>&& svd) {
  return {std::move(svd.u), std::move(svd.v), BondValues<T>(svd.values.data(), svd.values.data() + svd.values.size())};
}

template <class T>
Decomposition<T> DecomposeOnCpu(ComplexMatrix<T> theta, DecompositionMethod method) {
  if (method == DecompositionMethod::Jacobi) return TakeFactors(JacobiMethodThinSvd<T>(std::move(theta)));
  try {
    ThinSvd<T> svd;
    if (!DivideAndConquerThinSvd<T>(std::move(theta), svd)) throw std::runtime_error("divide and conquer did not converge");
    return TakeFactors(std::move(svd));
  } catch (...) {
    throw RunTimeError("BDCSVD crashed");
  }
}

// Pairs up to this many elements are decomposed into factors the thread keeps: a shot of
// a small program splits dozens of pairs of the same few shapes, and allocating their
// factors anew cost about as much as the decompositions.
constexpr Eigen::Index kKeptFactorElements = 256;

// A small theta is only read, and keeps its storage; a larger one is consumed.
template <class T>
void DecomposeOnCpu(ComplexMatrix<T>&& theta, DecompositionMethod method, Decomposition<T>& factors) {
  if (method == DecompositionMethod::Jacobi && theta.size() <= kKeptFactorElements) {
    thread_local ThinSvd<T> svd;
    JacobiMethodThinSvd<T>(theta, svd);
    // The factors trade storage with the thread's working decomposition.
    factors.u.swap(svd.u);
    factors.v.swap(svd.v);
    factors.values.assign(svd.values.data(), svd.values.data() + svd.values.size());
    return;
  }
  factors = DecomposeOnCpu(std::move(theta), method);
}

// The pair on the engine's context, with the run's device current on this
// thread for the context's creation and the decomposition; no CPU fall-back.
template <class T>
Decomposition<T> DecomposeOnGpu(const ComplexMatrix<T>& theta, size_t cap, GpuDecompositionContext<T>& gpu,
                                int64_t gpuDevice) {
  const int device = GpuDecompositionContext<T>::DeviceOf(gpuDevice);
  ScopedCudaDevice current(device);
  CuContext<T>& context = gpu.Get(device);
  CuSvdResult<T> result(theta.data(), static_cast<size_t>(theta.rows()), static_cast<size_t>(theta.cols()), cap,
                        &context);
  const auto [uCols, uRows] = result.GetUShape();
  const auto [vCols, vRows] = result.GetVShape();
  Decomposition<T> factors;
  factors.u.resize(static_cast<Eigen::Index>(uRows), static_cast<Eigen::Index>(uCols));
  factors.v.resize(static_cast<Eigen::Index>(vRows), static_cast<Eigen::Index>(vCols));
  result.CopyUToHost(factors.u.data());
  result.CopyVToHost(factors.v.data());
  result.CopySingularValuesToHost(factors.values);
  const auto k = static_cast<Eigen::Index>(factors.values.size());
  const bool consistent = k >= 1 && factors.values.size() <= cap && factors.u.rows() == theta.rows() &&
                          factors.v.rows() == theta.cols() && factors.u.cols() >= k && factors.v.cols() >= k;
  if (!consistent) throw std::runtime_error("GPU decomposition returned factors of the wrong shape");
  return factors;
}

}  // namespace

DecompositionMethod ChooseDecompositionMethod(size_t rows, size_t cols, bool gpuAllowed, bool jacobiAlways) {
  const size_t elements = rows * cols;
  if (gpuAllowed && elements >= kGpuDecompositionMinElements) return DecompositionMethod::Gpu;
  if (elements <= kJacobiDecompositionMaxElements || jacobiAlways) return DecompositionMethod::Jacobi;
  return DecompositionMethod::DivideAndConquer;
}

template <>
bool PassesRetentionThreshold<float>(float value) {
  const float square = value * value;
  return static_cast<double>(square) > kRetainedSquareAbove;
}

template <>
bool PassesRetentionThreshold<double>(double value) {
  return value * value > kRetainedSquareAbove;
}

template <class T>
size_t RetainedValueCount(const BondValues<T>& values, size_t maxBondDimension) {
  const size_t passing =
      static_cast<size_t>(std::count_if(values.begin(), values.end(), [](T s) { return PassesRetentionThreshold(s); }));
  // Keeping none would empty the bond; the renormalisation makes the largest
  // value carry the state when it alone is tiny.
  return std::max<size_t>(1, std::min({passing, std::max<size_t>(maxBondDimension, 1), values.size()}));
}

template <class T>
bool CapCutValues(const BondValues<T>& values, size_t kept) {
  return kept < values.size() && PassesRetentionThreshold(values[kept]);
}

namespace {

// The merged pair's four blocks as one 2r x 2c matrix: block b at block row b / 2, block
// column b % 2. Refuses blocks that do not tile it and a zero pair.
template <class T>
void StackPair(const std::vector<ComplexMatrix<T>>& components, ComplexMatrix<T>& theta) {
  const ComplexMatrix<T>& p0 = components[0];
  const ComplexMatrix<T>& p1 = components[1];
  const ComplexMatrix<T>& p2 = components[2];
  const ComplexMatrix<T>& p3 = components[3];
  if (p0.rows() != p1.rows()) throw RunTimeError("Row size mismatch. rows0 != rows1 Can't decompose\n");
  if (p2.rows() != p3.rows()) throw RunTimeError("Row size mismatch. rows2 != rows3 Can't decompose\n");
  if (p0.cols() + p1.cols() != p2.cols() + p3.cols()) throw RunTimeError("Col size mismatch. Can't decompose\n");
  // Blocks of unequal shapes would leave U or V^H without two equal halves.
  if (p0.rows() != p2.rows()) throw RunTimeError("Row size mismatch. rows0 != rows2 Can't decompose\n");
  if (p0.cols() != p1.cols() || p2.cols() != p3.cols()) throw RunTimeError("Col size mismatch. Can't decompose\n");

  const Eigen::Index half_rows = p0.rows();
  const Eigen::Index half_cols = p0.cols();
  SpareMatrices<T>::Resize(theta, 2 * half_rows, 2 * half_cols);
  // The blocks, and the factors' halves later, are copied side by side where threads are free.
  ParallelFor(4, static_cast<size_t>(theta.size()), [&](size_t b) {
    CopyIntoBlock(components[b], theta, static_cast<Eigen::Index>(b / 2) * half_rows,
                  static_cast<Eigen::Index>(b % 2) * half_cols);
  });
  RequireNonZeroState(theta);
}

// theta decomposed where the routing sends it and truncated to at most cap values,
// renormalised, into factors; what the truncation dropped goes to outcome.
template <class T>
void TruncatedDecomposition(ComplexMatrix<T>&& theta, size_t cap, const SplitRouting<T>& routing, SplitOutcome& outcome,
                            Decomposition<T>& factors) {
  outcome.method = ChooseDecompositionMethod(static_cast<size_t>(theta.rows()), static_cast<size_t>(theta.cols()),
                                             routing.gpu_allowed, routing.jacobi_always);
  if (outcome.method == DecompositionMethod::Gpu) {
    if (routing.gpu == nullptr) throw std::logic_error("GPU decomposition chosen without a GPU context");
    factors = DecomposeOnGpu(theta, cap, *routing.gpu, routing.gpu_device);
    // The device keeps at most the cap and returns its values renormalised: what it
    // dropped is the pair's weight outside the kept left vectors.
    outcome.cut_by_cap = factors.values.size() == cap;
    const auto kept = static_cast<Eigen::Index>(factors.values.size());
    const double all = static_cast<double>(theta.squaredNorm());
    const double held = static_cast<double>((factors.u.leftCols(kept).adjoint() * theta).squaredNorm());
    outcome.discarded_weight = all > 0 ? std::max(0.0, 1.0 - held / all) : 0.0;
    return;
  }
  DecomposeOnCpu(std::move(theta), outcome.method, factors);
  const size_t kept = RetainedValueCount(factors.values, cap);
  outcome.cut_by_cap = CapCutValues(factors.values, kept);
  outcome.discarded_weight = DiscardedShare(factors.values, kept);
  factors.values.resize(kept);
  RenormaliseBond(factors.values);
}

}  // namespace

template <class T>
SplitOutcome DecomposeTruncated(ComplexMatrix<T>&& theta, size_t cap, const SplitRouting<T>& routing,
                                TruncatedFactors<T>& factors) {
  SplitOutcome outcome{DecompositionMethod::Jacobi, false, 0.0};
  TruncatedDecomposition(std::move(theta), std::max<size_t>(cap, 1), routing, outcome, factors);
  return outcome;
}

template <class T>
SplitOutcome SplitPairBySvd(const QubitTensor<T>& pair, QubitTensor<T>& left, BondValues<T>& bond,
                            QubitTensor<T>& right, const SplitRouting<T>& routing) {
  using Matrix = ComplexMatrix<T>;
  const std::vector<Matrix>& components = pair.components;
  if (components.size() != 4) throw std::logic_error("A merged pair has four components");
  const Eigen::Index half_rows = components[0].rows();
  const Eigen::Index half_cols = components[0].cols();
  const size_t cap = std::max<size_t>(pair.maxBondDimension, 1);
  SplitOutcome outcome{DecompositionMethod::Jacobi, false, 0.0};
  // The matrices of small pairs stay with the thread for its next split.
  thread_local Matrix keptTheta;
  thread_local Decomposition<T> keptFactors;
  Matrix largeTheta;
  Decomposition<T> largeFactors;
  const bool small = 4 * half_rows * half_cols <= kKeptFactorElements;
  Matrix& theta = small ? keptTheta : largeTheta;
  Decomposition<T>& factors = small ? keptFactors : largeFactors;
  StackPair(components, theta);
  TruncatedDecomposition(std::move(theta), cap, routing, outcome, factors);

  // U's first k columns give the left site (rows split by sL), the first k rows
  // of V^H the right site (columns split by sR). Nothing is written before the
  // decomposition has succeeded; the sites' matrices of a caller that reuses
  // its tensors keep their storage where the shapes are unchanged.
  const auto k = static_cast<Eigen::Index>(factors.values.size());
  const Matrix& u = factors.u;
  const Matrix& v = factors.v;
  left.components.resize(2);
  right.components.resize(2);
  ParallelFor(4, static_cast<size_t>(2 * k * (half_rows + half_cols)), [&](size_t h) {
    const auto half = static_cast<Eigen::Index>(h % 2);
    if (h < 2) {
      CopyFromBlock(u, half * half_rows, 0, half_rows, k, left.components[h % 2]);
    } else {
      // The adjoint of V's half, entry by entry: its columns are rows of V.
      Matrix& site = right.components[h % 2];
      SpareMatrices<T>::Resize(site, k, half_cols);
      for (Eigen::Index c = 0; c < half_cols; ++c) {
        for (Eigen::Index r = 0; r < k; ++r) site(r, c) = std::conj(v(half * half_cols + c, r));
      }
    }
  });
  bond.swap(factors.values);
  return outcome;
}

template SplitOutcome DecomposeTruncated<float>(ComplexMatrix<float>&&, size_t, const SplitRouting<float>&,
                                                TruncatedFactors<float>&);
template SplitOutcome DecomposeTruncated<double>(ComplexMatrix<double>&&, size_t, const SplitRouting<double>&,
                                                 TruncatedFactors<double>&);
template size_t RetainedValueCount<float>(const BondValues<float>&, size_t);
template size_t RetainedValueCount<double>(const BondValues<double>&, size_t);
template bool CapCutValues<float>(const BondValues<float>&, size_t);
template bool CapCutValues<double>(const BondValues<double>&, size_t);
template SplitOutcome SplitPairBySvd<float>(const QubitTensor<float>&, QubitTensor<float>&, BondValues<float>&,
                                            QubitTensor<float>&, const SplitRouting<float>&);
template SplitOutcome SplitPairBySvd<double>(const QubitTensor<double>&, QubitTensor<double>&, BondValues<double>&,
                                             QubitTensor<double>&, const SplitRouting<double>&);

}  // namespace zentrix
