/*
 * Scales, divides, sums and gathers complex matrices stored column-major, with element (r, c) at c
 * * rows + r. Kernels over a single row or column walk it with a grid-stride loop, so a grid of
 * any size reaches every element of the line. Element-grid kernels act only where GridOffset hands
 * the thread an offset k. The batched kernels take their member from block_index.z or from the
 * thread's global index, and fetch each member's base address with ReadDevicePointer. sumMatrix is
 * driven as sumMatrixLoad, then sumMatrixHalve for s falling by halves, then sumMatrixFinish.
 */
#pragma once
// Per-thread work of the row and column kernels, the two reductions and the
// batched kernels. sumMatrix has barriers, so it is written as phases over the
// block's shared array: the device runs them with a barrier between, the host
// runs every thread of a block through one phase before the next.
#include <cstdint>

#include "cuda/element_kernels.hpp"
#include "cuda/kernel_thread.hpp"

namespace zentrix::per_thread {

// A row of a column-major matrix is strided by rows: with rows = 3 and row = 1, column j = 2 sits
// at 2 * 3 + 1 = 7. Each thread starts at its global index and steps by the whole grid's thread
// count, so fewer threads than columns still cover the row.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiplyRow(const KernelThread& t, Element<T>* elements, uint64_t rows,
                                                   uint64_t cols, uint64_t row, T s) {
  for (uint64_t j = GlobalIndex(t); j < cols; j += GridStride(t)) {
    elements[j * rows + row] = Scale(elements[j * rows + row], s);
  }
}

// Same stride walk as kernel_multiplyRow, dividing both parts of each element by the real s.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divideRow(const KernelThread& t, Element<T>* elements, uint64_t rows,
                                                 uint64_t cols, uint64_t row, T s) {
  for (uint64_t j = GlobalIndex(t); j < cols; j += GridStride(t)) {
    elements[j * rows + row] = DivideReal(elements[j * rows + row], s);
  }
}

// A column is contiguous: element i of column col sits at col * rows + i, so neighbouring threads
// touch neighbouring elements. cols is not read, so col must already be below it; only i is
// bounded here.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiplyColumn(const KernelThread& t, Element<T>* elements, uint64_t rows,
                                                      uint64_t /*cols*/, uint64_t col, T s) {
  for (uint64_t i = GlobalIndex(t); i < rows; i += GridStride(t)) {
    elements[col * rows + i] = Scale(elements[col * rows + i], s);
  }
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divideColumn(const KernelThread& t, Element<T>* elements, uint64_t rows,
                                                    uint64_t /*cols*/, uint64_t col, T s) {
  for (uint64_t i = GlobalIndex(t); i < rows; i += GridStride(t)) {
    elements[col * rows + i] = DivideReal(elements[col * rows + i], s);
  }
}

// v holds one real factor per row, indexed by the thread's grid row, so it needs at least rows
// entries. Threads that GridOffset leaves outside the grid touch nothing.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiplyRowsByVector(const KernelThread& t, Element<T>* elements,
                                                            const T* v, uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = Scale(elements[k], v[GridRow(t)]);
}

// As above, but v is indexed by grid column and needs at least cols entries.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiplyColumnsByVector(const KernelThread& t, Element<T>* elements,
                                                               const T* v, uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = Scale(elements[k], v[GridCol(t)]);
}

// destination = source with row r times rowValues[r] and column c times
// colValues[c]; a null vector scales nothing. The two are one array or do
// not overlap.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_scaledCopy(const KernelThread& t, const Element<T>* source,
                                                  Element<T>* destination, const T* rowValues, const T* colValues,
                                                  uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (!GridOffset(t, rows, cols, &k)) return;
  // The value is read in full before destination[k] is written, and each thread touches only
  // offset k. So passing one array as both source and destination scales it in place.
  Element<T> value = source[k];
  if (rowValues != nullptr) value = Scale(value, rowValues[GridRow(t)]);
  if (colValues != nullptr) value = Scale(value, colValues[GridCol(t)]);
  destination[k] = value;
}

// Divides each element by the real factor of its row. kernel_divideColumnsByVector below does the
// same by column.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divideRowsByVector(const KernelThread& t, Element<T>* elements, const T* v,
                                                          uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = DivideReal(elements[k], v[GridRow(t)]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divideColumnsByVector(const KernelThread& t, Element<T>* elements,
                                                             const T* v, uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) elements[k] = DivideReal(elements[k], v[GridCol(t)]);
}

// sumMatrix keeps one partial sum per thread of its 256-thread block.
inline constexpr unsigned int kSumBlock = 256;

// Phase 1: the thread's grid-stride sum into partialSum[threadIdx.x].
template <class T>
ZENTRIX_HOST_DEVICE inline void sumMatrixLoad(const KernelThread& t, const Element<T>* elements, uint64_t rows,
                                              uint64_t cols, Element<T>* partialSum) {
  // Threads past the last element keep the zero start, so every slot of the shared array is
  // written, which the halving steps rely on when they read partialSum[i + s]. With 2 blocks of
  // 256 threads and 1000 elements, thread 3 of block 0 sums elements 3 and 515.
  Element<T> sum{T(0), T(0)};
  const uint64_t count = rows * cols;
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) sum = Add<T>(sum, elements[k]);
  partialSum[t.thread_index.x] = sum;
}

// One step of the halving tree.
template <class T>
ZENTRIX_HOST_DEVICE inline void sumMatrixHalve(const KernelThread& t, Element<T>* partialSum, unsigned int s) {
  // Thread i folds slot i + s into slot i: with s = 128, thread 5 adds slot 133 to slot 5. Called
  // with s = 128, 64, ..., 1, each call after all threads finish the previous one, slot 0 ends
  // holding the block's total. This works because the block size, kSumBlock, is a power of two.
  const unsigned int i = t.thread_index.x;
  if (i < s) partialSum[i] = Add<T>(partialSum[i], partialSum[i + s]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void sumMatrixFinish(const KernelThread& t, const Element<T>* partialSum,
                                                Element<T>* result) {
  // Only thread 0 adds its block's total, once. The atomic add lets every block add into the same
  // result, which therefore holds the matrix sum only if it was zero before the launch.
  if (t.thread_index.x == 0) AtomicAddElement<T>(result, partialSum[0]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void extract_diagonal_kernel(const KernelThread& t, const Element<T>* elements,
                                                        Element<T>* diagonal, uint64_t rows, uint64_t cols) {
  // The diagonal has min(rows, cols) entries: for a 3 x 5 matrix i runs 0 to 2, and i = 2 reads
  // offset 2 * 3 + 2 = 8.
  const uint64_t i = GlobalIndex(t);
  // Column-major: element (i, i) sits i columns of `rows` elements in.
  if (i < (rows < cols ? rows : cols)) diagonal[i] = elements[i * rows + i];
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_Batch_Copy(const KernelThread& t, Element<T>* const* destinations,
                                                  const Element<T>* const* sources, const uint64_t* counts,
                                                  uint64_t n) {
  // Thread i copies member i element by element. A zero count returns before either pointer entry
  // is read, so that member's pointers are never dereferenced.
  const uint64_t i = GlobalIndex(t);
  if (i >= n || counts[i] == 0) return;
  Element<T>* destination = ReadDevicePointer(destinations, i);
  const Element<T>* source = ReadDevicePointer(sources, i);
  for (uint64_t k = 0; k < counts[i]; ++k) destination[k] = source[k];
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_batched_DotProduct_Accumulate_Sum(const KernelThread& t,
                                                                         const Element<T>* const* a,
                                                                         const Element<T>* const* b, Element<T>* c,
                                                                         uint64_t m, uint64_t n, uint64_t k,
                                                                         uint64_t /*batch*/) {
  // The batch member comes from the z block index; the batch argument is not read. left is m x k
  // with (i, p) at p * m + i, and right is k x n with (p, j) at j * k + p.
  const uint64_t batch = t.block_index.z;
  const uint64_t i = GridRow(t);
  const uint64_t j = GridCol(t);
  if (i >= m || j >= n) return;
  Element<T> sum{T(0), T(0)};
  if (k != 0) {
    const Element<T>* left = ReadDevicePointer(a, batch);
    const Element<T>* right = ReadDevicePointer(b, batch);
    for (uint64_t p = 0; p < k; ++p) sum = Add<T>(sum, Multiply<T>(left[p * m + i], right[j * k + p]));
  }
  // Every z layer adds into the same c element, so c gathers the sum of A times B over all
  // members, on top of what it already held. The atomic add keeps these concurrent adds from
  // losing one another. With k = 0 the pointers are not read and zero is added.
  AtomicAddElement<T>(&c[j * m + i], sum);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_scale_fixed_matrix_by_batch_scalars(
    const KernelThread& t, const Element<T>* fixed, const Element<T>* scalars, Element<T>* const* outputs,
    const uint64_t* rowIndices, const uint64_t* colIndices, uint64_t rows, uint64_t cols, uint64_t ld,
    uint64_t /*unused*/) {
  const uint64_t batch = t.block_index.z;
  uint64_t k = 0;
  if (!GridOffset(t, rows, cols, &k)) return;
  // The member's scalar is entry (rowIndices[batch], colIndices[batch]) of a column-major array
  // with leading dimension ld: row 2, column 3 and ld = 4 give offset 3 * 4 + 2 = 14.
  const Element<T> s = scalars[colIndices[batch] * ld + rowIndices[batch]];
  ReadDevicePointer(outputs, batch)[k] = Multiply<T>(s, fixed[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_batched_scaled_add_to_target(const KernelThread& t,
                                                                    const Element<T>* const* sources,
                                                                    Element<T>* target, const Element<T>* scalars,
                                                                    const uint64_t* colIndices, uint64_t row,
                                                                    uint64_t rows, uint64_t cols, uint64_t ld,
                                                                    uint64_t count) {
  uint64_t k = 0;
  if (!GridOffset(t, rows, cols, &k)) return;
  Element<T> sum{T(0), T(0)};
  for (uint64_t q = 0; q < count; ++q) {
    // For each of the count sources, the factor is entry (row, colIndices[q]) of the scalar array
    // with leading dimension ld; ld = 4, row = 1 and colIndices[q] = 2 read offset 9. The weighted
    // sum is then added onto target's existing element, and count = 0 adds zero.
    const Element<T> s = scalars[colIndices[q] * ld + row];
    sum = Add<T>(sum, Multiply<T>(s, ReadDevicePointer(sources, q)[k]));
  }
  AtomicAddElement<T>(&target[k], sum);
}

}  // namespace zentrix::per_thread
