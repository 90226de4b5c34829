// Device traffic, read from the stand-in's call counters: each call costs
// microseconds on a device, so copies must not grow with the elements moved.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cu_engine_test_support.hpp"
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

TYPED_TEST(CuEngineTraffic, ABlockOfColumnsMovesInOneCopy) {
  using T = TypeParam;
  using Host = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;
  CuContext<T> context;
  const Host source = Host::Random(9, 7);
  const Host target = Host::Random(6, 5);
  CuComplexMatrix<T> deviceSource(source.data(), 9, 7, &context);
  struct Case {
    size_t row, col, srcRow, srcCol, rows, cols;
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
    deviceTarget.CopyBlockAsync(c.row, c.col, deviceSource, c.srcRow, c.srcCol, c.rows, c.cols,
                                context.GetStream(0));
    context.SynchronizeStreams(1);
    EXPECT_EQ(CopiesSoFar() - copies, 1u);
    EXPECT_EQ(host_leaf::CallCount(c.expected) - expected, 1u);
    Host read(6, 5);
    ASSERT_TRUE(leaf::Memcpy(read.data(), deviceTarget.GetData(), read.size() * sizeof(std::complex<T>),
                             CopyKind::DeviceToHost)
                    .Ok());
    Host reference = target;
    reference.block(c.row, c.col, c.rows, c.cols) = source.block(c.srcRow, c.srcCol, c.rows, c.cols);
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
