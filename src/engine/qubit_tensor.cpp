/*
 * Implements the operations on one site of the matrix product state: scaling rows or columns by
 * bond values, diagonal, Pauli and general gates over the component list, merging two neighbours
 * into a pair tensor, and contracting two tensors component by component. Work is split over
 * components through ParallelFor or an explicit OpenMP team, and only when the element count
 * reaches its thresholds. Gates keep every old component readable until all new values are
 * computed, either by building new matrices and swapping them in or by holding one entry's old
 * values at a time.
 */
#include "engine/qubit_tensor.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "engine/matrix_product.hpp"
#include "engine/parallel_loop.hpp"
#include "engine/spare_matrices.hpp"
#include "engine/engine_constants.hpp"

namespace zentrix {

namespace {

// Scales row r (byRow) or column c of every component by bond[r] or bond[c].
// Complex-by-real: both parts are multiplied by the real value.
template <class T, bool byRow>
void MultiplyByBond(std::vector<ComplexMatrix<T>>& components, const BondValues<T>& bond) {
  if (IsTrivialBond(bond)) return;
  // Each component is one loop item; the total element count of all components decides whether a
  // team starts.
  ParallelFor(components.size(), ComponentElements(components), [&](size_t k) {
    ComplexMatrix<T>& m = components[k];
    if constexpr (byRow) {
      // Left-multiplying by the diagonal scales row r by bond[r], so the bond needs as many values
      // as a component has rows.
      m = BondVector(bond).asDiagonal() * m;
    } else {
      // On the real parts (2 * rows reals a column), which Eigen vectorises as the
      // complex-by-real product is not; each part is multiplied by the value as before.
      Eigen::Map<Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>> parts(reinterpret_cast<T*>(m.data()),
                                                                         2 * m.rows(), m.cols());
      parts = parts * BondVector(bond).asDiagonal();
    }
  });
}

// The same dividing by the values. A loop rather than a product with the
// inverted diagonal, which would round 1 / value before multiplying.
template <class T, bool byRow>
void DivideByBond(std::vector<ComplexMatrix<T>>& components, const BondValues<T>& bond) {
  if (IsTrivialBond(bond)) return;
  ParallelFor(components.size(), ComponentElements(components), [&](size_t k) {
    ComplexMatrix<T>& m = components[k];
    const Eigen::Index rows = m.rows();
    const Eigen::Index cols = m.cols();
    std::complex<T>* data = m.data();
    // Walks the storage column by column; column c starts at data + c * rows, in the column-major
    // layout the real-part map above also relies on.
    for (Eigen::Index c = 0; c < cols; ++c) {
      std::complex<T>* column = data + c * rows;
      if constexpr (byRow) {
        for (Eigen::Index r = 0; r < rows; ++r) column[r] /= bond[r];
      } else {
        // Every entry of column c is divided by the same value, so it is read once per column.
        const T value = bond[c];
        for (Eigen::Index r = 0; r < rows; ++r) column[r] /= value;
      }
    }
  });
}

}  // namespace

template <class T>
QubitTensor<T>::QubitTensor(size_t maxBondDimension, uint64_t threadCountA, uint64_t threadCountB)
    : threadCountA(threadCountA), threadCountB(threadCountB), maxBondDimension(maxBondDimension) {}

template <class T>
QubitTensor<T>::QubitTensor(const Matrix& m0, const Matrix& m1, size_t maxBondDimension, uint64_t threadCountA,
                            uint64_t threadCountB)
    : components{m0, m1}, threadCountA(threadCountA), threadCountB(threadCountB), maxBondDimension(maxBondDimension) {}

template <class T>
QubitTensor<T> QubitTensor<T>::ZeroState(size_t maxBondDimension, uint64_t threadCountA, uint64_t threadCountB) {
  // Component 0 (|0>) gets the unit matrix and component 1 the zero matrix.
  return QubitTensor(EngineConstants<T>::UnitComponent(), EngineConstants<T>::ZeroComponent(), maxBondDimension,
                     threadCountA, threadCountB);
}

template <class T>
void QubitTensor<T>::AssignFrom(const QubitTensor& source) {
  if (this == &source) return;
  components.resize(source.components.size());
  for (size_t k = 0; k < components.size(); ++k) {
    const Matrix& from = source.components[k];
    // Resize sets the destination's shape, then copy_n fills every element in storage order, so
    // shape and values match source.
    SpareMatrices<T>::Resize(components[k], from.rows(), from.cols());
    std::copy_n(from.data(), from.size(), components[k].data());
  }
  threadCountA = source.threadCountA;
  threadCountB = source.threadCountB;
  maxBondDimension = source.maxBondDimension;
}

template <class T>
void QubitTensor<T>::MultiplyRowsByBond(const BondValues<T>& bond) {
  MultiplyByBond<T, true>(components, bond);
}

template <class T>
void QubitTensor<T>::MultiplyColumnsByBond(const BondValues<T>& bond) {
  MultiplyByBond<T, false>(components, bond);
}

template <class T>
void QubitTensor<T>::DivideRowsByBond(const BondValues<T>& bond) {
  DivideByBond<T, true>(components, bond);
}

template <class T>
void QubitTensor<T>::DivideColumnsByBond(const BondValues<T>& bond) {
  DivideByBond<T, false>(components, bond);
}

template <class T>
void QubitTensor<T>::ApplyDiagonal(const Matrix& diagonal) {
  const size_t count = static_cast<size_t>(diagonal.cols());
  ParallelFor(count, ComponentElements(components), [&](size_t k) {
    // Only the first cols(D) components are scaled, each by D(k, k); entries of D off the diagonal
    // are ignored.
    components[k] *= diagonal(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
  });
}

template <class T>
void QubitTensor<T>::ApplyPauli(char letter) {
  switch (letter) {
    case 'X':
    case 'x':
      // X exchanges the |0> and |1> amplitudes, which is a swap of the two component matrices.
      components[0].swap(components[1]);
      break;
    case 'Y':
    case 'y':
      // Y sends |0> to i|1> and |1> to -i|0>: scaling before the swap leaves new component 0 = -i
      // * old 1 and new component 1 = i * old 0.
      components[0] *= std::complex<T>(0, 1);
      components[1] *= std::complex<T>(0, -1);
      components[0].swap(components[1]);
      break;
    case 'Z':
    case 'z':
      components[1] *= T(-1);
      break;
    default:
      break;
  }
}

template <class T>
int QubitTensor<T>::ApplyGateMatrix(const Eigen::Ref<const Matrix>& gate, std::span<const size_t> idx) {
  const size_t outputs = static_cast<size_t>(gate.rows());
  const Eigen::Index terms = gate.cols();
  const Matrix& first = components[idx[0]];
  // Multiply-adds estimated as outputs * terms * one component's elements: a 4 x 4 gate on 64 x 64
  // components gives 4 * 4 * 4096 = 65536, below 2^18, so the in-place path is taken.
  const size_t work = outputs * static_cast<size_t>(terms) * static_cast<size_t>(first.size());
  // A square gate replaces exactly the components it reads, which the in-place path needs.
  if (outputs == static_cast<size_t>(terms) && outputs <= kInPlaceGateOutputs && work < kSpareThreadsWorkThreshold) {
    ApplySmallGateInPlace(gate, idx);
    return 0;
  }
  std::vector<Matrix> updated(outputs);
  // Every new component is computed from the old ones before any is replaced.
  // A coefficient of exactly zero adds nothing to a finite component and is skipped.
  ParallelFor(outputs, work, [&](size_t i) {
    const Eigen::Index row = static_cast<Eigen::Index>(i);
    Matrix& out = updated[i];
    // Every component named by idx must have first's shape for these sums to be defined.
    out.setZero(first.rows(), first.cols());
    for (Eigen::Index j = 0; j < terms; ++j) {
      const std::complex<T> coefficient = gate(row, j);
      if (coefficient != std::complex<T>(0)) out += coefficient * components[idx[static_cast<size_t>(j)]];
    }
  });
  for (size_t i = 0; i < outputs; ++i) components[idx[i]].swap(updated[i]);
  return 0;
}

template <class T>
void QubitTensor<T>::ApplySmallGateInPlace(const Eigen::Ref<const Matrix>& gate, std::span<const size_t> idx) {
  // Entry by entry, each new value from the old ones at the same place, summed in the
  // order and with the zero coefficients skipped as the general path sums them; nothing
  // is allocated, which at the sizes of a small chain costs more than the arithmetic.
  const size_t count = static_cast<size_t>(gate.rows());
  // At most kInPlaceGateOutputs entries are used, which the check in ApplyGateMatrix guarantees.
  std::array<std::complex<T>*, kInPlaceGateOutputs> data{};
  for (size_t i = 0; i < count; ++i) data[i] = components[idx[i]].data();
  const Eigen::Index size = components[idx[0]].size();
  std::array<std::complex<T>, kInPlaceGateOutputs> old{};
  for (Eigen::Index e = 0; e < size; ++e) {
    // The old values at entry e are saved first, because data[i][e] is overwritten while later
    // outputs of the same entry still need them.
    for (size_t j = 0; j < count; ++j) old[j] = data[j][e];
    for (size_t i = 0; i < count; ++i) {
      T re = 0;
      T im = 0;
      for (size_t j = 0; j < count; ++j) {
        const std::complex<T> c = gate(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
        if (c == std::complex<T>(0)) continue;
        const std::complex<T> v = old[j];
        // The complex product c * v written out in its real and imaginary parts, accumulated in T.
        re += c.real() * v.real() - c.imag() * v.imag();
        im += c.real() * v.imag() + c.imag() * v.real();
      }
      data[i][e] = std::complex<T>(re, im);
    }
  }
}

template <class T>
void QubitTensor<T>::MergeWith(const BondValues<T>& bond, const QubitTensor& right, QubitTensor& result) const {
  // This site is copied so that MergePair can scale its columns without changing it.
  MergePair(QubitTensor(*this), bond, right, result);
}

template <class T>
void QubitTensor<T>::MergePair(QubitTensor&& left, const BondValues<T>& bond, const QubitTensor& right,
                               QubitTensor& result) {
  left.MultiplyColumnsByBond(bond);
  const size_t leftCount = left.components.size();
  const size_t rightCount = right.components.size();
  const size_t products = leftCount * rightCount;
  result.components.resize(products);
  const Matrix& l0 = left.components[0];
  const Matrix& r0 = right.components[0];
  const size_t work = products * static_cast<size_t>(l0.rows() * l0.cols() + l0.rows() * r0.cols());
  ParallelFor(products, work, [&](size_t p) {
    // p / rightCount and p % rightCount recover a and b: with 2 and 2 components, p = 3 gives
    // left[1] * right[1].
    MultiplyInto(left.components[p / rightCount], right.components[p % rightCount], result.components[p]);
  });
}

template <class T>
void QubitTensor<T>::ContractSlices(const QubitTensor& other, Matrix& result) const {
  // Shapes are checked on component 0 only; the others are taken to match it.
  if (components[0].cols() != other.components[0].rows()) throw std::runtime_error("left_columns != right_rows");
  if (components.size() != other.components.size()) throw std::runtime_error("left_size != right_size");
  const Eigen::Index rows = components[0].rows();
  const Eigen::Index cols = other.components[0].cols();
  Matrix sum = Matrix::Zero(rows, cols);
  const size_t count = components.size();
  const size_t work = count * static_cast<size_t>(rows * cols + components[0].size());
  if (count < 2 || work < kParallelWorkThreshold) {
    // With one component or too little work, each product is added into sum on the calling thread.
    for (size_t k = 0; k < count; ++k) MultiplyInto(components[k], other.components[k], sum, true);
  } else {
    // Each thread sums its own static block of components, then adds it once under the lock.
    std::exception_ptr failure;
    // No more threads than components, so no thread is left with an empty share.
    const int team = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(omp_get_max_threads())));
#pragma omp parallel num_threads(team)
    {
      const size_t threads = static_cast<size_t>(omp_get_num_threads());
      const size_t thread = static_cast<size_t>(omp_get_thread_num());
      const size_t share = count / threads;
      const size_t extra = count % threads;
      // The same contiguous split as a static schedule: 10 components on 4 threads give blocks
      // 0-2, 3-5, 6-7 and 8-9.
      const size_t begin = thread * share + std::min(thread, extra);
      const size_t end = begin + share + (thread < extra ? 1 : 0);
      try {
        Matrix partial = Matrix::Zero(rows, cols);
        for (size_t k = begin; k < end; ++k) MultiplyInto(components[k], other.components[k], partial, true);
#pragma omp critical
        sum += partial;
      } catch (...) {
#pragma omp critical(zentrix_parallel_failure)
        // An exception cannot leave the parallel region; the first one is kept and rethrown once
        // the team has joined.
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
  }
  result.swap(sum);
}

// Only float and double are instantiated, matching the extern declarations in the header.
template class QubitTensor<float>;
template class QubitTensor<double>;

}  // namespace zentrix
