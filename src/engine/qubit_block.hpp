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
  size_t ListedCount() const { return listed_bits_.size(); }
  // Positions inside the block that are not listed.
  size_t RestCount() const { return rest_bits_.size(); }
  // Every position of the block is listed.
  bool IsConsecutive() const { return rest_bits_.empty(); }

  // For every outcome of the listed qubits (2^ListedCount entries), the component index bits
  // it sets; with the bits of a value of the unlisted positions (2^RestCount entries, the u-th
  // unlisted position in bit u of the value) OR-ed in, a component index.
  std::vector<size_t> OutcomeBitsTable() const { return Table(listed_bits_); }
  std::vector<size_t> RestBitsTable() const { return Table(rest_bits_); }

 private:
  static std::vector<size_t> Table(const std::vector<size_t>& bits);

  size_t first_ = 0;
  size_t width_ = 0;
  // Component index bit of the t-th listed position, and of each unlisted one.
  std::vector<size_t> listed_bits_;
  std::vector<size_t> rest_bits_;
};

}  // namespace zentrix
