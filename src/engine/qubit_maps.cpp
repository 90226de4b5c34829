/*
 * Keeps the position-to-qubit map (index) and its inverse (sequence) consistent: it renumbers both
 * through an order, rebuilds sequence from index, turns per-position values into a statevector
 * index and compares two neighbour-exchange moves by the inversions they leave.
 */
#include "engine/qubit_maps.hpp"

#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

bool IsPermutation(const std::vector<size_t>& values) {
  std::vector<bool> seen(values.size(), false);
  for (size_t v : values) {
    if (v >= values.size() || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

}  // namespace

void RemapQubitMaps(const std::vector<size_t>& order, std::vector<size_t>& index, std::vector<size_t>& sequence) {
  if (order.empty()) return;
  const size_t n = index.size();
  // n marks a value absent from order; walking order backwards leaves each value's first
  // occurrence in firstIndexOf.
  std::vector<size_t> firstIndexOf(n, n);
  for (size_t k = order.size(); k-- > 0;) {
    if (order[k] < n) firstIndexOf[order[k]] = k;
  }
  auto renumber = [&](std::vector<size_t> values) {
    for (size_t& v : values) {
      if (v < n && firstIndexOf[v] < n) v = firstIndexOf[v];
    }
    return values;
  };
  std::vector<size_t> newIndex = renumber(index);
  std::vector<size_t> newSequence = renumber(sequence);
  // With n = 3 and order {2}, value 2 becomes 0 and collides with the 0 already present, so the
  // permutation check throws.
  if (!IsPermutation(newIndex) || !IsPermutation(newSequence)) throw RunTimeError("Invalid qubit layout.");
  index = std::move(newIndex);
  sequence = std::move(newSequence);
}

size_t QubitOrderIndex(size_t positionBits, const std::vector<size_t>& index) {
  size_t result = 0;
  // With index {2, 0, 1} and positionBits 0b011, positions 0 and 1 set qubits 2 and 0, giving
  // 0b101 = 5.
  for (size_t p = 0; p < index.size(); ++p) result |= ((positionBits >> p) & size_t{1}) << index[p];
  return result;
}

bool MovingUpLeavesFewerInversions(const std::vector<size_t>& index, size_t lo, size_t hi) {
  // Crossing a smaller qubit removes an inversion moving up and adds one moving down, and
  // the other way round for a larger one; the two changes therefore differ by their sums.
  long up = 0;
  long down = 0;
  for (size_t p = lo + 1; p < hi; ++p) {
    up += index[p] < index[lo] ? -1 : 1;
    down += index[p] < index[hi] ? 1 : -1;
  }
  return up < down;
}

void RebuildSequenceFromIndex(const std::vector<size_t>& index, std::vector<size_t>& sequence) {
  // index must be a permutation of 0 .. n - 1; otherwise some entries of sequence keep whatever
  // they held before.
  sequence.resize(index.size());
  for (size_t p = 0; p < index.size(); ++p) sequence[index[p]] = p;
}

}  // namespace zentrix
