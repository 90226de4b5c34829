#pragma once
#include <cstddef>
#include <vector>

namespace zentrix {

// The block of chain positions a state query spans (from the smallest to the
// largest listed position) and how its outcomes relate to the components of a
// StackedBlock: position first + u is bit u of a component index, while bit t
// of an outcome index is the t-th listed qubit.
class QubitBlock {
 public:
  // positions: distinct, non-empty; the t-th entry belongs to the t-th listed qubit.
  explicit QubitBlock(const std::vector<size_t>& positions);

  size_t First() const { return first_; }
  size_t Last() const { return first_ + width_ - 1; }
  // Positions in the block, listed or not.
  size_t Width() const { return width_; }
  size_t ListedCount() const { return listedBits_.size(); }
  // Every position of the block is listed.
  bool IsConsecutive() const { return listedBits_.size() == width_; }

  // For every outcome of the listed qubits (2^ListedCount entries), the component index
  // it sets when the block is consecutive.
  std::vector<size_t> OutcomeBitsTable() const;

 private:
  size_t first_ = 0;
  size_t width_ = 0;
  // Component index bit of the t-th listed position.
  std::vector<size_t> listedBits_;
};

}  // namespace zentrix
