#include "engine/cuda/cu_pair_update.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "cuda/cu_batched_operations.hpp"
#include "cuda/cu_block_pool.hpp"
#include "cuda/device_errors.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/launch_geometry.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace pair_update {

// The bond's values when it scales n rows or columns; null for a trivial bond
// (one value, exactly 1) that is shorter.
template <class T>
const T* ScalingValues(const CuRealVector<T>* bond, size_t n) {
  if (bond == nullptr) return nullptr;
  if (bond->GetSize() >= n) return bond->GetData();
  if (bond->GetSize() == 1 && bond->GetValue(0) == T(1)) return nullptr;
  throw std::runtime_error("Bond does not match the tensor.");
}

std::uint64_t Address(const void* pointer) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)); }

// Work still queued when an update fails is waited for, so that the blocks it
// writes go back to the pool only when it has finished.
class WaitOnFailure {
 public:
  WaitOnFailure() : exceptions_(std::uncaught_exceptions()) {}
  WaitOnFailure(const WaitOnFailure&) = delete;
  WaitOnFailure& operator=(const WaitOnFailure&) = delete;
  ~WaitOnFailure() {
    if (std::uncaught_exceptions() > exceptions_) leaf::DeviceSynchronize();
  }

 private:
  int exceptions_;
};

// The pair's dimensions: r rows of the left site, m its columns (the middle bond),
// c columns of the right site; the outer bonds' values (null when trivial).
template <class T>
struct PairShape {
  size_t r;
  size_t m;
  size_t c;
  const T* middle;
  const T* outer_left;
  const T* outer_right;
};

template <class T>
PairShape<T> ShapeOf(const CuPairInput<T>& pair) {
  const auto& a = pair.left.Slices;
  const auto& b = pair.right.Slices;
  if (a.size() != 2 || b.size() != 2) throw std::runtime_error("A site has two slices.");
  const size_t r = a[0]->GetRows();
  const size_t m = a[0]->GetCols();
  const size_t c = b[0]->GetCols();
  if (a[1]->GetRows() != r || a[1]->GetCols() != m || b[1]->GetRows() != b[0]->GetRows() || b[1]->GetCols() != c) {
    throw std::runtime_error("Uneven matrices.");
  }
  if (r == 0 || m == 0 || c == 0 || b[0]->GetRows() == 0) {
    throw std::runtime_error("One of the matrices has a zero dimension. Can not multiply.");
  }
  if (b[0]->GetRows() != m) throw std::runtime_error("Incompatible dimensions for multiplication. Can not multiply.");
  return {r, m, c, ScalingValues(&pair.middle, m), ScalingValues(pair.outer_left, r),
          ScalingValues(pair.outer_right, c)};
}

// Where the one upload of an update keeps what the batched products read, in 64-bit
// words: the effect as two 4 x 2 halves, then the first product's three pointer arrays
// (4 entries each) and the second's three (2c entries each).
template <class T>
struct PairStaging {
  static constexpr size_t kEffectWords = 16 * sizeof(CuComplex<T>) / sizeof(std::uint64_t);
  size_t c;

  static constexpr size_t FirstLeft() { return kEffectWords; }  // weighted a
  static constexpr size_t FirstRight() { return kEffectWords + 4; }  // right b
  static constexpr size_t FirstOut() { return kEffectWords + 8; }  // product 2a + b
  static constexpr size_t SecondIn() { return kEffectWords + 12; }  // the products' column j
  size_t SecondEffect() const { return SecondIn() + 2 * c; }  // effect half b
  size_t SecondOut() const { return SecondIn() + 4 * c; }  // block column j + b c
  size_t Words() const { return SecondIn() + 6 * c; }
};

// Device storage of one update: pool blocks for the weighted left slices, the four
// products and the upload, and the context's block and factor matrices.
template <class T>
struct PairWorkspace {
  PairWorkspace(CuContext<T>& context, const PairShape<T>& shape, const PairStaging<T>& staging)
      : weighted(context.Pool(), 2 * shape.r * shape.m * sizeof(CuComplex<T>)),
        products(context.Pool(), 4 * shape.r * shape.c * sizeof(CuComplex<T>)),
        block(context.GetScratchMatrix(2 * shape.r, 2 * shape.c)),
        u(*context.GetFactorMatrix(0)),
        v(*context.GetFactorMatrix(1)),
        upload(context.Pool(), staging.Words() * sizeof(std::uint64_t)) {}

  PoolBlock weighted;  // W_a, r x m each
  PoolBlock products;  // P_(2a+b), r x c each
  CuComplexMatrix<T>* block;
  CuComplexMatrix<T>& u;
  CuComplexMatrix<T>& v;
  PoolBlock upload;
};

// The host image of the upload: E_b(q, a) = effect(2a + b, q), and the addresses the
// products read and write.
template <class T>
std::vector<std::uint64_t> StagedUpload(const PairStaging<T>& layout, const std::array<std::complex<T>, 16>& effect,
                                        const CuPairInput<T>& pair, const PairShape<T>& shape,
                                        const PairWorkspace<T>& work) {
  std::vector<std::uint64_t> staging(layout.Words());
  std::complex<T> halves[16];
  for (size_t half = 0; half < 2; ++half) {
    for (size_t row = 0; row < 2; ++row) {
      for (size_t q = 0; q < 4; ++q) halves[half * 8 + q + 4 * row] = effect[(2 * row + half) * 4 + q];
    }
  }
  std::memcpy(staging.data(), halves, sizeof(halves));
  const auto* deviceHalves = work.upload.template As<CuComplex<T>>();
  const auto* weighted = work.weighted.template As<CuComplex<T>>();
  const auto* products = work.products.template As<CuComplex<T>>();
  for (size_t a = 0; a < 2; ++a) {
    for (size_t b = 0; b < 2; ++b) {
      staging[layout.FirstLeft() + 2 * a + b] = Address(weighted + a * shape.r * shape.m);
      staging[layout.FirstRight() + 2 * a + b] = Address(pair.right.Slices[b]->GetData());
      staging[layout.FirstOut() + 2 * a + b] = Address(products + (2 * a + b) * shape.r * shape.c);
    }
  }
  for (size_t b = 0; b < 2; ++b) {
    for (size_t j = 0; j < shape.c; ++j) {
      const size_t t = j + b * shape.c;
      staging[layout.SecondIn() + t] = Address(products + j * shape.r);
      staging[layout.SecondEffect() + t] = Address(deviceHalves + b * 8);
      staging[layout.SecondOut() + t] = Address(work.block->GetData() + t * 2 * shape.r);
    }
  }
  return staging;
}

// Queues W_a = diag(outerLeft) A_a diag(middle) and P_(2a+b) = W_a B_b for a, b in {0, 1}:
// P[2a+b](i, j) = sum_k oL(i) A[a](i, k) l(k) B[b](k, j).
template <class T>
void QueueWeightedProducts(CuContext<T>& context, const CuPairInput<T>& pair, const PairShape<T>& shape,
                           const PairStaging<T>& layout, const PairWorkspace<T>& work) {
  auto* weighted = work.weighted.template As<CuComplex<T>>();
  for (size_t a = 0; a < 2; ++a) {
    ScaledCopy<T>(pair.left.Slices[a]->GetData(), weighted + a * shape.r * shape.m, shape.outer_left, shape.middle,
                  shape.r, shape.m);
  }
  auto* arrays = work.upload.template As<std::uint64_t>();
  QueueBatchedProduct<T>(context, shape.r, shape.c, shape.m, arrays + layout.FirstLeft(), shape.r,
                         arrays + layout.FirstRight(), shape.m, arrays + layout.FirstOut(), shape.r, 4);
}

// Forms the changed pair as one 2r x 2c block, anew for each decomposition attempt:
// block(a r + i, b c + j) = sum_q effect(2a + b, q) P[q](i, j) oR(j). Column j + b c
// comes from the products' column j read as an r x 4 matrix (leading dimension r c)
// times E_b (4 x 2), its two columns the block rows of a = 0 and a = 1.
template <class T>
CuComplexMatrix<T>* FormPairBlock(CuContext<T>& context, const PairShape<T>& shape, const PairStaging<T>& layout,
                                  const PairWorkspace<T>& work) {
  auto* arrays = work.upload.template As<std::uint64_t>();
  QueueBatchedProduct<T>(context, shape.r, 2, 4, arrays + layout.SecondIn(), shape.r * shape.c,
                         arrays + layout.SecondEffect(), 4, arrays + layout.SecondOut(), shape.r, 2 * shape.c);
  if (shape.outer_right != nullptr) {
    for (size_t half = 0; half < 2; ++half) {
      CuComplex<T>* columns = work.block->GetData() + half * 2 * shape.r * shape.c;
      ScaledCopy<T>(columns, columns, nullptr, shape.outer_right, 2 * shape.r, shape.c);
    }
  }
  return work.block;
}

// From block = U S V^H (kept values): A'_a = diag(oL)^-1 U(a r .. a r + r - 1, :) and
// B'_b = (V^H)(:, b c .. b c + c - 1) diag(oR)^-1, each slice in a block of the pool.
template <class T>
void StoreNewSites(CuContext<T>& context, const PairShape<T>& shape, const PairWorkspace<T>& work, size_t kept,
                   CuQubitTensor<T>& newLeft, CuQubitTensor<T>& newRight) {
  using Matrix = CuComplexMatrix<T>;
  using Element = CuComplex<T>;
  const size_t columns = work.v.GetRows();
  if (work.u.GetRows() != 2 * shape.r || columns != 2 * shape.c || work.u.GetCols() != kept ||
      work.v.GetCols() != kept) {
    throw std::runtime_error("The merged pair does not split into two halves.");
  }
  const PoolBlock adjoint(context.Pool(), kept * columns * sizeof(Element));
  FinishLaunch(leaf::LaunchAdjoint(TiledGrid(columns, kept), kTileThreads, work.v.GetData(), adjoint.As<Element>(),
                                   columns, kept));
  std::vector<std::unique_ptr<Matrix>> leftSlices;
  std::vector<std::unique_ptr<Matrix>> rightSlices;
  for (size_t half = 0; half < 2; ++half) {
    auto slice = std::make_unique<Matrix>(&context);
    slice->TakePoolBlock(shape.r, kept);
    slice->CopyBlockAsync(0, 0, work.u, half * shape.r, 0, shape.r, kept, nullptr);
    if (shape.outer_left != nullptr) slice->DivideRowsByVector(shape.outer_left);
    leftSlices.push_back(std::move(slice));
  }
  for (size_t half = 0; half < 2; ++half) {
    auto slice = std::make_unique<Matrix>(&context);
    slice->TakePoolBlock(kept, shape.c);
    CheckDevice(leaf::MemcpyAsync(slice->GetData(), adjoint.As<Element>() + half * kept * shape.c,
                                  kept * shape.c * sizeof(Element), CopyKind::DeviceToDevice, nullptr));
    if (shape.outer_right != nullptr) slice->DivideColumnsByVector(shape.outer_right);
    rightSlices.push_back(std::move(slice));
  }
  CheckDevice(leaf::DeviceSynchronize());
  newLeft.Slices = std::move(leftSlices);
  newRight.Slices = std::move(rightSlices);
}

}  // namespace pair_update

template <class T>
std::array<std::complex<T>, 16> PairEffect(Gates kind, const std::complex<T>* gate, bool firstQubitLeft) {
  std::array<std::complex<T>, 16> effect{};
  auto at = [&effect](size_t row, size_t col) -> std::complex<T>& { return effect[row * 4 + col]; };
  for (size_t i = 0; i < 4; ++i) at(i, i) = T(1);
  switch (GateKindOf(kind).pair) {
    case PairKernel::Cx: {  // the first qubit controls
      const size_t target = firstQubitLeft ? 2 : 1;
      at(3, 3) = at(target, target) = T(0);
      at(3, target) = at(target, 3) = T(1);
      return effect;
    }
    case PairKernel::Identity:
      return effect;
    case PairKernel::Cz:
      at(3, 3) = T(-1);
      return effect;
    case PairKernel::Swap:
      at(1, 1) = at(2, 2) = T(0);
      at(1, 2) = at(2, 1) = T(1);
      return effect;
    case PairKernel::PhaseFromEntry: {  // the angle itself sits in the real part of entry (3, 3)
      const T angle = gate[3 + 3 * 4].real();
      at(3, 3) = std::complex<T>(std::cos(angle), std::sin(angle));
      return effect;
    }
    case PairKernel::Matrix: {
      // The gate's basis index is 2 * second + first; the pair's is 2 * left + right.
      const size_t order[4] = {0, firstQubitLeft ? size_t(2) : size_t(1), firstQubitLeft ? size_t(1) : size_t(2), 3};
      for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < 4; ++j) at(order[i], order[j]) = gate[i + 4 * j];
      }
      return effect;
    }
    default:
      throw RunTimeError("Invalid two-qubit quantum gate received");
  }
}

template <class T>
DecompositionReport UpdatePair(const CuPairInput<T>& pair, const std::array<std::complex<T>, 16>& effect, size_t maxKept,
                  CuQubitTensor<T>& newLeft, CuRealVector<T>& newBond, CuQubitTensor<T>& newRight) {
  using namespace pair_update;
  const PairShape<T> shape = ShapeOf(pair);
  CuContext<T>& context = *pair.left.Context;
  const PairStaging<T> layout{shape.c};
  const PairWorkspace<T> work(context, shape, layout);
  const std::vector<std::uint64_t> staging = StagedUpload(layout, effect, pair, shape, work);
  CheckDevice(leaf::Memcpy(work.upload.template As<std::uint64_t>(), staging.data(), staging.size() * sizeof(std::uint64_t),
                           CopyKind::HostToDevice));

  const WaitOnFailure waitOnFailure;
  const QueuedLaunches queued;
  QueueWeightedProducts(context, pair, shape, layout, work);
  const DecompositionReport report = DecomposeWithFallbacks<T>(
      [&]() { return FormPairBlock(context, shape, layout, work); }, work.u, work.v, newBond, maxKept);
  StoreNewSites(context, shape, work, newBond.GetSize(), newLeft, newRight);
  return report;
}

#define ZENTRIX_INSTANTIATE_PAIR_UPDATE(T)                                                                      \
  template std::array<std::complex<T>, 16> PairEffect<T>(Gates, const std::complex<T>*, bool);                \
  template DecompositionReport UpdatePair<T>(const CuPairInput<T>&, const std::array<std::complex<T>, 16>&,  \
                                             size_t, CuQubitTensor<T>&, CuRealVector<T>&, CuQubitTensor<T>&);
ZENTRIX_INSTANTIATE_PAIR_UPDATE(float)
ZENTRIX_INSTANTIATE_PAIR_UPDATE(double)
#undef ZENTRIX_INSTANTIATE_PAIR_UPDATE

}  // namespace zentrix
