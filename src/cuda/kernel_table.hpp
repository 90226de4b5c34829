/*
 * Lists the library's kernels as X-macro tables. A walker defines X to take (launcher, kernel,
 * bounds, params, args) and expands a table with a real type T, getting one declaration or
 * definition per row for that precision. A launcher name that appears on two rows, such as
 * LaunchMultiplyArrayByReal, yields overloads told apart by their parameters, one out-of-place and
 * one in-place. The bounds column is the per-block thread count named for the kernel's launch
 * bounds, so a launch of that kernel must not use more threads per block. The launcher
 * declarations walk only the launched and stream tables.
 */
#pragma once
// The library's kernels as data: one row per kernel template, walked once to
// declare the launchers of the seam, once to define the device kernels and
// their launchers (real leaf), and once to define the host launchers (test
// stand-in). Columns: launcher name, kernel (and per-thread function) name,
// threads per block for __launch_bounds__, the kernel's parameters, and the
// argument names in the same order. Each table takes the real type T, so one
// walk per precision gives the float and the double instances.
//
// The kernels with barriers (sumMatrix and the two tiled products) are not
// rows: their phases are written out beside each table walk.
#include <cstdint>

#include "cuda/cu_complex.hpp"

// Strips one pair of parentheses: ZENTRIX_UNWRAP (CuComplex<T>* elements, T s) expands to
// CuComplex<T>* elements, T s. A table walker uses it to turn the params or args column, kept in
// parentheses so its commas stay one macro argument, into a plain parameter or argument list.
#define ZENTRIX_UNWRAP(...) __VA_ARGS__

// Launched on the default stream by the matrix operations.
#define ZENTRIX_LAUNCHED_KERNELS(X, T)                                                                             \
  X(LaunchZcopy, zcopy, 32, (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t count),         \
    (source, destination, count))                                                                                 \
  X(LaunchMultiplyArrayByReal, kernel_multiply_complex_array_by_double, 1024,                                     \
    (const CuComplex<T>* source, CuComplex<T>* destination, T s, std::uint64_t count), (source, destination, s, count)) \
  X(LaunchMultiplyArrayByReal, kernel_multiply_complex_array_by_double, 1024,                                     \
    (CuComplex<T>* elements, T s, std::uint64_t count), (elements, s, count))                                     \
  X(LaunchMultiplyArrayByComplex, kernel_multiply_complex_array_by_complex, 1024,                                 \
    (const CuComplex<T>* source, CuComplex<T>* destination, CuComplex<T> s, std::uint64_t count),                 \
    (source, destination, s, count))                                                                              \
  X(LaunchMultiplyArrayByComplex, kernel_multiply_complex_array_by_complex, 1024,                                 \
    (CuComplex<T>* elements, CuComplex<T> s, std::uint64_t count), (elements, s, count))                          \
  X(LaunchDivideArrayByReal, kernel_divide_complex_array_by_double, 1024,                                         \
    (const CuComplex<T>* source, CuComplex<T>* destination, T s, std::uint64_t count), (source, destination, s, count)) \
  X(LaunchDivideArrayByReal, kernel_divide_complex_array_by_double, 1024,                                         \
    (CuComplex<T>* elements, T s, std::uint64_t count), (elements, s, count))                                     \
  X(LaunchDivideArrayByComplex, kernel_divide_complex_array_by_complex, 1024,                                     \
    (const CuComplex<T>* source, CuComplex<T>* destination, CuComplex<T> s, std::uint64_t count),                 \
    (source, destination, s, count))                                                                              \
  X(LaunchDivideArrayByComplex, kernel_divide_complex_array_by_complex, 1024,                                     \
    (CuComplex<T>* elements, CuComplex<T> s, std::uint64_t count), (elements, s, count))                          \
  X(LaunchMatrixAddition, matrix_addition_kernel, 1024,                                                           \
    (const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t rows, std::uint64_t cols),      \
    (a, b, c, rows, cols))                                                                                        \
  X(LaunchMatrixAddition, matrix_addition_kernel, 1024,                                                           \
    (CuComplex<T>* a, const CuComplex<T>* b, std::uint64_t rows, std::uint64_t cols), (a, b, rows, cols))         \
  X(LaunchMatrixSubtraction, matrix_subtraction_kernel, 1024,                                                     \
    (const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t rows, std::uint64_t cols),      \
    (a, b, c, rows, cols))                                                                                        \
  X(LaunchMatrixSubtraction, matrix_subtraction_kernel, 1024,                                                     \
    (CuComplex<T>* a, const CuComplex<T>* b, std::uint64_t rows, std::uint64_t cols), (a, b, rows, cols))         \
  X(LaunchConjugate, conjugate_kernel, 1024,                                                                      \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols),              \
    (source, destination, rows, cols))                                                                            \
  X(LaunchAdjoint, adjoint_kernel, 1024,                                                                          \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols),              \
    (source, destination, rows, cols))                                                                            \
  X(LaunchElementwiseMultiply, elementwise_multiply_kernel, 1024,                                                 \
    (const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t rows, std::uint64_t cols),      \
    (a, b, c, rows, cols))                                                                                        \
  X(LaunchAssignScaledSource, matrix_multiply_kernel_source_by_Complex_assign_to_target, 1024,                    \
    (CuComplex<T>* target, const CuComplex<T>* source, std::uint64_t rows, std::uint64_t cols, CuComplex<T> s),   \
    (target, source, rows, cols, s))                                                                              \
  X(LaunchAddScaledSource, matrix_multiply_kernel_source_by_Complex_add_to_target, 1024,                          \
    (CuComplex<T>* target, const CuComplex<T>* source, std::uint64_t rows, std::uint64_t cols, CuComplex<T> s),   \
    (target, source, rows, cols, s))                                                                              \
  X(LaunchMultiplyByDeviceScalar, kernel_inplaceComplexMatrixMultiplyByComplexDouble, 256,                        \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, const CuComplex<T>* s),                      \
    (elements, rows, cols, s))                                                                                    \
  X(LaunchMultiplyRowsByVector, kernel_multiplyRowsByVector, 1024,                                                \
    (CuComplex<T>* elements, const T* v, std::uint64_t rows, std::uint64_t cols), (elements, v, rows, cols))      \
  X(LaunchMultiplyColumnsByVector, kernel_multiplyColumnsByVector, 1024,                                          \
    (CuComplex<T>* elements, const T* v, std::uint64_t rows, std::uint64_t cols), (elements, v, rows, cols))      \
  X(LaunchScaledCopy, kernel_scaledCopy, 1024,                                                                   \
    (const CuComplex<T>* source, CuComplex<T>* destination, const T* rowValues, const T* colValues,               \
     std::uint64_t rows, std::uint64_t cols),                                                                     \
    (source, destination, rowValues, colValues, rows, cols))                                                      \
  X(LaunchDivideRowsByVector, kernel_divideRowsByVector, 1024,                                                    \
    (CuComplex<T>* elements, const T* v, std::uint64_t rows, std::uint64_t cols), (elements, v, rows, cols))      \
  X(LaunchDivideColumnsByVector, kernel_divideColumnsByVector, 1024,                                              \
    (CuComplex<T>* elements, const T* v, std::uint64_t rows, std::uint64_t cols), (elements, v, rows, cols))      \
  X(LaunchExtractDiagonal, extract_diagonal_kernel, 256,                                                          \
    (const CuComplex<T>* elements, CuComplex<T>* diagonal, std::uint64_t rows, std::uint64_t cols),               \
    (elements, diagonal, rows, cols))                                                                             \
  X(LaunchBatchCopy, kernel_Batch_Copy, 256,                                                                      \
    (CuComplex<T>* const* destinations, const CuComplex<T>* const* sources, const std::uint64_t* counts,          \
     std::uint64_t n),                                                                                            \
    (destinations, sources, counts, n))                                                                           \
  X(LaunchBatchedDotProduct, kernel_batched_DotProduct_Accumulate_Sum, 1024,                                      \
    (const CuComplex<T>* const* a, const CuComplex<T>* const* b, CuComplex<T>* c, std::uint64_t m,                \
     std::uint64_t n, std::uint64_t k, std::uint64_t batch),                                                      \
    (a, b, c, m, n, k, batch))                                                                                    \
  X(LaunchScaleFixedByBatchScalars, kernel_scale_fixed_matrix_by_batch_scalars, 256,                              \
    (const CuComplex<T>* fixed, const CuComplex<T>* scalars, CuComplex<T>* const* outputs,                        \
     const std::uint64_t* rowIndices, const std::uint64_t* colIndices, std::uint64_t rows, std::uint64_t cols,    \
     std::uint64_t ld, std::uint64_t unused),                                                                     \
    (fixed, scalars, outputs, rowIndices, colIndices, rows, cols, ld, unused))                                    \
  X(LaunchBatchedScaledAdd, kernel_batched_scaled_add_to_target, 256,                                             \
    (const CuComplex<T>* const* sources, CuComplex<T>* target, const CuComplex<T>* scalars,                       \
     const std::uint64_t* colIndices, std::uint64_t row, std::uint64_t rows, std::uint64_t cols, std::uint64_t ld, \
     std::uint64_t count),                                                                                        \
    (sources, target, scalars, colIndices, row, rows, cols, ld, count))

// Launched by the row and column operations, on the stream they are given.
#define ZENTRIX_STREAM_KERNELS(X, T)                                                                               \
  X(LaunchMultiplyRow, kernel_multiplyRow, 32,                                                                    \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, std::uint64_t row, T s),                     \
    (elements, rows, cols, row, s))                                                                               \
  X(LaunchDivideRow, kernel_divideRow, 32,                                                                        \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, std::uint64_t row, T s),                     \
    (elements, rows, cols, row, s))                                                                               \
  X(LaunchMultiplyColumn, kernel_multiplyColumn, 32,                                                              \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, std::uint64_t col, T s),                     \
    (elements, rows, cols, col, s))                                                                               \
  X(LaunchDivideColumn, kernel_divideColumn, 32,                                                                  \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, std::uint64_t col, T s),                     \
    (elements, rows, cols, col, s))

// Registered with the runtime like the others; no operation launches them.
#define ZENTRIX_SPARE_KERNELS(X, T)                                                                                \
  X(LaunchMatrixMultiplyInt, matrix_multiply_kernel, 1024,                                                        \
    (const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, int m, int k, int n), (a, b, c, m, k, n))     \
  X(LaunchMatrixMultiply, kernel_matrixmultiply, 1024,                                                            \
    (const CuComplex<T>* a, const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t m, std::uint64_t k,             \
     std::uint64_t n),                                                                                            \
    (a, b, c, m, k, n))                                                                                           \
  X(LaunchBatchedMatrixMultiply, kernel_batchedComplexMatrixMultiply, 1024,                                       \
    (const CuComplex<T>* const* a, std::uint64_t aRows, std::uint64_t aCols, const CuComplex<T>* const* b,        \
     std::uint64_t bRows, std::uint64_t bCols, CuComplex<T>* const* c, std::uint64_t batch),                      \
    (a, aRows, aCols, b, bRows, bCols, c, batch))                                                                 \
  X(LaunchMatrixMultiplyByReal, kernel_matrix_multiply_by_double, 1024,                                           \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols, T s),         \
    (source, destination, rows, cols, s))                                                                         \
  X(LaunchMatrixMultiplyByReal, kernel_matrix_multiply_by_double, 1024,                                           \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, T s), (elements, rows, cols, s))             \
  X(LaunchMatrixMultiplyComplex, kernel_matrix_multiply_Complex, 1024,                                            \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols,               \
     CuComplex<T> s),                                                                                             \
    (source, destination, rows, cols, s))                                                                         \
  X(LaunchMatrixMultiplyByComplex, kernel_matrix_multiply_by_Complex, 1024,                                       \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, CuComplex<T> s), (elements, rows, cols, s))  \
  X(LaunchMatrixDivideByReal, kernel_matrix_divide_by_double, 1024,                                               \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols, T s),         \
    (source, destination, rows, cols, s))                                                                         \
  X(LaunchMatrixDivideByReal, kernel_matrix_divide_by_double, 1024,                                               \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, T s), (elements, rows, cols, s))             \
  X(LaunchMatrixDivideByComplex, kernel_matrix_divide_by_Complex, 1024,                                           \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols,               \
     CuComplex<T> s),                                                                                             \
    (source, destination, rows, cols, s))                                                                         \
  X(LaunchMatrixDivideByComplex, kernel_matrix_divide_by_Complex, 1024,                                           \
    (CuComplex<T>* elements, std::uint64_t rows, std::uint64_t cols, CuComplex<T> s), (elements, rows, cols, s))  \
  X(LaunchDagger, dagger_kernel, 1024,                                                                            \
    (const CuComplex<T>* source, CuComplex<T>* destination, std::uint64_t rows, std::uint64_t cols),              \
    (source, destination, rows, cols))
