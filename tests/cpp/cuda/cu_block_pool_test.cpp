// The device block pool on the host stand-in when an allocation fails: the idle
// blocks go back to the device and the allocation is tried once more.
#include "cuda/cu_block_pool.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cuda/cuda_test_support.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using host_leaf::Call;
using host_leaf::CallCount;

class CuBlockPoolTest : public ::testing::Test {
 protected:
  void TearDown() override { host_leaf::ClearInjections(); }
};

TEST_F(CuBlockPoolTest, AFailedAllocationFreesTheIdleBlocksAndIsTriedOnceMore) {
  CuBlockPool pool;
  void* small = pool.Take(300);   // class 512
  void* large = pool.Take(5000);  // class 8192
  pool.Give(small);
  pool.Give(large);
  ASSERT_EQ(pool.IdleBytes(), 512u + 8192u);
  const size_t mallocs = CallCount(Call::Malloc);
  const size_t frees = CallCount(Call::Free);
  host_leaf::FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation);
  void* block = pool.Take(2000);  // a class with no idle block
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(CallCount(Call::Malloc) - mallocs, 2u);  // the failed one and the retry
  EXPECT_EQ(CallCount(Call::Free) - frees, 2u);
  EXPECT_EQ(pool.IdleBytes(), 0u);
  // The retried block is the pool's like any other.
  pool.Give(block);
  EXPECT_EQ(pool.IdleBytes(), 2048u);
  EXPECT_EQ(pool.Take(1500), block);
  EXPECT_TRUE(host_leaf::TakeFaults().empty());
}

TEST_F(CuBlockPoolTest, AFailedRetryIsReportedAndNothingIdleMeansNoRetry) {
  CuBlockPool pool;
  pool.Give(pool.Take(300));
  const size_t mallocs = CallCount(Call::Malloc);
  host_leaf::FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation);
  host_leaf::FailCall(Call::Malloc, 2, host_leaf::kErrorMemoryAllocation);
  EXPECT_EQ(cuda_test::ThrownText([&] { pool.Take(2000); }), "Insufficient cuda memory.");
  EXPECT_EQ(CallCount(Call::Malloc) - mallocs, 2u);
  EXPECT_EQ(pool.IdleBytes(), 0u);

  host_leaf::FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation);
  EXPECT_THROW(pool.Take(2000), std::runtime_error);
  EXPECT_EQ(CallCount(Call::Malloc) - mallocs, 3u);
  // Once the device has room again, the pool serves as before.
  EXPECT_NE(pool.Take(2000), nullptr);
  EXPECT_TRUE(host_leaf::TakeFaults().empty());
}

}  // namespace
}  // namespace zentrix::testing
