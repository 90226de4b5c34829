#pragma once
#include <memory>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// QuantumCircuit.inverse: a new circuit with the source's registers, name and
// settings (a copy_empty_like), holding the inverse of every operation in
// reverse order, appended through the result's gate methods with the
// operation's label and condition, and the negated global phase. Measurements,
// resets, barriers, delays and the self-inverse gates are copied as they are.
//
// Refused with RunTimeError "This circuit cannot be inverted" before anything is
// built when the circuit holds a composite block or a kind without an inverse;
// a parameterised operation is refused with RunTimeError "Operation not
// supported for parameterized circuits. Use 'assign_parameters' and assign
// values to the parameters before trying this operation". An operation holding
// fewer angles than its kind reads raises std::out_of_range.
std::unique_ptr<QuantumCircuit> InvertCircuit(const QuantumCircuit& source);

}  // namespace zentrix
