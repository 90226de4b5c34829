#pragma once
#include <pybind11/pybind11.h>

#include "circuit/quantum_circuit.hpp"

// QuantumCircuit's methods, in groups that RegisterQuantumCircuit defines in the
// order Python lists them. Every method returning a gate is
// defined through DefGateMethod (gate_return.hpp).
namespace zentrix::bindings {

// h, x, i, id, t, s, tdg, sdg, sx, sxdg, y, z, then p, r, rv, rx, ry, rz, u, u0,
// u1, r1, u2, u3, delay and unitary.
void DefineOneQubitGateMethods(pybind11::class_<QuantumCircuit>& circuit);
// cx, cy, cz, ch, cnot, cp, cs, csdg, csx, crx, cry, crz, cu, dcx, ecr, iswap,
// rxx, ryy, rzx, rzz, swap, cu1, cr1, cu3.
void DefineTwoQubitGateMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefineBarrierMethod(pybind11::class_<QuantumCircuit>& circuit);
// measure_active, measure_all, then the eight overloads of measure.
void DefineMeasureMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefinePauliMethod(pybind11::class_<QuantumCircuit>& circuit);
void DefineResetMethod(pybind11::class_<QuantumCircuit>& circuit);
// __str__ and __repr__ (the text drawing), and draw.
void DefineTextConversionMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefineDrawMethod(pybind11::class_<QuantumCircuit>& circuit);
// The static methods from_qasm_file and from_qasm_str.
void DefineQasmImportMethods(pybind11::class_<QuantumCircuit>& circuit);

// Circuit-level methods. depth, width, clear, size:
void DefineCircuitStatisticsMethods(pybind11::class_<QuantumCircuit>& circuit);
// append and compose, each for a circuit and for a Gate:
void DefineAppendComposeMethods(pybind11::class_<QuantumCircuit>& circuit);
// copy, copy_empty_like:
void DefineCopyMethods(pybind11::class_<QuantumCircuit>& circuit);
// count_ops, cls_instances, cls_prefix:
void DefineOperationCountMethods(pybind11::class_<QuantumCircuit>& circuit);
void DefineHasRegisterMethod(pybind11::class_<QuantumCircuit>& circuit);
// num_connected_components, num_nonlocal_gates, num_unitary_factors,
// num_tensor_factors, qubit_duration, qubit_start_time, qubit_end_time,
// remove_final_measurements, repeat, reverse_bits, reverse_ops, to_gate:
void DefineQueryAndRewriteMethods(pybind11::class_<QuantumCircuit>& circuit);
// GetCircuitComplexity:
void DefineComplexityMethod(pybind11::class_<QuantumCircuit>& circuit);

}  // namespace zentrix::bindings
