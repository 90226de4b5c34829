/*
 * Adds copy and copy_empty_like to the Python circuit class; each passes an optional name, empty
 * by default, to the matching copy function.
 */
#include <pybind11/pybind11.h>

#include <string>

#include "bindings/circuit_methods.hpp"
#include "circuit/circuit_copy.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void DefineCopyMethods(py::class_<QuantumCircuit>& circuit) {
  circuit.def("copy", &CopyCircuit, "Creates a copy of the quantum circuit", py::arg("name") = "")
      .def("copy_empty_like", &CopyCircuitEmptyLike,
           "Creates a copy of the quantum circuit, excluding the quantum gates", py::arg("name") = "");
}

}  // namespace zentrix::bindings
