/*
 * Exposes JobStatus to Python as an enum whose seven values are also exported into the module. It
 * then replaces the enum's equality so that a status compares equal to a plain int of the same
 * number.
 */
#include <pybind11/pybind11.h>

#include "backend/job_status.hpp"
#include "bindings/registration.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void RegisterJobStatus(py::module_& m) {
  py::enum_<JobStatus> status(m, "JobStatus");
  status.value("INITIALIZING", INITIALIZING)
      .value("QUEUED", QUEUED)
      .value("VALIDATING", VALIDATING)
      .value("RUNNING", RUNNING)
      .value("CANCELLED", CANCELLED)
      .value("DONE", DONE)
      .value("ERROR", ERROR)
      .export_values();

  // Equality also holds with the plain int of the same number; there is still no ordering.
  auto equals = [](const py::object& self, const py::object& other) {
    // bool is ruled out because it is a subclass of int in Python; otherwise True would equal the
    // status numbered 1.
    if (py::isinstance<JobStatus>(other) || (py::isinstance<py::int_>(other) && !py::isinstance<py::bool_>(other)))
      return py::int_(self).equal(py::int_(other));
    return false;
  };
  status.attr("__eq__") = py::cpp_function(equals, py::is_method(status), py::arg("other"));
  status.attr("__ne__") = py::cpp_function(
      [equals](const py::object& self, const py::object& other) { return !equals(self, other); },
      py::is_method(status), py::arg("other"));
}

}  // namespace zentrix::bindings
