#pragma once
// Which qubits have met in a two-qubit gate so far. A gate entangles its two qubits by
// at most one pair of states' worth, so the bond at a cut of the chain grows with the
// number of met pairs that straddle it; the sum of their distances along the chain is
// the sum over all cuts. When a distant gate has to move one of its qubits next to the
// other, the move that leaves that sum smaller keeps the cuts less entangled.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrix {

class QubitPartners {
 public:
  // Forgets every pair; qubits are 0 .. qubits - 1.
  void Reset(size_t qubits);
  // Records that a and b met (once per pair; a == b or a qubit out of range is ignored).
  void Record(size_t a, size_t b);
  const std::vector<uint32_t>& Of(size_t qubit) const;

  // The change in the summed distance of all met pairs when the qubit at `from` moves to
  // `to` and the qubits between shift by one towards `from`. index: position -> qubit,
  // sequence: qubit -> position.
  long DistanceChange(const std::vector<size_t>& index, const std::vector<size_t>& sequence, size_t from,
                      size_t to) const;

 private:
  std::vector<std::vector<uint32_t>> partners_;
};

}  // namespace zentrix
