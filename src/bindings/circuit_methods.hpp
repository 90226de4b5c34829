#pragma once
#include <pybind11/pybind11.h>

#include "circuit/quantum_circuit.hpp"

// QuantumCircuit's instruction-adding methods, in groups that RegisterQuantumCircuit
// defines in the order Python lists them. Every method returning a gate is
// defined through DefGateMethod (gate_return.hpp).
namespace zentrix::bindings {

// h, x, i, id, t, s, tdg, sdg, sx, sxdg, y, z, then p, r, rv, rx, ry, rz, u, u0,
// u1, r1, u2, u3, delay and unitary.
void DefineOneQubitGateMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefineBarrierMethod(pybind11::class_<QuantumCircuit>& circuit);
void DefinePauliMethod(pybind11::class_<QuantumCircuit>& circuit);
void DefineResetMethod(pybind11::class_<QuantumCircuit>& circuit);
// __str__ and __repr__ (the text drawing), and draw.
void DefineTextConversionMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefineDrawMethod(pybind11::class_<QuantumCircuit>& circuit);
// The static methods from_qasm_file and from_qasm_str.
void DefineQasmImportMethods(pybind11::class_<QuantumCircuit>& circuit);

}  // namespace zentrix::bindings
