#include "engine/qubit_partners.hpp"

#include <algorithm>

namespace zentrix {

namespace {

long ChainDistance(size_t a, size_t b) { return a > b ? static_cast<long>(a - b) : static_cast<long>(b - a); }

}  // namespace

void QubitPartners::Reset(size_t qubits) {
  partners_.assign(qubits, {});
}

void QubitPartners::Record(size_t a, size_t b) {
  if (a == b || a >= partners_.size() || b >= partners_.size()) return;
  auto& of = partners_[a];
  if (std::find(of.begin(), of.end(), static_cast<uint32_t>(b)) != of.end()) return;
  of.push_back(static_cast<uint32_t>(b));
  partners_[b].push_back(static_cast<uint32_t>(a));
}

const std::vector<uint32_t>& QubitPartners::Of(size_t qubit) const {
  static const std::vector<uint32_t> kNone;
  return qubit < partners_.size() ? partners_[qubit] : kNone;
}

long QubitPartners::DistanceChange(const std::vector<size_t>& index, const std::vector<size_t>& sequence,
                                   size_t from, size_t to) const {
  const size_t lo = std::min(from, to);
  const size_t hi = std::max(from, to);
  const long shift = from < to ? -1 : 1;  // of the qubits between
  // Where a position's qubit ends up after the move.
  auto moved = [&](size_t p) -> size_t {
    if (p == from) return to;
    if (p < lo || p > hi) return p;
    return static_cast<size_t>(static_cast<long>(p) + shift);
  };
  long change = 0;
  for (size_t p = lo; p <= hi; ++p) {
    for (const uint32_t partner : Of(index[p])) {
      const size_t q = sequence[partner];
      // A pair with both qubits in the span is counted from both ends: halve by counting
      // it only from its lower position.
      if (q >= lo && q <= hi && q < p) continue;
      change += ChainDistance(moved(p), moved(q)) - ChainDistance(p, q);
    }
  }
  return change;
}

}  // namespace zentrix
