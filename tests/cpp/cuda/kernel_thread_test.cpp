// The index forms every kernel's per-thread work builds from its coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cuda/element_kernels.hpp"
#include "cuda/line_kernels.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::per_thread {
namespace {

KernelThread Thread(unsigned int block, unsigned int blockSize, unsigned int thread, unsigned int gridSize) {
  KernelThread t;
  t.block_index = {block, 0, 0};
  t.block_size = {blockSize, 1, 1};
  t.thread_index = {thread, 0, 0};
  t.grid_size = {gridSize, 1, 1};
  return t;
}

TEST(KernelThread, IndicesAreFormedIn64Bits) {
  // Past 2^32 threads a 32-bit index would wrap and give one element to many threads.
  struct Case {
    unsigned int block, block_size, thread, grid_size;
    std::uint64_t index, stride;
  };
  const Case cases[] = {
      {4194304u, 1024, 5, 4194305u, (std::uint64_t(1) << 32) + 5, std::uint64_t(4194305u) * 1024},
      {4194303u, 1024, 1023, 4194304u, 0xFFFFFFFFu, std::uint64_t(1) << 32},
      {0xFFFFFFFFu, 1024, 1023, 0xFFFFFFFFu, std::uint64_t(0xFFFFFFFFu) * 1024 + 1023,
       std::uint64_t(0xFFFFFFFFu) * 1024},
      {3, 32, 7, 4, 103, 128},
  };
  for (const Case& c : cases) {
    const KernelThread t = Thread(c.block, c.block_size, c.thread, c.grid_size);
    EXPECT_EQ(GlobalIndex(t), c.index) << c.block;
    EXPECT_EQ(GridCol(t), c.index) << c.block;
    EXPECT_EQ(GridStride(t), c.stride) << c.block;
    KernelThread rows;
    rows.block_index = {0, c.block, 0};
    rows.block_size = {1, c.block_size, 1};
    rows.thread_index = {0, c.thread, 0};
    EXPECT_EQ(GridRow(rows), c.index) << c.block;
  }
}

TEST(KernelThread, AGridBeyondTwoToTheThirtyTwoGivesEachElementOneThread) {
  // The first and last threads of a grid of 2^22 + 2 blocks of 1024 over
  // 2^32 + 2048 elements: each thread's first index is its own, and the stride
  // takes every thread past the end after one step.
  const std::uint64_t count = (std::uint64_t(1) << 32) + 2048;
  const unsigned int blocks = 4194306u;
  const KernelThread last = Thread(blocks - 1, 1024, 1023, blocks);
  EXPECT_EQ(GlobalIndex(last), count - 1);
  EXPECT_GE(GlobalIndex(Thread(0, 1024, 0, blocks)) + GridStride(last), count);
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

TEST(KernelThread, TheDiagonalOfANonSquareMatrixIsReadColumnMajor) {
  // Element (r, c) holds the value 10 r + c, so the diagonal reads 0, 11, 22, ...
  struct Shape {
    std::uint64_t rows, cols;
  };
  for (const Shape shape : {Shape{3, 2}, Shape{2, 3}, Shape{4, 4}, Shape{1, 5}}) {
    std::vector<CuComplex<double>> elements(shape.rows * shape.cols);
    for (std::uint64_t c = 0; c < shape.cols; ++c) {
      for (std::uint64_t r = 0; r < shape.rows; ++r) elements[c * shape.rows + r] = {double(10 * r + c), -1.0};
    }
    const std::uint64_t n = std::min(shape.rows, shape.cols);
    std::vector<CuComplex<double>> diagonal(n + 1, CuComplex<double>{-7, -7});
    for (unsigned int i = 0; i < n + 1; ++i) {
      extract_diagonal_kernel<double>(Thread(0, 256, i, 1), elements.data(), diagonal.data(), shape.rows, shape.cols);
    }
    for (std::uint64_t i = 0; i < n; ++i) EXPECT_EQ(diagonal[i].x, double(11 * i)) << shape.rows << "x" << shape.cols;
    EXPECT_EQ(diagonal[n].x, -7) << "a thread past the diagonal writes nothing";
  }
}

}  // namespace
}  // namespace zentrix::per_thread
