/*
 * Decides whether a circuit already holds a register by scanning the circuit's shared-pointer
 * records of the matching kind. Each overload forwards to one helper, which accepts either the
 * very same object or a record equal in name, size and start.
 */
#include "circuit/register_membership.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace zentrix {

namespace {

template <class Register>
bool HoldsRecord(const std::vector<std::shared_ptr<Register>>& records, const Register& reg) {
  return std::any_of(records.begin(), records.end(), [&](const std::shared_ptr<Register>& record) {
    // Identity is tried first; field equality lets a copy of a laid-out register match too.
    return record.get() == &reg ||
           (record->name == reg.name && record->size == reg.size && record->start == reg.start);
  });
}

}  // namespace

bool HasRegister(const QuantumCircuit& circuit, const QuantumRegister& reg) {
  return HoldsRecord(circuit.quantum_registers, reg);
}

bool HasRegister(const QuantumCircuit& circuit, const AncillaRegister& reg) {
  return HoldsRecord(circuit.ancilla_registers, reg);
}

bool HasRegister(const QuantumCircuit& circuit, const ClassicalRegister& reg) {
  return HoldsRecord(circuit.classical_registers, reg);
}

}  // namespace zentrix
