#pragma once
// The two maps every engine keeps between chain positions and qubits: index
// (position -> qubit) and sequence (qubit -> position).
#include <cstddef>
#include <utility>
#include <vector>

namespace zentrix {

// Renumbers the values of both maps through order: a value v becomes the index
// of the first entry of order equal to v, or stays v when order has none. An
// empty order changes nothing. RunTimeError "Invalid qubit layout." when either
// map would stop being a permutation; the maps change only on success.
void RemapQubitMaps(const std::vector<size_t>& order, std::vector<size_t>& index, std::vector<size_t>& sequence);

// sequence[index[p]] = p for every position p.
void RebuildSequenceFromIndex(const std::vector<size_t>& index, std::vector<size_t>& sequence);

// The statevector index of a basis state given by the value at each chain position (position
// p in bit p of positionBits): qubit index[p] takes that value, bit q of the result qubit q.
size_t QubitOrderIndex(size_t positionBits, const std::vector<size_t>& index);

// Whether moving the qubit at lo up to hi - 1 leaves index with fewer inversions than
// moving the qubit at hi down to lo + 1 (both cross the same hi - lo - 1 positions; a tie
// answers false).
bool MovingUpLeavesFewerInversions(const std::vector<size_t>& index, size_t lo, size_t hi);

// Sorts a copy of values ascending by exchanges of neighbouring entries, in
// passes over a shrinking prefix that end after a pass without an exchange;
// exchange(j) is called for each exchange of entries j and j + 1.
template <class Exchange>
void SortByNeighbourExchanges(std::vector<size_t> values, Exchange exchange) {
  const size_t n = values.size();
  for (size_t pass = 0; pass + 1 < n; ++pass) {
    bool exchanged = false;
    for (size_t j = 0; j + 1 < n - pass; ++j) {
      if (values[j] > values[j + 1]) {
        std::swap(values[j], values[j + 1]);
        exchange(j);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

}  // namespace zentrix
