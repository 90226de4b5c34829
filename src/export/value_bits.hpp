#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrix {

// The bits of a list of doubles, a key under which only equal values meet: two
// doubles are the same value when all their bits are, so 0.0 and -0.0, or values
// one unit in the last place apart, are kept apart.
using ValueBits = std::vector<uint64_t>;

inline void AppendValueBits(ValueBits& bits, double value) { bits.push_back(std::bit_cast<uint64_t>(value)); }

// A hash of value bits for unordered containers.
struct ValueBitsHash {
  size_t operator()(const ValueBits& bits) const {
    uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (uint64_t word : bits) hash = (hash ^ word) * 0x100000001b3ULL + (hash >> 29);
    return static_cast<size_t>(hash);
  }
};

inline ValueBits ValueBitsOf(const std::vector<double>& values) {
  ValueBits bits;
  for (double value : values) AppendValueBits(bits, value);
  return bits;
}

}  // namespace zentrix
