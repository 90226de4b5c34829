/*
 * Exposes Options to Python with integer values only. The constructor converts each keyword at
 * once to a string key and an int64 value. update_options instead puts off each value's conversion
 * until Update calls that keyword's closure.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "backend/options.hpp"
#include "bindings/registration.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void RegisterOptions(py::module_& m) {
  py::class_<Options>(m, "Options")
      .def(py::init([](const py::kwargs& kwargs) {
        Options options;
        for (const auto& [key, value] : kwargs) options.Add(py::cast<std::string>(key), py::cast<int64_t>(value));
        return options;
      }))
      .def("get", &Options::Get)
      .def("update_options",
           [](Options& self, const py::kwargs& kwargs) {
             std::vector<Options::LazyKeyword> keywords;
             for (const auto& [key, value] : kwargs) {
               // A new reference keeps the value alive as long as the closure, so a value that is
               // not an integer fails only when Update asks for it.
               py::object held = py::reinterpret_borrow<py::object>(value);
               keywords.emplace_back(py::cast<std::string>(key), [held] { return py::cast<int64_t>(held); });
             }
             self.Update(keywords);
           })
      .def("items", &Options::Items)
      .def("keys", &Options::Items)
      .def("values", &Options::Items)
      .def("set_validator", py::overload_cast<const std::string&, const std::vector<int64_t>&>(&Options::SetValidator))
      .def("set_validator", py::overload_cast<const std::string&, int64_t>(&Options::SetValidator));
}

}  // namespace zentrix::bindings
