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
  // At most this many are kept (64 KB a thread in double precision at most).
  static constexpr size_t kMaxKept = 32;

  // m made rows x cols, its entries unspecified. Where its element count changes to a small
  // one, a kept matrix of that count gives its storage, and m's old storage, if small, is
  // kept in its place; otherwise m is resized as Eigen resizes it.
  static void Resize(Matrix& m, Eigen::Index rows, Eigen::Index cols) { OfThisThread().Reshape(m, rows, cols); }

 private:
  static SpareMatrices& OfThisThread() {
    thread_local SpareMatrices store;
    return store;
  }

  SpareMatrices() { kept_.reserve(kMaxKept); }

  static bool Small(Eigen::Index elements) { return elements > 0 && elements <= kMaxElements; }

  void Reshape(Matrix& m, Eigen::Index rows, Eigen::Index cols) {
    const Eigen::Index elements = rows * cols;
    if (m.size() != elements && Small(elements)) {
      // The latest kept first: the shapes of one update come back at the next. m's old
      // storage becomes the latest.
      for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].size() != elements) continue;
        m.swap(kept_[i]);
        kept_[i].swap(kept_.back());
        if (!Small(kept_.back().size())) kept_.pop_back();
        break;
      }
      if (m.size() != elements) Keep(m);
    }
    m.resize(rows, cols);
  }

  void Keep(Matrix& m) {
    if (!Small(m.size())) return;
    // The oldest makes room: the shapes in use come back sooner.
    if (kept_.size() == kMaxKept) kept_.erase(kept_.begin());
    kept_.emplace_back();
    kept_.back().swap(m);
  }

  std::vector<Matrix> kept_;
};

}  // namespace zentrix
