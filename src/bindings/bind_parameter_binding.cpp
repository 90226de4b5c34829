#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "bindings/registration.hpp"
#include "circuit/parameter.hpp"
#include "circuit/parameter_binding.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// A name as text: str as its UTF-8 bytes, bytes and bytearray as they are.
std::string NameText(const py::handle& key) {
  if (py::isinstance<py::str>(key)) return key.cast<std::string>();
  if (py::isinstance<py::bytes>(key)) return std::string(key.cast<py::bytes>());
  if (py::isinstance<py::bytearray>(key)) return std::string(key.cast<py::bytearray>());
  // Keys are names only; a Parameter is named by its name() text.
  if (py::isinstance<Parameter>(key)) {
    throw py::cast_error("Unable to convert a parameter name of type 'Parameter' to text: use its name, as in {" +
                         std::string(py::repr(py::str(key.cast<const Parameter&>().name))) + ": value}");
  }
  throw py::cast_error("Unable to convert a parameter name of type '" +
                       std::string(py::str(py::type::handle_of(key).attr("__name__"))) + "' to text: use str or bytes");
}

// Whatever Python's float() accepts without parsing text: floats, ints, bools
// and objects offering __float__ or __index__.
double ValueNumber(const py::handle& value) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value)) {
    const double number = PyFloat_AsDouble(value.ptr());
    if (!(number == -1.0 && PyErr_Occurred())) return number;
    PyErr_Clear();
  }
  throw py::cast_error("Unable to convert a parameter value of type '" +
                       std::string(py::str(py::type::handle_of(value).attr("__name__"))) + "' to a float");
}

// Every pair is converted before any instruction changes.
ParameterValuePairs ValuePairs(const py::dict& values) {
  ParameterValuePairs pairs;
  pairs.reserve(values.size());
  for (const auto& [key, value] : values) pairs.emplace_back(NameText(key), ValueNumber(value));
  return pairs;
}

}  // namespace

void RegisterParameterAssignment(py::class_<QuantumCircuit>& circuit) {
  // flat_input and strict are accepted for compatibility and change nothing.
  circuit.def(
      "assign_parameters",
      [](QuantumCircuit& c, const py::dict& dict_parameters, bool inplace, bool, bool) {
        return AssignParameters(c, ValuePairs(dict_parameters), inplace);
      },
      "Assigns parameters of a circuit with values.", py::arg("dict_parameters"), py::arg("inplace") = false,
      py::arg("flat_input") = false, py::arg("strict") = true);
}

}  // namespace zentrix::bindings
