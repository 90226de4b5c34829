/*
 * Rewrites pybind11's overload-mismatch TypeErrors so that they stay short. The library's
 * dispatcher pointer is read once from job_monitor. Every PyMethodDef of the module whose ml_meth
 * is that dispatcher is pointed at a wrapper. The wrapper calls the saved dispatcher and, only on
 * a TypeError, replaces the text after "Invoked with: " with per-argument summaries.
 * ShortenArgumentErrors must run after registration, because only the function objects present at
 * that moment are swapped.
 */
#include "bindings/argument_error_messages.hpp"

#include <string>
#include <unordered_set>

#include "circuit/quantum_circuit.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// The binding library's dispatcher, shared by every function it makes.
using Dispatcher = PyObject* (*)(PyObject*, PyObject* const*, size_t, PyObject*);
// Set once by ShortenArgumentErrors before any wrapper is installed; the wrapper calls it
// unconditionally.
Dispatcher bindingDispatcher = nullptr;

constexpr const char* kArgumentsHeading = "\nInvoked with: ";
// A repr longer than this, or spanning lines, is replaced by the type name alone, e.g. a
// 200-character list shows as just "list".
constexpr size_t kMaxValueText = 60;

std::string TypeName(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

std::string ArgumentText(const py::handle& value) {
  // Checked before repr because a circuit's repr is its whole drawing.
  if (py::isinstance<QuantumCircuit>(value)) {
    const auto& circuit = value.cast<const QuantumCircuit&>();
    return "QuantumCircuit '" + circuit.name + "' (" + std::to_string(circuit.num_qubits) + " qubits, " +
           std::to_string(circuit.num_clbits) + " clbits, " + std::to_string(circuit.instruction_list.size()) +
           " instructions)";
  }
  std::string text;
  try {
    text = py::repr(value).cast<std::string>();
  } catch (const py::error_already_set&) {
    return TypeName(value);
  }
  if (text.size() > kMaxValueText || text.find('\n') != std::string::npos) return TypeName(value);
  return TypeName(value) + " " + text;
}

std::string ArgumentsText(PyObject* const* args, size_t count, PyObject* kwnames) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) text += ", ";
    text += ArgumentText(args[i]);
  }
  // Under vectorcall the keyword values follow the positional ones in args, and their names sit in
  // kwnames. A call f(1, x=2) gives "int 1; kwargs: x=int 2".
  const size_t keywords = kwnames == nullptr ? 0 : static_cast<size_t>(PyTuple_GET_SIZE(kwnames));
  for (size_t i = 0; i < keywords; ++i) {
    text += i == 0 ? (count == 0 ? "kwargs: " : "; kwargs: ") : ", ";
    text += py::str(PyTuple_GET_ITEM(kwnames, i)).cast<std::string>() + "=" + ArgumentText(args[count + i]);
  }
  return text;
}

// Replaces the argument list of the pending TypeError, keeping the overloads.
void ShortenPendingMessage(PyObject* const* args, size_t count, PyObject* kwnames) {
  // Constructing it fetches and clears the pending error, so the Python calls below run with none
  // pending. restore puts the possibly edited exception back, as the dispatcher's null result
  // requires.
  py::error_already_set error;  // takes the pending exception
  try {
    const py::object exception = error.value();
    const std::string message = py::str(exception).cast<std::string>();
    const size_t at = message.find(kArgumentsHeading);
    // Only mismatch messages that also contain the argument heading are rewritten; any other
    // TypeError passes unchanged.
    if (message.find("incompatible") != std::string::npos && at != std::string::npos) {
      // A constructor's first argument is the object being made.
      const bool constructor = message.find("incompatible constructor arguments") != std::string::npos;
      // The count guard keeps count - skip from wrapping below zero for a constructor called with
      // no arguments.
      const size_t skip = constructor && count > 0 ? 1 : 0;
      const std::string shorter =
          message.substr(0, at) + kArgumentsHeading + ArgumentsText(args + skip, count - skip, kwnames);
      // str(exception) is built from args, so replacing args changes what Python prints.
      exception.attr("args") = py::make_tuple(shorter);
    }
  } catch (const py::error_already_set&) {
    // The original message stands.
  }
  error.restore();
}

PyObject* DispatchWithShortArgumentErrors(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  PyObject* result = bindingDispatcher(self, args, nargsf, kwnames);
  if (result == nullptr && PyErr_ExceptionMatches(PyExc_TypeError)) {
    // PyVectorcall_NARGS strips the offset flag that nargsf may carry; the raw value would be a
    // huge count.
    ShortenPendingMessage(args, static_cast<size_t>(PyVectorcall_NARGS(nargsf)), kwnames);
  }
  return result;
}

// Swaps the dispatcher of one function object made by the binding library.
void Install(PyObject* function, std::unordered_set<PyMethodDef*>& done) {
  if (function == nullptr || !PyCFunction_Check(function)) return;
  PyMethodDef* definition = reinterpret_cast<PyCFunctionObject*>(function)->m_ml;
  // The casts go through a plain function pointer type to convert between unrelated
  // function-pointer types.
  const auto method = reinterpret_cast<Dispatcher>(reinterpret_cast<void (*)()>(definition->ml_meth));
  // Only definitions still holding the library's dispatcher are swapped, and each PyMethodDef
  // once. The edit below changes every function object that shares that definition.
  if (method != bindingDispatcher || !done.insert(definition).second) return;
  definition->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&DispatchWithShortArgumentErrors));
}

// Reaches the function inside the wrappers a class dictionary holds.
void InstallAttribute(const py::handle& value, std::unordered_set<PyMethodDef*>& done) {
  PyObject* object = value.ptr();
  // Methods in a class dictionary are wrapped as instancemethod objects; the function inside is
  // what holds the PyMethodDef.
  if (PyInstanceMethod_Check(object)) {
    Install(PyInstanceMethod_GET_FUNCTION(object), done);
  } else if (py::isinstance<py::staticmethod>(value) || PyObject_TypeCheck(object, &PyProperty_Type)) {
    // hasattr is needed because a property may lack a setter and a staticmethod has only __func__.
    for (const char* part : {"__func__", "fget", "fset"}) {
      if (py::hasattr(value, part)) Install(value.attr(part).ptr(), done);
    }
  } else {
    Install(object, done);
  }
}

}  // namespace

void ShortenArgumentErrors(py::module_& module) {
  // Any function the library made carries its dispatcher.
  const py::object sample = module.attr("job_monitor");
  bindingDispatcher = reinterpret_cast<Dispatcher>(
      reinterpret_cast<void (*)()>(reinterpret_cast<PyCFunctionObject*>(sample.ptr())->m_ml->ml_meth));
  std::unordered_set<PyMethodDef*> done;
  for (const auto& [name, value] : module.attr("__dict__").cast<py::dict>()) {
    // Only a class's own dictionary is walked, so inherited members are reached only when their
    // defining class is also an attribute of the module.
    if (PyType_Check(value.ptr())) {
      const auto members = py::reinterpret_borrow<py::dict>(reinterpret_cast<PyTypeObject*>(value.ptr())->tp_dict);
      for (const auto& [member, attribute] : members) InstallAttribute(attribute, done);
    } else {
      InstallAttribute(value, done);
    }
  }
}

}  // namespace zentrix::bindings
