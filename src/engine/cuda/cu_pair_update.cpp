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
size_t UpdatePair(const CuPairInput<T>& pair, const std::array<std::complex<T>, 16>& effect, size_t maxKept,
                  CuQubitTensor<T>& newLeft, CuRealVector<T>& newBond, CuQubitTensor<T>& newRight) {
  using namespace pair_update;
  using Matrix = CuComplexMatrix<T>;
  using Element = CuComplex<T>;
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
  const T* middle = ScalingValues(&pair.middle, m);
  const T* outerLeft = ScalingValues(pair.outer_left, r);
  const T* outerRight = ScalingValues(pair.outer_right, c);

  CuContext<T>* context = pair.left.Context;
  CuBlockPool& pool = context->Pool();
  const size_t leftSlice = r * m;
  const size_t pairSlice = r * c;
  const PoolBlock weighted(pool, 2 * leftSlice * sizeof(Element));  // outerLeft x left x middle
  const PoolBlock products(pool, 4 * pairSlice * sizeof(Element));  // slice 2a + b: weighted a x right b
  Matrix* block = context->GetScratchMatrix(2 * r, 2 * c);          // [s0 s1; s2 s3] after the gate
  Matrix& u = *context->GetFactorMatrix(0);
  Matrix& v = *context->GetFactorMatrix(1);

  // One upload. The effect as two 4 x 2 halves E_b(q, a) = effect(2a + b, q),
  // then the pointer arrays of the first product (4 entries each) and of the
  // second (2c each). The second product forms column j + b c of the block,
  // rows a r to a r + r - 1, from the products' column j: P_j (r x 4, leading
  // dimension r c) x E_b.
  constexpr size_t kEffectWords = 16 * sizeof(Element) / sizeof(std::uint64_t);
  const size_t words = kEffectWords + 3 * 4 + 3 * 2 * c;
  std::vector<std::uint64_t> staging(words);
  std::complex<T> halves[16];
  for (size_t half = 0; half < 2; ++half) {
    for (size_t row = 0; row < 2; ++row) {
      for (size_t q = 0; q < 4; ++q) halves[half * 8 + q + 4 * row] = effect[(2 * row + half) * 4 + q];
    }
  }
  std::memcpy(staging.data(), halves, sizeof(halves));
  const PoolBlock upload(pool, words * sizeof(std::uint64_t));
  auto* device = upload.As<std::uint64_t>();
  const auto* deviceHalves = reinterpret_cast<const Element*>(device);
  std::uint64_t* firstArrays = device + kEffectWords;
  std::uint64_t* secondArrays = firstArrays + 12;
  std::uint64_t* first = staging.data() + kEffectWords;
  std::uint64_t* second = first + 12;
  auto* weightedData = weighted.As<Element>();
  auto* productData = products.As<Element>();
  for (size_t row = 0; row < 2; ++row) {
    for (size_t col = 0; col < 2; ++col) {
      const size_t k = 2 * row + col;
      first[k] = Address(weightedData + row * leftSlice);
      first[4 + k] = Address(b[col]->GetData());
      first[8 + k] = Address(productData + k * pairSlice);
    }
  }
  for (size_t half = 0; half < 2; ++half) {
    for (size_t j = 0; j < c; ++j) {
      const size_t t = j + half * c;
      second[t] = Address(productData + j * r);
      second[2 * c + t] = Address(deviceHalves + half * 8);
      second[4 * c + t] = Address(block->GetData() + (j + half * c) * 2 * r);
    }
  }
  CheckDevice(leaf::Memcpy(device, staging.data(), words * sizeof(std::uint64_t), CopyKind::HostToDevice));

  const WaitOnFailure waitOnFailure;
  const QueuedLaunches queued;
  for (size_t row = 0; row < 2; ++row) {
    ScaledCopy<T>(a[row]->GetData(), weightedData + row * leftSlice, outerLeft, middle, r, m);
  }
  QueueBatchedProduct<T>(*context, r, c, m, firstArrays, r, firstArrays + 4, m, firstArrays + 8, r, 4);
  const auto formBlock = [&]() -> Matrix* {
    QueueBatchedProduct<T>(*context, r, 2, 4, secondArrays, pairSlice, secondArrays + 2 * c, 4,
                           secondArrays + 4 * c, r, 2 * c);
    if (outerRight != nullptr) {
      for (size_t half = 0; half < 2; ++half) {
        Element* columns = block->GetData() + half * 2 * r * c;
        ScaledCopy<T>(columns, columns, nullptr, outerRight, 2 * r, c);
      }
    }
    return block;
  };
  const size_t failedFirst = DecomposeWithFallbacks<T>(formBlock, u, v, newBond, maxKept);

  // U's halves are the left slices; the adjoint of V, whole columns, the right ones.
  const size_t kept = newBond.GetSize();
  const size_t columns = v.GetRows();
  if (u.GetRows() != 2 * r || columns != 2 * c || u.GetCols() != kept || v.GetCols() != kept) {
    throw std::runtime_error("The merged pair does not split into two halves.");
  }
  const PoolBlock adjoint(pool, kept * columns * sizeof(Element));
  FinishLaunch(leaf::LaunchAdjoint(TiledGrid(columns, kept), kTileThreads, v.GetData(), adjoint.As<Element>(),
                                   columns, kept));
  std::vector<std::unique_ptr<Matrix>> leftSlices;
  std::vector<std::unique_ptr<Matrix>> rightSlices;
  for (size_t half = 0; half < 2; ++half) {
    auto slice = std::make_unique<Matrix>(context);
    slice->TakePoolBlock(r, kept);
    slice->CopyBlockAsync(0, 0, u, half * r, 0, r, kept, nullptr);
    if (outerLeft != nullptr) slice->DivideRowsByVector(outerLeft);
    leftSlices.push_back(std::move(slice));
  }
  for (size_t half = 0; half < 2; ++half) {
    auto slice = std::make_unique<Matrix>(context);
    slice->TakePoolBlock(kept, c);
    CheckDevice(leaf::MemcpyAsync(slice->GetData(), adjoint.As<Element>() + half * kept * c,
                                  kept * c * sizeof(Element), CopyKind::DeviceToDevice, nullptr));
    if (outerRight != nullptr) slice->DivideColumnsByVector(outerRight);
    rightSlices.push_back(std::move(slice));
  }
  CheckDevice(leaf::DeviceSynchronize());
  newLeft.Slices = std::move(leftSlices);
  newRight.Slices = std::move(rightSlices);
  return failedFirst;
}

#define ZENTRIX_INSTANTIATE_PAIR_UPDATE(T)                                                                      \
  template std::array<std::complex<T>, 16> PairEffect<T>(Gates, const std::complex<T>*, bool);                \
  template size_t UpdatePair<T>(const CuPairInput<T>&, const std::array<std::complex<T>, 16>&, size_t,        \
                                CuQubitTensor<T>&, CuRealVector<T>&, CuQubitTensor<T>&);
ZENTRIX_INSTANTIATE_PAIR_UPDATE(float)
ZENTRIX_INSTANTIATE_PAIR_UPDATE(double)
#undef ZENTRIX_INSTANTIATE_PAIR_UPDATE

}  // namespace zentrix
