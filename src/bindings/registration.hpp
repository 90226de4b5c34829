#pragma once
#include <pybind11/pybind11.h>

namespace zentrix {
class QuantumCircuit;
}

// One registration function per class group, called by the module body in the
// order Python sees the classes (a class before any signature that names it).
namespace zentrix::bindings {

void RegisterJobStatus(pybind11::module_& m);
// QuantumRegister, AncillaRegister, ClassicalRegister.
void RegisterRegisters(pybind11::module_& m);
// Gate and its 70 Python subclasses.
void RegisterGateClasses(pybind11::module_& m);
void RegisterQuantumCircuit(pybind11::module_& m);

// Method groups of QuantumCircuit, called by RegisterQuantumCircuit in its method order.
// depth, width, clear, size.
void RegisterCircuitStatistics(pybind11::class_<QuantumCircuit>& circuit);
// append, compose, the counts, has_register, the timing and factor queries,
// remove_final_measurements, repeat, reverse_bits, reverse_ops, to_gate, GetCircuitComplexity.
void RegisterCircuitOperations(pybind11::class_<QuantumCircuit>& circuit);

}  // namespace zentrix::bindings
