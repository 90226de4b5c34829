/*
 * Maps each listed qubit to a bit of the component index and expands that into a table from every
 * outcome to its component index.
 */
#include "engine/cpu/qubit_block.hpp"

#include <algorithm>

#include "engine/cpu/parallel_loop.hpp"

namespace zentrix {

QubitBlock::QubitBlock(const std::vector<size_t>& positions) {
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  first_ = *lowest;
  width_ = *highest - *lowest + 1;
  for (size_t p : positions) listedBits_.push_back(p - first_);
}

std::vector<size_t> QubitBlock::OutcomeBitsTable() const {
  std::vector<size_t> table(size_t{1} << listedBits_.size());
  ParallelFor(table.size(), table.size(), [&](size_t outcome) {
    size_t index = 0;
    // The loop ends once no higher outcome bits are set; with listedBits {2, 0}, outcome 3 sets
    // bits 2 and 0, giving index 5.
    for (size_t t = 0; t < listedBits_.size() && (outcome >> t) != 0; ++t) {
      index |= ((outcome >> t) & 1u) << listedBits_[t];
    }
    table[outcome] = index;
  });
  return table;
}

}  // namespace zentrix
