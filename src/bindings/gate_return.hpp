#pragma once
#include <pybind11/pybind11.h>

#include <utility>

#include "circuit/quantum_circuit.hpp"

namespace zentrix::bindings {

// Every QuantumCircuit method that hands back a Gate is bound through this: the
// returned gate keeps its circuit's Python object alive (keep_alive<0, 1>), so a
// gate never outlives the circuit it names. A None result keeps nothing alive.
//
//   DefGateMethod(circuit_class, "h", &QuantumCircuit::h, py::arg("qubit"), py::arg("label") = "");
template <class Function, class... Extra>
void DefGateMethod(pybind11::class_<QuantumCircuit>& circuit_class, const char* name, Function&& function,
                   const Extra&... extra) {
  circuit_class.def(name, std::forward<Function>(function), pybind11::keep_alive<0, 1>(), extra...);
}

}  // namespace zentrix::bindings
