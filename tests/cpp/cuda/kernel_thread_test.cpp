// The index forms every kernel's per-thread work builds from its coordinates.
#include <gtest/gtest.h>

#include <cstdint>

#include "cuda/element_kernels.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::per_thread {
namespace {

KernelThread Thread(unsigned int block, unsigned int blockSize, unsigned int thread, unsigned int gridSize) {
  KernelThread t;
  t.blockIndex = {block, 0, 0};
  t.blockSize = {blockSize, 1, 1};
  t.threadIndex = {thread, 0, 0};
  t.gridSize = {gridSize, 1, 1};
  return t;
}

TEST(KernelThread, IndicesAreFormedIn32BitsAndWidened) {
  // 2^22 blocks of 1024 threads: the global index and the stride wrap to 32 bits.
  const KernelThread t = Thread(4194304u, 1024, 5, 4194305u);
  EXPECT_EQ(GlobalIndex(t), 5u);
  EXPECT_EQ(GridStride(t), 1024u);
  const KernelThread high = Thread(4194303u, 1024, 1023, 4194304u);
  EXPECT_EQ(GlobalIndex(high), 0xFFFFFFFFu);
}

TEST(KernelThread, TheSignedCounterEndsPastTwoToTheThirtyOne) {
  const KernelThread t = Thread(0, 1024, 0, 2);  // stride 2048
  const std::int32_t last = 2147483647 - 2047;
  EXPECT_TRUE(SignedBelow(last, std::uint64_t(1) << 32));
  const std::int32_t next = SignedStep(last, t);
  EXPECT_LT(next, 0);
  EXPECT_FALSE(SignedBelow(next, std::uint64_t(1) << 32));
}

TEST(KernelThread, ASignedLoopPastItsCountWritesNothing) {
  CuComplex<double> elements[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  kernel_multiply_complex_array_by_double<double>(Thread(0, 2, 1, 1), elements, 2.0, 3);  // indices 1 only
  EXPECT_EQ(elements[0].x, 1);
  EXPECT_EQ(elements[1].x, 6);
  EXPECT_EQ(elements[1].y, 8);
  EXPECT_EQ(elements[3].x, 7);
  kernel_multiply_complex_array_by_double<double>(Thread(1, 2, 1, 1), elements, 2.0, 3);  // g = 3: none
  EXPECT_EQ(elements[3].x, 7);
}

}  // namespace
}  // namespace zentrix::per_thread
