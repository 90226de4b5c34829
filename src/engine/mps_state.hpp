#pragma once
#include <complex>
#include <cstddef>
#include <vector>

#include "engine/bond_values.hpp"
#include "engine/qubit_tensor.hpp"

namespace zentrix {

// The matrix product state of an engine, and the form its backup takes:
// psi(s0, ..., s(n-1)) = A0[s0] L0 A1[s1] L1 ... A(n-1)[s(n-1)], with A the
// tensors and L the diagonal bond matrices.
template <class T>
struct MpsState {
  std::vector<QubitTensor<T>> tensors;
  // Entry p lies between positions p and p + 1; a zero state has one after
  // the last position too, the trivial [1] that no gate changes.
  std::vector<BondValues<T>> bonds;
  // Entry p: the qubit at position p.
  std::vector<size_t> QubitIndexVector;  // NOLINT(readability-identifier-naming)
  // Entry q: the position of qubit q.
  std::vector<size_t> QubitSequenceVector;  // NOLINT(readability-identifier-naming)
  // Set when a split cut values at the bond cap (or the state came from elsewhere): the
  // bonds are then no longer the state's Schmidt values, and a readout of some qubits
  // needs the chain made canonical first (CpuCoreEngine::RestoreCanonicalForm).
  bool canonical_form_lost = false;
  // The weight the splits that made this state dropped since the zero state: the sum,
  // over splits, of the squares of the values cut over those of all the pair's values.
  // A backup carries it, so a shot restored from one counts the prefix once.
  double discarded_weight = 0;

  // Bytes of component elements, bond values and both index vectors. Counted once, then
  // kept current by the two-site update through AdjustMemoryBytes (the only change of
  // shape made in place), so asking after every instruction costs nothing per qubit.
  size_t MemoryBytes() const {
    if (!memory_bytes_known_) {
      memory_bytes_ = CountMemoryBytes();
      memory_bytes_known_ = true;
    }
    return memory_bytes_;
  }
  // The same count, walking the whole state.
  size_t CountMemoryBytes() const {
    size_t bytes = 0;
    for (const auto& tensor : tensors) bytes += tensor.ElementBytes();
    for (const auto& bond : bonds) bytes += BondBytes(bond);
    bytes += sizeof(size_t) * (QubitIndexVector.size() + QubitSequenceVector.size());
    return bytes;
  }
  static size_t BondBytes(const BondValues<T>& bond) { return bond.size() * sizeof(T); }
  // Records that parts of removedBytes were replaced by parts of addedBytes.
  void AdjustMemoryBytes(size_t removedBytes, size_t addedBytes) {
    if (memory_bytes_known_) memory_bytes_ = memory_bytes_ - removedBytes + addedBytes;
  }
  // After a change of shape not reported to AdjustMemoryBytes.
  void ForgetMemoryBytes() { memory_bytes_known_ = false; }

 private:
  mutable size_t memory_bytes_ = 0;
  mutable bool memory_bytes_known_ = false;
};

}  // namespace zentrix
