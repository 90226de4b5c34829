/*
 * Registers Parameter and ParameterVector with Python. A Parameter is built from its name and
 * shows ParameterText and ParameterRepr as its str and repr. A ParameterVector is built from a
 * name and a length and offers resizing, its elements as a list, indexing, text forms and the
 * position of a given parameter.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "bindings/registration.hpp"
#include "circuit/parameter.hpp"
#include "circuit/parameter_vector.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// One docstring, given to __str__, __repr__ and name alike.
constexpr const char* kNameDoc = "Returns the name of the parameter.";

}  // namespace

// Both classes use pybind11's default holder, so each object made from Python is owned by its
// Python wrapper.
void RegisterParameterClasses(py::module_& m) {
  // The name is positional only: the constructor has no argument record.
  py::class_<Parameter>(m, "Parameter")
      .def(py::init<std::string>())
      .def(
          "__str__", [](const Parameter& p) { return py::object(py::str(ParameterText(p))); }, kNameDoc)
      .def(
          "__repr__", [](const Parameter& p) { return py::object(py::str(ParameterRepr(p))); }, kNameDoc)
      .def(
          "name", [](const Parameter& p) { return p.name; }, kNameDoc);

  // Elements reach Python only as copies: the vector deletes its own on resize.
  py::class_<ParameterVector>(m, "ParameterVector")
      .def(py::init<std::string, int64_t>(), py::arg("name"), py::arg("length"))
      .def("name", &ParameterVector::name, "Returns the name of the parameter vector")
      .def("resize", &ParameterVector::Resize, "Resizes the parameter vector", py::arg("length"))
      .def("params", &ParameterVector::Elements, "Returns the list of parameters")
      .def("__getitem__", &ParameterVector::At, "Get item at the specified index")
      .def("__str__", [](const ParameterVector& v) { return py::object(py::str(v.Text())); })
      .def("__repr__", [](const ParameterVector& v) { return py::object(py::str(v.Repr())); })
      .def("index", &ParameterVector::Index,
           "Returns the index number related to a given parameter, if present in the vector", py::arg("value"));
}

}  // namespace zentrix::bindings
