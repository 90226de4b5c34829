/*
 * Holds the per-thread bodies of the element-wise kernels. Each body takes the KernelThread for
 * its place in the launch and does only that thread's share. The flat-array forms walk an index
 * from the thread's start by a stride, so a grid of any size can cover count elements. The matrix
 * forms map one thread to one (row, column) through GridOffset and write nothing outside the
 * matrix. ZENTRIX_HOST_DEVICE and inline let the same bodies compile for device kernels and for
 * host code, and the kernel table names them with their threads per block.
 */
#pragma once
// Per-thread work of the element-wise kernels: copies, scalar scaling and
// division, sums and differences, conjugate, adjoint, element-wise products and
// the scaling of a matrix by one complex number. Matrices are column-major:
// element (r, c) of a rows x cols matrix at c * rows + r.
#include <cstdint>

#include "cuda/kernel_thread.hpp"

namespace zentrix::per_thread {

using std::uint64_t;

// Copies count elements with no arithmetic. The 64-bit count and index allow arrays past 32-bit
// sizes.
template <class T>
ZENTRIX_HOST_DEVICE inline void zcopy(const KernelThread& t, const Element<T>* source, Element<T>* destination,
                                      uint64_t count) {
  // Each thread starts at its GlobalIndex and steps by GridStride. If the stride equals the
  // launch's thread total, every index below count is visited exactly once, and a grid smaller
  // than count only makes each thread loop more often.
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) destination[k] = source[k];
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiply_complex_array_by_double(const KernelThread& t,
                                                                        const Element<T>* source,
                                                                        Element<T>* destination, T s,
                                                                        uint64_t count) {
  // Unlike the other array forms, this index is a signed 32-bit value advanced by SignedStep.
  // SignedBelow makes the comparison against the unsigned 64-bit count instead of a plain <.
  for (std::int32_t k = SignedStart(t); SignedBelow(k, count); k = SignedStep(k, t)) {
    // A real factor goes through Scale, while the complex-factor forms below use Multiply.
    destination[k] = Scale(source[k], s);
  }
}

// In-place form. Each index is read and then written at the same position, so one buffer serves as
// both input and output.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiply_complex_array_by_double(const KernelThread& t, Element<T>* elements,
                                                                        T s, uint64_t count) {
  for (std::int32_t k = SignedStart(t); SignedBelow(k, count); k = SignedStep(k, t)) {
    elements[k] = Scale(elements[k], s);
  }
}

// s is the left operand of every product. Multiply<T>(s, x) keeps that order in all the scaling
// bodies here.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiply_complex_array_by_complex(const KernelThread& t,
                                                                         const Element<T>* source,
                                                                         Element<T>* destination, Element<T> s,
                                                                         uint64_t count) {
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) destination[k] = Multiply<T>(s, source[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_multiply_complex_array_by_complex(const KernelThread& t, Element<T>* elements,
                                                                         Element<T> s, uint64_t count) {
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) elements[k] = Multiply<T>(s, elements[k]);
}

// Each element goes through DivideReal with s. A zero s is not tested here, so the result is
// whatever DivideReal gives.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divide_complex_array_by_double(const KernelThread& t,
                                                                      const Element<T>* source,
                                                                      Element<T>* destination, T s, uint64_t count) {
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) destination[k] = DivideReal(source[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divide_complex_array_by_double(const KernelThread& t, Element<T>* elements,
                                                                      T s, uint64_t count) {
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) elements[k] = DivideReal(elements[k], s);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divide_complex_array_by_complex(const KernelThread& t,
                                                                       const Element<T>* source,
                                                                       Element<T>* destination, Element<T> s,
                                                                       uint64_t count) {
  // The divisor is prepared once per thread before the loop and reused for every element that
  // thread divides, so the per-element step is Divide with the prepared value.
  const ScaledDivisor<T> d = MakeScaledDivisor<T>(s);
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) destination[k] = Divide<T>(source[k], d);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_divide_complex_array_by_complex(const KernelThread& t, Element<T>* elements,
                                                                       Element<T> s, uint64_t count) {
  // Same one-time preparation as the out-of-place form, then division in place.
  const ScaledDivisor<T> d = MakeScaledDivisor<T>(s);
  for (uint64_t k = GlobalIndex(t); k < count; k += GridStride(t)) elements[k] = Divide<T>(elements[k], d);
}

// The element of the element grid this thread owns, or false outside rows x cols.
ZENTRIX_HOST_DEVICE inline bool GridOffset(const KernelThread& t, uint64_t rows, uint64_t cols, uint64_t* offset) {
  // Row and column come from the thread's position in a two-dimensional launch. The grid may be
  // larger than the matrix, which is why the bounds test follows.
  const uint64_t row = GridRow(t);
  const uint64_t col = GridCol(t);
  // A thread past either edge returns false and must write nothing; for example, with rows=3, a
  // thread at row 3 is outside.
  if (row >= rows || col >= cols) return false;
  *offset = col * rows + row;
  // Example: rows=3, cols=2, thread at row 1, column 1 gets offset 1*3+1=4, the fifth element in
  // column-major order.
  return true;
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_addition_kernel(const KernelThread& t, const Element<T>* a, const Element<T>* b,
                                                       Element<T>* c, uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  // Adds the x parts and the y parts separately. a, b and c share one rows x cols shape, so one
  // offset indexes all three.
  if (GridOffset(t, rows, cols, &k)) c[k] = Element<T>{a[k].x + b[k].x, a[k].y + b[k].y};
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_addition_kernel(const KernelThread& t, Element<T>* a, const Element<T>* b,
                                                       uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  // In-place form: a[k] is read before it is overwritten, and only this thread's offset is
  // touched, so a can be both operand and result.
  if (GridOffset(t, rows, cols, &k)) a[k] = Element<T>{a[k].x + b[k].x, a[k].y + b[k].y};
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_subtraction_kernel(const KernelThread& t, const Element<T>* a,
                                                          const Element<T>* b, Element<T>* c, uint64_t rows,
                                                          uint64_t cols) {
  uint64_t k = 0;
  // Order matters: the result is a minus b.
  if (GridOffset(t, rows, cols, &k)) c[k] = Element<T>{a[k].x - b[k].x, a[k].y - b[k].y};
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_subtraction_kernel(const KernelThread& t, Element<T>* a, const Element<T>* b,
                                                          uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  if (GridOffset(t, rows, cols, &k)) a[k] = Element<T>{a[k].x - b[k].x, a[k].y - b[k].y};
}

template <class T>
ZENTRIX_HOST_DEVICE inline void conjugate_kernel(const KernelThread& t, const Element<T>* source,
                                                 Element<T>* destination, uint64_t rows, uint64_t cols) {
  uint64_t k = 0;
  // Conjugation keeps the shape, so source and destination use the same offset.
  if (GridOffset(t, rows, cols, &k)) destination[k] = Conj<T>(source[k]);
}

// Element (c, r) of the cols x rows destination, at r * cols + c.
template <class T>
ZENTRIX_HOST_DEVICE inline void adjoint_kernel(const KernelThread& t, const Element<T>* source,
                                               Element<T>* destination, uint64_t rows, uint64_t cols) {
  const uint64_t row = GridRow(t);
  const uint64_t col = GridCol(t);
  if (row >= rows || col >= cols) return;
  // Example: rows=2, cols=3, thread at row 1, column 0 reads source 0*2+1=1 and writes destination
  // 1*3+0=3. Index 3 is another thread's source index, so source and destination must be separate
  // buffers.
  destination[row * cols + col] = Conj<T>(source[col * rows + row]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void elementwise_multiply_kernel(const KernelThread& t, const Element<T>* a,
                                                            const Element<T>* b, Element<T>* c, uint64_t rows,
                                                            uint64_t cols) {
  uint64_t k = 0;
  // This is a product element by element, not a matrix product.
  if (GridOffset(t, rows, cols, &k)) c[k] = Multiply<T>(a[k], b[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_multiply_kernel_source_by_Complex_assign_to_target(
    const KernelThread& t, Element<T>* target, const Element<T>* source, uint64_t rows, uint64_t cols, Element<T> s) {
  uint64_t k = 0;
  // Overwrites target with s times source; target's old values are never read.
  if (GridOffset(t, rows, cols, &k)) target[k] = Multiply<T>(s, source[k]);
}

template <class T>
ZENTRIX_HOST_DEVICE inline void matrix_multiply_kernel_source_by_Complex_add_to_target(
    const KernelThread& t, Element<T>* target, const Element<T>* source, uint64_t rows, uint64_t cols, Element<T> s) {
  uint64_t k = 0;
  if (!GridOffset(t, rows, cols, &k)) return;
  // Accumulates target = target + s*source at offset k only, a read-modify-write of this thread's
  // own element.
  const Element<T> term = Multiply<T>(s, source[k]);
  target[k] = Element<T>{target[k].x + term.x, target[k].y + term.y};
}

// One element per thread, counted in signed 32 bits; the factor is read from device memory.
template <class T>
ZENTRIX_HOST_DEVICE inline void kernel_inplaceComplexMatrixMultiplyByComplexDouble(const KernelThread& t,
                                                                                   Element<T>* elements,
                                                                                   uint64_t rows, uint64_t cols,
                                                                                   const Element<T>* s) {
  // There is no stride loop: each thread handles at most the single index k, so the grid must hold
  // at least rows*cols threads to reach every element.
  const std::int32_t k = SignedStart(t);
  // The count is rows*cols reduced to its low 32 bits and then read as signed; for example,
  // rows=3, cols=4 gives 12.
  const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(rows * cols));
  // The k >= 0 test excludes negative starts. Each thread in range dereferences s, so s must point
  // at memory the kernel can read.
  if (k >= 0 && k < count) elements[k] = Multiply<T>(*s, elements[k]);
}

}  // namespace zentrix::per_thread
