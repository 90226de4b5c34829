#include <pybind11/pybind11.h>

#include <string>

#include "bindings/registration.hpp"
#include "circuit/parameter.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

constexpr const char* kNameDoc = "Returns the name of the parameter.";

}  // namespace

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
}

}  // namespace zentrix::bindings
