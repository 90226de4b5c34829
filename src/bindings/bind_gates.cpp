/*
 * Exposes the gate type to Python. It defines a base class Gate with read-only fields, text forms
 * and classical-condition methods, and one subclass per entry of the ZENTRIX_PYTHON_GATE_CLASSES
 * list, each with a no-argument constructor. Gate must be registered before the subclasses,
 * because each py::class_<GateClass, Gate> names Gate as its Python base.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bindings/registration.hpp"
#include "circuit/gate_classes.hpp"
#include "circuit/registers.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

constexpr const char* kCIfDoc = "Implments the IF test";

// Declares GateClass as a Python subclass of Gate under python_name, with only a default
// constructor; its fields and methods come from the base.
template <class GateClass>
void RegisterGateSubclass(py::module_& m, const char* python_name) {
  py::class_<GateClass, Gate>(m, python_name).def(py::init<>());
}

}  // namespace

void RegisterGateClasses(py::module_& m) {
  // No constructor: gates come from the circuit's gate methods or the subclasses.
  py::class_<Gate>(m, "Gate")
      .def_readonly("num_qubits", &Gate::num_qubits)
      .def_readonly("num_clbits", &Gate::num_clbits)
      .def_readonly("label", &Gate::label)
      .def_readonly("name", &Gate::name)
      .def_readonly("params", &Gate::params)
      .def_readonly("mutable", &Gate::is_mutable)
      .def_readonly("unit", &Gate::unit)
      .def_readonly("duration", &Gate::duration)
      .def("__str__", &Gate::repr)
      .def("__repr__", &Gate::repr)
      .def("condition", &Gate::condition, "Returns the 'if' condition associated with the gate")
      .def("condition_bits", &Gate::condition_bits,
           "Returns the classical bits associated with the 'if' condition")
      .def("is_parameterized", &Gate::is_parameterized, "Returns true if the circuit is parameterized.")
      .def("c_if", py::overload_cast<const ClassicalRegister&, uint64_t>(&Gate::c_if), kCIfDoc, py::arg("cr"),
           py::arg("val"))
      .def("c_if",
           [](Gate& gate, uint64_t clbit, uint64_t val) { gate.c_if(static_cast<int64_t>(clbit), val); }, kCIfDoc,
           py::arg("clbit"), py::arg("val"));

// Each entry of the list expands to one RegisterGateSubclass call, so adding a gate class to the
// list is enough to expose it.
#define ZENTRIX_REGISTER_GATE_SUBCLASS(Class, PythonName) RegisterGateSubclass<Class>(m, PythonName);
  ZENTRIX_PYTHON_GATE_CLASSES(ZENTRIX_REGISTER_GATE_SUBCLASS)
#undef ZENTRIX_REGISTER_GATE_SUBCLASS
}

}  // namespace zentrix::bindings
