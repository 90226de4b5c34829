/*
 * Binds the three register types to Python through one template, so they share the same
 * constructors and methods and differ only in Python name, prefix and docstrings. Each register is
 * made from a size and an optional name, which is empty when left out. Indexing maps a position to
 * a bit through RegisterBitAt, using the register's start and size.
 */
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "bindings/registration.hpp"
#include "circuit/registers.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

struct RegisterClassTexts {
  const char* python_name;
  const char* prefix;
  const char* size_doc;
  const char* name_doc;
  const char* prefix_doc;
};

template <class Register>
void RegisterRegisterClass(py::module_& m, const RegisterClassTexts& texts) {
  // Shared by size() and __len__, which therefore always agree.
  auto size = [](const Register& reg) { return reg.size; };
  auto text = [](const Register& reg) { return RegisterText(reg); };
  // Copied into a string that the prefix lambda captures by value, so the lambda keeps its own
  // text after the texts argument, a temporary at each call, is gone.
  const std::string prefix = texts.prefix;
  py::class_<Register>(m, texts.python_name)
      .def(py::init([](int32_t size) { return std::make_unique<Register>(size, ""); }))
      .def(py::init([](int32_t size, std::string name) { return std::make_unique<Register>(size, std::move(name)); }))
      .def("__str__", text)
      .def("__repr__", text)
      .def("size", size, texts.size_doc)
      .def("name", [](const Register& reg) { return reg.name; }, texts.name_doc)
      .def("prefix", [prefix](const Register&) { return prefix; }, texts.prefix_doc)
      .def("__len__", size, texts.size_doc)
      .def("__getitem__", [](const Register& reg, int32_t index) { return RegisterBitAt(reg.start, reg.size, index); },
           "Get item at the specified index");
}

}  // namespace

void RegisterRegisters(py::module_& m) {
  RegisterRegisterClass<QuantumRegister>(
      m, {"QuantumRegister", "q", "Returns the number of qubits defined in this quantum register",
          "Returns the name of the quantum register", "Returns the prefix defined for the quantum register's name"});
  RegisterRegisterClass<AncillaRegister>(
      m, {"AncillaRegister", "a", "Returns the number of qubits defined in this ancilla register",
          "Returns the name of the ancilla register", "Returns the prefix defined for the ancilla register's name"});
  RegisterRegisterClass<ClassicalRegister>(
      m, {"ClassicalRegister", "c", "Returns the number of qubits defined in this classical register",
          "Returns the name of the classical register",
          "Returns the prefix defined for the classical register's name"});
}

}  // namespace zentrix::bindings
