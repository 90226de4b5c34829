// The circuit's bit-name lookups: the register holding an index, and the index inside it.
#include <string>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Registers are laid out with ascending, adjacent starts, so the first whose end
// lies beyond the index holds it.
template <class RegisterPtr>
const RegisterPtr* FindHolder(const std::vector<RegisterPtr>& registers, int64_t index) {
  for (const RegisterPtr& reg : registers) {
    if (int64_t{reg->start} + reg->size > index) return &reg;
  }
  return nullptr;
}

template <class RegisterPtr>
BitLocation LocationIn(const RegisterPtr& reg, int64_t index) {
  return {index - reg->start, reg->name};
}

}  // namespace

BitLocation QuantumCircuit::GetQubitName(int64_t qubit) const {
  if (const QuantumRegisterPtr* reg = FindHolder(quantum_registers, qubit)) return LocationIn(*reg, qubit);
  if (const AncillaRegisterPtr* reg = FindHolder(ancilla_registers, qubit)) return LocationIn(*reg, qubit);
  throw RunTimeError("Invalid Qubit Index: " + std::to_string(qubit));
}

BitLocation QuantumCircuit::GetClbitName(int64_t clbit) const {
  if (const ClassicalRegisterPtr* reg = FindHolder(classical_registers, clbit)) return LocationIn(*reg, clbit);
  throw RunTimeError("Invalid Classical Bit Index: " + std::to_string(clbit));
}

}  // namespace zentrix
