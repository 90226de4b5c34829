/*
 * Complex products, scalings, divisions, a conjugate transpose and a pointer-entry copy, each
 * written once for host and device over column-major operands. matrix_multiply_kernel and
 * kernel_matrixmultiply both compute C = A B, one with 32-bit signed indices and one with 64-bit
 * indices. The two tiled products run per tile as LoadTile, barrier, MultiplyTile, barrier,
 * repeated for WideTiles or NarrowTiles tiles, then Store, with an accumulator that must start at
 * zero. The scaling and division kernels come in out-of-place and in-place pairs over the element
 * grid.
 */
#pragma once
// Per-thread work of the kernels that the library registers but no operation
// launches: plain, tiled and batched products, element-grid scalings and
// divisions, a conjugate transpose and a copy of pointer-array entries. The
// tiled products have barriers, so they are written as phases over the
// block's shared tiles, with each thread's accumulator kept by the caller.
#include <cstdint>

#include "cuda/element_kernels.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::per_thread {

// Signed 32-bit index arithmetic, wrapping as the device's does.
ZENTRIX_HOST_DEVICE inline std::int32_t Signed32(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Every index here is 32-bit: row and col wrap as unsigned sums before turning signed, and each
// offset is an unsigned 32-bit product cast to int, as the device's int arithmetic does. A is m x
// k and B is k x n: with m = 3, row 2 of A at p = 1 reads offset 1 * 3 + 2 = 5.
template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_multiply_kernel(const KernelThread& t, const Element<T>* a,
                                                       const Element<T>* b, Element<T>* c, int m, int k, int n) {
  const std::int32_t row = Signed32(t.block_index.y * t.block_size.y + t.thread_index.y);
  const std::int32_t col = Signed32(t.block_index.x * t.block_size.x + t.thread_index.x);
  if (row >= m || col >= n) return;
  Element<T> sum{T(0), T(0)};
  for (std::int32_t p = 0; p < k; ++p) {
    const std::int32_t ai = Signed32(static_cast<std::uint32_t>(p) * static_cast<std::uint32_t>(m) + row);
    const std::int32_t bi = Signed32(static_cast<std::uint32_t>(col) * static_cast<std::uint32_t>(k) + p);
    sum = Add<T>(sum, Multiply<T>(a[ai], b[bi]));
  }
  c[Signed32(static_cast<std::uint32_t>(col) * static_cast<std::uint32_t>(m) + row)] = sum;
}

// The same product with every index in 64 bits, so offsets past 2^32 elements do not wrap. k = 0
// stores a zero matrix.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrixmultiply(const KernelThread& t, const Element<T>* a, const Element<T>* b,
                                                      Element<T>* c, uint64_t m, uint64_t k, uint64_t n) {
  const uint64_t row = GridRow(t);
  const uint64_t col = GridCol(t);
  if (row >= m || col >= n) return;
  Element<T> sum{T(0), T(0)};
  for (uint64_t p = 0; p < k; ++p) sum = Add<T>(sum, Multiply<T>(a[p * m + row], b[col * k + p]));
  c[col * m + row] = sum;
}

// kernel_matrix_multiply_shared_memory: 32 x 32 tiles sA and sB.
inline constexpr int kWideTile = 32;

// Number of 32-wide tiles across A's columns: aCols = 70 gives 3, the last one padded with zeros.
// aCols below 1 gives 0, leaving the accumulator untouched.
ZENTRIX_HOST_DEVICE inline int WideTiles(int aCols) { return aCols < 1 ? 0 : (aCols + kWideTile - 1) / kWideTile; }

template <class T>
ZENTRIX_HOST_DEVICE inline void SharedMemoryLoadTile(const KernelThread& t, int tile, const Element<T>* a, int aRows,
                                                     int aCols, const Element<T>* b, int bRows, int bCols,
                                                     Element<T>* sA, Element<T>* sB) {
  const int tx = static_cast<int>(t.thread_index.x);
  const int ty = static_cast<int>(t.thread_index.y);
  const int row = static_cast<int>(t.block_index.y) * kWideTile + ty;
  const int col = static_cast<int>(t.block_index.x) * kWideTile + tx;
  const int aCol = tile * kWideTile + tx;
  const int bRow = tile * kWideTile + ty;
  const Element<T> zero{T(0), T(0)};
  // Each thread loads one element of A's tile and one of B's, kept column-major within the tile,
  // with local row ty and column tx at tx * 32 + ty. Entries outside A or B load as zero, so a
  // partial last tile adds nothing. Threads outside C still load, because other threads read their
  // entries.
  sA[tx * kWideTile + ty] = row < aRows && aCol < aCols ? a[aCol * aRows + row] : zero;
  sB[tx * kWideTile + ty] = bRow < bRows && col < bCols ? b[col * bRows + bRow] : zero;
}

template <class T>
ZENTRIX_HOST_DEVICE inline void SharedMemoryMultiplyTile(const KernelThread& t, const Element<T>* sA,
                                                         const Element<T>* sB, Element<T>* accumulator) {
  const int tx = static_cast<int>(t.thread_index.x);
  const int ty = static_cast<int>(t.thread_index.y);
  // Walks A's local row ty and B's local column tx across p, adding this tile's share of C(row,
  // col). The tiles must be fully loaded by every thread first, and must not be reloaded until
  // every thread is done, hence the barriers around this phase.
  for (int p = 0; p < kWideTile; ++p) {
    *accumulator = Add<T>(*accumulator, Multiply<T>(sA[p * kWideTile + ty], sB[tx * kWideTile + p]));
  }
}

template <class T>
ZENTRIX_HOST_DEVICE inline void SharedMemoryStore(const KernelThread& t, Element<T> accumulator, Element<T>* c,
                                                  int cRows, int cCols) {
  const int row = static_cast<int>(t.block_index.y) * kWideTile + static_cast<int>(t.thread_index.y);
  const int col = static_cast<int>(t.block_index.x) * kWideTile + static_cast<int>(t.thread_index.x);
  // Only threads inside C store; the others took part only to load tiles.
  if (row < cRows && col < cCols) c[col * cRows + row] = accumulator;
}

// kernel_matrixMulSharedColumnMajor: 16 x 16 tiles Asub[ty][tx] and Bsub[ty][tx].
inline constexpr uint64_t kNarrowTile = 16;

// ceil(k / 16): k = 33 gives 3 tiles, and k = 0 gives none.
ZENTRIX_HOST_DEVICE inline uint64_t NarrowTiles(uint64_t k) { return (k + kNarrowTile - 1) / kNarrowTile; }

template <class T>
ZENTRIX_HOST_DEVICE inline void ColumnMajorLoadTile(const KernelThread& t, uint64_t tile, const Element<T>* a,
                                                    const Element<T>* b, uint64_t m, uint64_t k, uint64_t n,
                                                    Element<T>* aSub, Element<T>* bSub) {
  const uint64_t tx = t.thread_index.x;
  const uint64_t ty = t.thread_index.y;
  const uint64_t row = t.block_index.y * kNarrowTile + ty;
  const uint64_t col = t.block_index.x * kNarrowTile + tx;
  const uint64_t aCol = tile * kNarrowTile + tx;
  const uint64_t bRow = tile * kNarrowTile + ty;
  const Element<T> zero{T(0), T(0)};
  // These tiles are row-major, Asub[ty][tx] at ty * 16 + tx, the reverse of the 32-wide tiles.
  // Out-of-range entries load as zero.
  aSub[ty * kNarrowTile + tx] = row < m && aCol < k ? a[aCol * m + row] : zero;
  bSub[ty * kNarrowTile + tx] = col < n && bRow < k ? b[col * k + bRow] : zero;
}

template <class T>
ZENTRIX_HOST_DEVICE inline void ColumnMajorMultiplyTile(const KernelThread& t, const Element<T>* aSub,
                                                        const Element<T>* bSub, Element<T>* accumulator) {
  const uint64_t tx = t.thread_index.x;
  const uint64_t ty = t.thread_index.y;
  // aSub[ty * 16 + p] walks A's local row ty and bSub[p * 16 + tx] walks B's local column tx.
  for (uint64_t p = 0; p < kNarrowTile; ++p) {
    *accumulator = Add<T>(*accumulator, Multiply<T>(aSub[ty * kNarrowTile + p], bSub[p * kNarrowTile + tx]));
  }
}

template <class T>
ZENTRIX_HOST_DEVICE inline void ColumnMajorStore(const KernelThread& t, Element<T> accumulator, Element<T>* c,
                                                 uint64_t m, uint64_t n) {
  const uint64_t row = t.block_index.y * kNarrowTile + t.thread_index.y;
  const uint64_t col = t.block_index.x * kNarrowTile + t.thread_index.x;
  if (row < m && col < n) c[col * m + row] = accumulator;
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_batchedComplexMatrixMultiply(const KernelThread& t,
                                                                    const Element<T>* const* a, uint64_t aRows,
                                                                    uint64_t aCols, const Element<T>* const* b,
                                                                    uint64_t bRows, uint64_t bCols,
                                                                    Element<T>* const* c, uint64_t batch) {
  // The member comes from the z block index, and layers at or past batch do nothing. A is aRows x
  // aCols with leading dimension aRows. B is read at col * bRows + p, so bRows is its leading
  // dimension and must be at least aCols.
  const uint64_t member = t.block_index.z;
  if (member >= batch) return;
  const uint64_t row = GridRow(t);
  const uint64_t col = GridCol(t);
  if (row >= aRows || col >= bCols) return;
  Element<T> sum{T(0), T(0)};
  if (aCols != 0) {
    const Element<T>* left = ReadDevicePointer(a, member);
    const Element<T>* right = ReadDevicePointer(b, member);
    for (uint64_t p = 0; p < aCols; ++p) sum = Add<T>(sum, Multiply<T>(left[p * aRows + row], right[col * bRows + p]));
  }
  // Unlike the accumulating batched product, the result overwrites the member's C. With aCols = 0
  // it stores zero without reading A or B.
  ReadDevicePointer(c, member)[col * aRows + row] = sum;
}

// Element grid with the offset c * rows + r formed in signed 32 bits.
ZENTRIX_HOST_DEVICE inline bool SignedGridOffset(const KernelThread& t, uint64_t rows, uint64_t cols,
                                                 std::int32_t* offset) {
  const uint64_t row = GridRow(t);
  const uint64_t col = GridCol(t);
  // Bounds are checked in 64 bits before the offset is formed. The offset is the unsigned 32-bit
  // col * rows + row cast to int: rows = 3, col 2 and row 1 give 7.
  if (row >= rows || col >= cols) return false;
  *offset = Signed32(static_cast<std::uint32_t>(col) * static_cast<std::uint32_t>(rows) +
                     static_cast<std::uint32_t>(row));
  return true;
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_multiply_by_double(const KernelThread& t, const Element<T>* source,
                                                                 Element<T>* destination, uint64_t rows,
                                                                 uint64_t cols, T s) {
  // Out-of-place form; the overload below scales in place.
  std::int32_t k = 0;
  if (SignedGridOffset(t, rows, cols, &k)) destination[k] = Scale(source[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_multiply_by_double(const KernelThread& t, Element<T>* elements,
                                                                 uint64_t rows, uint64_t cols, T s) {
  std::int32_t k = 0;
  if (SignedGridOffset(t, rows, cols, &k)) elements[k] = Scale(elements[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_multiply_Complex(const KernelThread& t, const Element<T>* source,
                                                               Element<T>* destination, uint64_t rows, uint64_t cols,
                                                               Element<T> s) {
  uint64_t k = 0;
  // Multiply takes s first, so each element becomes s * x in complex arithmetic.
  if (GridOffset(t, rows, cols, &k)) destination[k] = Multiply<T>(s, source[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_multiply_by_Complex(const KernelThread& t, Element<T>* elements,
                                                                  uint64_t rows, uint64_t cols, Element<T> s) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = Multiply<T>(s, elements[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_divide_by_double(const KernelThread& t, const Element<T>* source,
                                                               Element<T>* destination, uint64_t rows, uint64_t cols,
                                                               T s) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) destination[k] = DivideReal(source[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_divide_by_double(const KernelThread& t, Element<T>* elements,
                                                               uint64_t rows, uint64_t cols, T s) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = DivideReal(elements[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_divide_by_Complex(const KernelThread& t, const Element<T>* source,
                                                                Element<T>* destination, uint64_t rows,
                                                                uint64_t cols, Element<T> s) {
  uint64_t k = 0;
  // Each thread forms the scaled divisor from s for its one element. With t = 1 / (|Re s| + |Im
  // s|), the scaled parts a and b satisfy |a| + |b| = 1, so a * a + b * b stays between 0.5 and 1
  // instead of squaring s itself. For s = 3 + 4i: t = 1/7, a = 3/7, b = 4/7 and v = 49/25, and x =
  // 25 gives (3, -4), which is 25 / (3 + 4i).
  if (GridOffset(t, rows, cols, &k)) destination[k] = Divide<T>(source[k], MakeScaledDivisor<T>(s));
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_matrix_divide_by_Complex(const KernelThread& t, Element<T>* elements,
                                                                uint64_t rows, uint64_t cols, Element<T> s) {
  uint64_t k = 0;
  // In-place form of the complex division above.
  if (GridOffset(t, rows, cols, &k)) elements[k] = Divide<T>(elements[k], MakeScaledDivisor<T>(s));
}

// x over rows, y over columns (the reverse of the element grid).
template <class T>
ZENTRIX_HOST_DEVICE inline void dagger_kernel(const KernelThread& t, const Element<T>* source,
                                              Element<T>* destination, uint64_t rows, uint64_t cols) {
  // x comes from the x grid axis and runs over source rows; y comes from the y axis and runs over
  // source columns. So the grid's x extent must cover rows and its y extent cols. Source (x, y) at
  // y * rows + x goes to position x * cols + y of the cols x rows result: rows = 2, cols = 3, x =
  // 1 and y = 0 read offset 1 and write offset 3.
  const uint64_t x = GridCol(t);
  const uint64_t y = GridRow(t);
  if (x >= rows || y >= cols) return;
  destination[x * cols + y] = Conj<T>(source[y * rows + x]);
}

// Copies the 8-byte entries themselves; the elements they point to are not touched.
template <class T>
ZENTRIX_HOST_DEVICE inline void copyMemoryBlocks(const KernelThread& t, Element<T>* const* first,
                                                 const uint64_t* counts, Element<T>** third, uint64_t n) {
  const uint64_t entry = t.block_index.x;
  if (entry >= n) return;
  // Block entry covers positions starting at entry * block_size.x, and a thread copies position g
  // only while g is below counts[entry]. With 32-thread blocks, thread 5 of block 2 has g = 69 and
  // copies only if counts[2] exceeds 69.
  const uint64_t g = entry * t.block_size.x + t.thread_index.x;
  if (g < counts[entry]) third[g] = first[g];
}

}  // namespace zentrix::per_thread
