#pragma once
// Batched operations over many device matrices in one launch, and two batched
// copies. Pointer arrays and index records live in device memory; their
// lengths are the caller's responsibility.
#include <cstddef>
#include <cstdint>

#include "cuda/cu_complex.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda/device_leaf.hpp"

namespace zentrix {

template <class T>
class CuContext;

// result (m x n) += sum over the batch of left_b (m x k) x right_b (k x n); the
// result is not cleared first. rightRows is accepted and not used.
template <class T>
void BatchedDotProductAccumulateSum(const CuComplex<T>* const* left, size_t batchCount, size_t m, size_t k,
                                    const CuComplex<T>* const* right, size_t rightRows, size_t n, CuComplex<T>* result);

// output_b = scalars(rowIndices[b], colIndices[b]) x fixed for each b below
// rowIndices' size; scalars is read with leading dimension rows.
template <class T>
void ScaleFixedMatrixByBatchScalars(const CuPointerVector& outputs, const CuComplex<T>* fixed, size_t rows,
                                    size_t cols, const CuComplex<T>* scalars, const CuPointerVector& rowIndices,
                                    const CuPointerVector& colIndices);

// target += sum over q below count of coefficients(row, indices[q]) x source_q.
template <class T>
void BatchedScaledAddToTarget(CuComplex<T>* target, size_t rows, size_t cols, const CuPointerVector& sources,
                              size_t count, const CuComplex<T>* coefficients, size_t ld, size_t row,
                              const CuPointerVector& indices);

// Copies counts[i] elements from sources[i] to destinations[i] (host arrays of n
// device pointers), one launch per entry with a nonzero count. Failures are only
// reported through the returned status.
template <class T>
DeviceStatus CopyDeviceBlocks(const CuComplex<T>* const* sources, const std::uint64_t* counts,
                              CuComplex<T>* const* destinations, size_t n);

// C_i = A_i (m x k) x B_i (k x n) for i below batch, over device arrays of
// element pointers with the leading dimensions given, queued on the context's
// cuBLAS stream without a wait. Throws std::runtime_error "Batched
// Multiplication failed" when cuBLAS refuses or a size does not fit its int.
template <class T>
void QueueBatchedProduct(CuContext<T>& context, size_t m, size_t n, size_t k, const void* a, size_t lda,
                         const void* b, size_t ldb, void* c, size_t ldc, size_t batch);

// destination (rows x cols) = diag(rowValues) x source x diag(colValues), a null
// vector standing for ones; destination may be source. One launch, not waited
// for within QueuedLaunches.
template <class T>
void ScaledCopy(const CuComplex<T>* source, CuComplex<T>* destination, const T* rowValues, const T* colValues,
                size_t rows, size_t cols);

// One launch copying counts[i] elements from sources[i] to destinations[i] for
// every entry of sources (all three in device memory).
template <class T>
void BatchCopy(const CuPointerVector& destinations, const CuPointerVector& sources, const CuPointerVector& counts);

}  // namespace zentrix
