#pragma once
#include <memory>
#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// The circuit packed into one composite block on qubits 0 .. n-1, whose body is
// a deep copy of the circuit's instructions, handed back as a plain Gate that
// owns the block (the block belongs to no list and goes with the gate).
//
// The gate is named after the label, else after the circuit. When a top-level
// composite block of the circuit already carries the label, the name gets the
// current CircuitNameCounter value appended and the counter advances.
//
// BuildCompositeGate stores numeric parameter values in the block's params;
// BuildParameterizedCompositeGate stores parameter names in its param_names.
std::unique_ptr<Gate> BuildCompositeGate(const QuantumCircuit& circuit, const std::vector<double>& param_values,
                                         const std::string& label);
std::unique_ptr<Gate> BuildParameterizedCompositeGate(const QuantumCircuit& circuit,
                                                      const std::vector<std::string>& param_names,
                                                      const std::string& label);

}  // namespace zentrix
