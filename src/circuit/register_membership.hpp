#pragma once
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"

namespace zentrix {

// Whether the circuit holds the register among its records of the same kind
// (quantum, ancilla or classical; an ancilla register is never looked for among
// the quantum ones). The circuit keeps records of its own and writes their
// laid-out name and start back into the registers it was given, so a register
// matches a record with the same name, size and start.
bool HasRegister(const QuantumCircuit& circuit, const QuantumRegister& reg);
bool HasRegister(const QuantumCircuit& circuit, const AncillaRegister& reg);
bool HasRegister(const QuantumCircuit& circuit, const ClassicalRegister& reg);

}  // namespace zentrix
