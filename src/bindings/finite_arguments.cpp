#include "bindings/finite_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "foundation/finite_values.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// The method's name as Python shows it; a constructor is named by its class.
std::string CalledMethodName(const py::detail::function_call& call) {
  const std::string name = call.func.name;
  if (name != "__init__" || !call.func.scope) return name;
  return py::str(call.func.scope.attr("__name__"));
}

// Floats, complex numbers and objects that convert like them (NumPy scalars).
bool IsFloatLikeArgument(PyObject* value) {
  if (PyLong_Check(value) || PyUnicode_Check(value) || PyBytes_Check(value)) return false;
  if (PyFloat_Check(value) || PyComplex_Check(value)) return true;
  const PyNumberMethods* number = Py_TYPE(value)->tp_as_number;
  return number != nullptr && number->nb_float != nullptr;
}

}  // namespace

void RefuseNonFiniteArguments(const py::detail::function_call& call) {
  const size_t count = std::min(call.args.size(), call.func.args.size());
  // A method's first argument is self (for a constructor, not even a Python object).
  for (size_t k = call.func.is_method ? 1 : 0; k < count; ++k) {
    PyObject* value = call.args[k].ptr();
    if (value == nullptr || !IsFloatLikeArgument(value)) continue;
    const Py_complex number = PyComplex_AsCComplex(value);
    if (number.real == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();  // not a number after all: the overload's own conversion decides
      continue;
    }
    if (std::isfinite(number.real) && std::isfinite(number.imag)) continue;
    const char* name = call.func.args[k].name;
    const std::string argument = ArgumentPhrase(name != nullptr ? name : "");
    // A real number (a float, or a NumPy scalar without an imaginary part) is shown as one.
    if (number.imag == 0.0 && !PyComplex_Check(value)) {
      RequireFinite(CalledMethodName(call), argument, number.real);
    } else {
      RequireFinite(CalledMethodName(call), argument, std::complex<double>(number.real, number.imag));
    }
  }
}

}  // namespace zentrix::bindings
