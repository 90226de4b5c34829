#pragma once
#include <Eigen/Core>

#include <cstddef>
#include <vector>

#include "foundation/matrix_types.hpp"

namespace zentrix {

// Storage of small matrices that the engine's updates let go, kept by element count for
// the next matrix of that count. Eigen reallocates a matrix whenever its element count
// changes, and a shot of a few-qubit program merges and splits the same few shapes dozens
// of times, its sites, pairs and factors trading shapes at every update: that reallocation
// cost about as much as the updates' arithmetic. Each thread keeps its own store.
template <class T>
class SpareMatrices {
 public:
  using Matrix = ComplexMatrix<T>;
  // Matrices of more elements are neither taken from nor given to the store.
  static constexpr Eigen::Index kMaxElements = 256;
  // At most this many of one element count, and this many elements in all (128 KB a
  // thread in double precision), are kept.
  static constexpr size_t kPerCount = 16;
  static constexpr Eigen::Index kMaxKeptElements = 8192;

  // m made rows x cols, its entries unspecified. Where its element count changes to a small
  // one, a kept matrix of that count gives its storage, and m's old storage, if small, is
  // kept in its place; otherwise m is resized as Eigen resizes it.
  static void Resize(Matrix& m, Eigen::Index rows, Eigen::Index cols) {
    if (m.size() != rows * cols) OfThisThread().Exchange(m, rows * cols);
    m.resize(rows, cols);
  }

 private:
  static SpareMatrices& OfThisThread() {
    thread_local SpareMatrices store;
    return store;
  }

  SpareMatrices() : kept_(static_cast<size_t>(kMaxElements + 1) * kPerCount), counts_(kMaxElements + 1, 0) {}

  static bool Small(Eigen::Index elements) { return elements > 0 && elements <= kMaxElements; }

  // m given storage of the element count, where one is kept, and its own storage kept.
  void Exchange(Matrix& m, Eigen::Index elements) {
    Matrix old;
    old.swap(m);
    if (Small(elements) && counts_[static_cast<size_t>(elements)] > 0) {
      size_t& count = counts_[static_cast<size_t>(elements)];
      m.swap(kept_[static_cast<size_t>(elements) * kPerCount + --count]);
      held_ -= elements;
    }
    Keep(old);
  }

  void Keep(Matrix& m) {
    const Eigen::Index elements = m.size();
    if (!Small(elements) || held_ + elements > kMaxKeptElements) return;
    size_t& count = counts_[static_cast<size_t>(elements)];
    if (count == kPerCount) return;
    kept_[static_cast<size_t>(elements) * kPerCount + count++].swap(m);
    held_ += elements;
  }

  // kPerCount places for each element count, the first counts_[n] of count n in use.
  std::vector<Matrix> kept_;
  std::vector<size_t> counts_;
  Eigen::Index held_ = 0;
};

}  // namespace zentrix
