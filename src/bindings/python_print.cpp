#include "bindings/python_print.hpp"

#include <pybind11/pybind11.h>

#include <string_view>

#include "foundation/output_sink.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

thread_local bool workingWithoutLock = false;

}  // namespace

WorkWithoutLock::WorkWithoutLock() : previous_(workingWithoutLock), state_(PyEval_SaveThread()) {
  workingWithoutLock = true;
}

WorkWithoutLock::~WorkWithoutLock() {
  PyEval_RestoreThread(state_);
  workingWithoutLock = previous_;
}

bool WorkingWithoutLock() { return workingWithoutLock && PyGILState_Check() == 0; }

namespace {

bool PrintThroughPython(std::string_view text) {
  // Only a thread that already holds the GIL may print through Python; others
  // must not take it, so they fall back to standard output.
  if (Py_IsInitialized() == 0) return false;
  if (PyGILState_Check() == 0) {
    // A Python thread that let go of the lock for its work takes it back to print.
    if (!WorkingWithoutLock()) return false;
    py::gil_scoped_acquire lock;
    return PrintThroughPython(text);
  }
  try {
    // Text that is not valid UTF-8 is shown with replacement characters rather than lost.
    py::object decoded = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    if (!decoded) throw py::error_already_set();
    py::print(decoded, py::arg("end") = "", py::arg("flush") = true);
    return true;
  } catch (const py::error_already_set&) {
    return false;
  }
}

bool WarnThroughPython(std::string_view text) {
  if (Py_IsInitialized() == 0 || PyGILState_Check() == 0) return false;
  const std::string message(text);
  // -1: the warning filters turned it into an error, which is now set.
  if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
  return true;
}

}  // namespace

void InstallPythonPrinter() { InstallUserPrinter(&PrintThroughPython); }
void InstallPythonWarner() { InstallUserWarner(&WarnThroughPython); }

}  // namespace zentrix::bindings
