#pragma once
#include <pybind11/pybind11.h>

namespace zentrix {
class QuantumCircuit;
}

// One registration function per class group, called by the module body in the
// order Python sees the classes (a class before any signature that names it).
namespace zentrix::bindings {

// Parameter and ParameterVector.
void RegisterParameterClasses(pybind11::module_& m);
// The module function OptimizeQuantumCircuit (job_monitor comes just before it).
void RegisterLayoutOptimizer(pybind11::module_& m);
void RegisterJobMonitor(pybind11::module_& m);
void RegisterJobClass(pybind11::module_& m);
void RegisterOptions(pybind11::module_& m);
// QubitProperties, BackendV2, ZentrixProvider and the exit hook that stops backends.
void RegisterBackendClasses(pybind11::module_& m);
void RegisterJobStatus(pybind11::module_& m);
// QuantumRegister, AncillaRegister, ClassicalRegister.
void RegisterRegisters(pybind11::module_& m);
// Result (JobV1 comes just before it, Options after it).
void RegisterResult(pybind11::module_& m);
// qasm2, then OpenQASM.
void RegisterQasmReaders(pybind11::module_& m);
// Gate and its 70 Python subclasses.
void RegisterGateClasses(pybind11::module_& m);
void RegisterQuantumCircuit(pybind11::module_& m);
// QuantumCircuit.qasm and qasm3 (registered after reset, before draw).
void RegisterCircuitQasmWriters(pybind11::class_<QuantumCircuit>& circuit);
// ccx, ccz, cswap, fredkin, rccx (registered after cu3).
void RegisterToffoliGateMethods(pybind11::class_<QuantumCircuit>& circuit);
// mcp .. c4x, the multi-controlled gates (registered after draw).
void RegisterMultiControlledGateMethods(pybind11::class_<QuantumCircuit>& circuit);
// QuantumCircuit.inverse and QuantumCircuit.control, each at its own place.
void RegisterCircuitInversion(pybind11::class_<QuantumCircuit>& circuit);
void RegisterCircuitControl(pybind11::class_<QuantumCircuit>& circuit);
// QuantumCircuit.assign_parameters (registered last among the circuit methods).
void RegisterParameterAssignment(pybind11::class_<QuantumCircuit>& circuit);

}  // namespace zentrix::bindings
