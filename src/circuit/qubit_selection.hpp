#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "circuit/registers.hpp"

namespace zentrix {

// The qubits one gate-method call addresses: one index, a list of indices, or
// the range start .. start+size-1 of a quantum or ancilla register. Indices are
// handed out unsigned, so a negative list element becomes an index no circuit
// accepts. Implicit on purpose: circuit.h(2, "") and circuit.h(qr, "") read as the
// Python calls do.
class QubitSelection {
 public:
  enum class Kind { Single, List, Register };

  QubitSelection(uint64_t qubit) : kind_(Kind::Single), single_(qubit) {}
  QubitSelection(std::vector<int64_t> qubits) : kind_(Kind::List), list_(std::move(qubits)) {}
  QubitSelection(const QuantumRegister& reg) : kind_(Kind::Register), start_(reg.start), count_(reg.size) {}
  QubitSelection(const AncillaRegister& reg) : kind_(Kind::Register), start_(reg.start), count_(reg.size) {}

  Kind kind() const { return kind_; }
  bool is_single() const { return kind_ == Kind::Single; }

  // How many qubits are addressed (repeats in a list count each time).
  size_t size() const {
    switch (kind_) {
      case Kind::Single:
        return 1;
      case Kind::List:
        return list_.size();
      case Kind::Register:
        return count_ > 0 ? static_cast<size_t>(count_) : 0;
    }
    return 0;
  }

  // The n-th addressed qubit, n < size().
  uint64_t at(size_t n) const {
    switch (kind_) {
      case Kind::Single:
        return single_;
      case Kind::List:
        return static_cast<uint64_t>(list_.at(n));
      case Kind::Register:
        return static_cast<uint64_t>(start_ + static_cast<int64_t>(n));
    }
    return single_;
  }

 private:
  Kind kind_;
  uint64_t single_ = 0;
  std::vector<int64_t> list_;
  int64_t start_ = 0;
  int32_t count_ = 0;
};

}  // namespace zentrix
