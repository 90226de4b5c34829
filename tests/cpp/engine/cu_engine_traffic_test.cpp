// Device traffic, read from the stand-in's call counters: each call costs
// microseconds on a device, so copies must not grow with the elements moved.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cu_engine_test_support.hpp"
#include "cuda/cu_block_pool.hpp"
#include "cuda/cu_context.hpp"
#include "gate_cases.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using host_leaf::Call;

constexpr Call kCopies[] = {Call::Memcpy, Call::MemcpyAsync, Call::Memcpy2D, Call::Memcpy2DAsync};

size_t CopiesSoFar() {
  size_t copies = 0;
  for (Call kind : kCopies) copies += host_leaf::CallCount(kind);
  return copies;
}

template <class T>
class CuEngineTraffic : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuEngineTraffic, Precisions);

TYPED_TEST(CuEngineTraffic, AStatevectorReadCopiesInProportionToTheSites) {
  using T = TypeParam;
  for (size_t n : {4u, 8u, 12u}) {
    SCOPED_TRACE(std::to_string(n) + " qubits");
    std::mt19937_64 rng(n);
    auto engine = MakeCuEngine<T>(n);
    DenseState dense(n);
    Scramble(*engine, dense, rng, 2);
    const size_t before = CopiesSoFar();
    const auto amplitudes = engine->GetStatevector();
    // Two slices and one bond per site.
    EXPECT_LE(CopiesSoFar() - before, 3 * n);
    EXPECT_LT(MaxDistance(amplitudes, dense.amplitudes()), kCuStateTolerance<T>);
  }
}

// Two-qubit gates on a chain whose bonds are at the cap, after earlier gates
// have sized the engine's buffers: no allocation, whole blocks moved, and waits
// only where the host reads device data.
TYPED_TEST(CuEngineTraffic, ASteadyStateTwoQubitGateAllocatesNothingAndWaitsTwice) {
  using T = TypeParam;
  constexpr size_t kQubits = 8;
  constexpr size_t kCap = 16;
  std::mt19937_64 rng(8);
  auto engine = MakeCuEngine<T>(kQubits, kCap);
  DenseState dense(kQubits);
  Scramble(*engine, dense, rng, 8);
  struct Budget {
    const char* what;
    std::vector<Call> kinds;
    size_t most;
  };
  const Budget budgets[] = {
      {"allocations", {Call::Malloc, Call::MallocHost}, 0},
      {"frees", {Call::Free, Call::FreeHost}, 0},
      {"copies", {std::begin(kCopies), std::end(kCopies)}, 8},
      {"waits", {Call::StreamSynchronize, Call::DeviceSynchronize}, 2},
  };
  auto count = [](const std::vector<Call>& kinds) {
    size_t total = 0;
    for (Call kind : kinds) total += host_leaf::CallCount(kind);
    return total;
  };
  struct Pair {
    size_t first, second;
    const char* what;
  };
  const Pair pairs[] = {
      {3, 4, "the middle: a 16 x 16 block, both outer bonds"},
      {2, 3, "a wide 8 x 32 block"},
      {7, 6, "the last two sites, the first qubit on the right"},
  };
  for (const Pair& pair : pairs) {
    // Kinds that read their matrix, exchange slices and change a phase.
    for (Gates kind : {GateCu, GateCx, GateSwap, GateCu1}) {
      SCOPED_TRACE(std::string(pair.what) + ", gate kind " + std::to_string(static_cast<int>(kind)));
      const TwoQubitCase gate = MakeTwoQubitCase(kind, rng);
      std::vector<size_t> before;
      for (const Budget& budget : budgets) before.push_back(count(budget.kinds));
      ApplyTwoQubit(*engine, gate.given, kind, pair.first, pair.second);
      dense.Apply(gate.effect, pair.first, pair.second);
      for (size_t i = 0; i < std::size(budgets); ++i) {
        EXPECT_LE(count(budgets[i].kinds) - before[i], budgets[i].most) << budgets[i].what;
      }
    }
  }
  EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kCuStateTolerance<T>);
}

TYPED_TEST(CuEngineTraffic, PoolBlocksComeBackByClassAndGoWithTheContext) {
  using T = TypeParam;
  const auto live = host_leaf::LiveNow();
  const size_t frees = host_leaf::CallCount(Call::Free);
  {
    CuContext<T> context;
    CuBlockPool& pool = context.Pool();
    const size_t mallocs = host_leaf::CallCount(Call::Malloc);
    auto allocated = [&] { return host_leaf::CallCount(Call::Malloc) - mallocs; };
    void* block = pool.Take(1000);
    EXPECT_NE(pool.Take(1024), block);  // the same class, a second block
    EXPECT_EQ(allocated(), 2u);
    const size_t reserved = context.GetReservedBytes();
    pool.Give(block);
    EXPECT_EQ(context.GetReservedBytes(), reserved + 1024);
    EXPECT_EQ(pool.Take(513), block);  // any request of its class
    EXPECT_NE(pool.Take(100), nullptr);  // a smaller class
    EXPECT_EQ(allocated(), 3u);

    // A matrix's pool block goes back to the pool, also when an operation replaces it.
    constexpr size_t kBytes = 32 * sizeof(std::complex<T>);  // a power of two: exactly its class
    const size_t idle = pool.IdleBytes();
    {
      CuComplexMatrix<T> matrix(&context);
      matrix.TakePoolBlock(4, 8);
      void* given = matrix.GetData();
      matrix.SetZero();
      CuComplexMatrix<T> taken(&context);
      taken.TakeStorage(matrix);
      taken.AdjointInPlace();  // fresh storage of its own
      EXPECT_EQ(pool.IdleBytes(), idle + kBytes);
      EXPECT_EQ(pool.Take(kBytes), given);
    }
    EXPECT_EQ(host_leaf::CallCount(Call::Free) - frees, 1u);  // the adjoint's own storage
  }
  EXPECT_EQ(host_leaf::LiveNow(), live) << host_leaf::Describe(host_leaf::LiveNow());
  EXPECT_TRUE(host_leaf::TakeFaults().empty());
}

TYPED_TEST(CuEngineTraffic, ABlockOfColumnsMovesInOneCopy) {
  using T = TypeParam;
  using Host = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;
  CuContext<T> context;
  const Host source = Host::Random(9, 7);
  const Host target = Host::Random(6, 5);
  CuComplexMatrix<T> deviceSource(source.data(), 9, 7, &context);
  struct Case {
    size_t row, col, src_row, src_col, rows, cols;
    Call expected;  // the one copy it makes
  };
  const Case cases[] = {
      {1, 2, 3, 1, 4, 3, Call::Memcpy2DAsync},  // strided on both sides
      {0, 0, 0, 2, 6, 5, Call::Memcpy2DAsync},  // whole target columns, source taller
  };
  for (const Case& c : cases) {
    CuComplexMatrix<T> deviceTarget(target.data(), 6, 5, &context);
    const size_t copies = CopiesSoFar();
    const size_t expected = host_leaf::CallCount(c.expected);
    deviceTarget.CopyBlockAsync(c.row, c.col, deviceSource, c.src_row, c.src_col, c.rows, c.cols,
                                context.GetStream(0));
    context.SynchronizeStreams(1);
    EXPECT_EQ(CopiesSoFar() - copies, 1u);
    EXPECT_EQ(host_leaf::CallCount(c.expected) - expected, 1u);
    Host read(6, 5);
    ASSERT_TRUE(leaf::Memcpy(read.data(), deviceTarget.GetData(), read.size() * sizeof(std::complex<T>),
                             CopyKind::DeviceToHost)
                    .Ok());
    Host reference = target;
    reference.block(c.row, c.col, c.rows, c.cols) = source.block(c.src_row, c.src_col, c.rows, c.cols);
    EXPECT_EQ(read, reference);
  }
  // Whole columns of equal height are one contiguous copy.
  CuComplexMatrix<T> same(9, 7, &context);
  const size_t contiguous = host_leaf::CallCount(Call::Memcpy);
  same.CopyBlock(0, 1, deviceSource, 0, 3, 9, 4);
  EXPECT_EQ(host_leaf::CallCount(Call::Memcpy) - contiguous, 1u);
}

}  // namespace
}  // namespace zentrix::testing
