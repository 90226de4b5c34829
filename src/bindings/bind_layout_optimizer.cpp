#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bindings/registration.hpp"
#include "transforms/layout_optimizer.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void RegisterLayoutOptimizer(py::module_& m) {
  // The argument is named after its class, so a caller may pass it as QuantumCircuit=...
  m.def("OptimizeQuantumCircuit", &OptimizeForNearestNeighbor, "Optimizes the quantum circuit",
        py::arg("QuantumCircuit"));
}

}  // namespace zentrix::bindings
