/*
 * Finds the span a list of chain positions covers and which component index bit each listed and
 * each unlisted position owns, then turns those bit lists into tables that spread a value's bits
 * onto the index bits.
 */
#include "engine/qubit_block.hpp"

#include <algorithm>

#include "engine/parallel_loop.hpp"

namespace zentrix {

QubitBlock::QubitBlock(const std::vector<size_t>& positions) {
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  first_ = *lowest;
  width_ = *highest - *lowest + 1;
  std::vector<bool> listed(width_, false);
  for (size_t p : positions) {
    listed_bits_.push_back(p - first_);
    listed[p - first_] = true;
  }
  for (size_t u = 0; u < width_; ++u) {
    if (!listed[u]) rest_bits_.push_back(u);
  }
}

std::vector<size_t> QubitBlock::Table(const std::vector<size_t>& bits) {
  std::vector<size_t> table(size_t{1} << bits.size());
  // Bit t of value lands on bit bits[t]: with bits {0, 2}, value 3 gives 0b101 = 5. The inner loop
  // stops once no higher bit of value is set, and only tables of 2^18 entries or more can start a
  // team.
  ParallelFor(table.size(), table.size(), [&](size_t value) {
    size_t index = 0;
    for (size_t t = 0; t < bits.size() && (value >> t) != 0; ++t) index |= ((value >> t) & 1u) << bits[t];
    table[value] = index;
  });
  return table;
}

}  // namespace zentrix
