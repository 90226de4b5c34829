#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "bindings/python_print.hpp"
#include "bindings/registration.hpp"
#include "circuit/circuit_copy.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_qasm_writer.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void RegisterCircuitQasmWriters(py::class_<QuantumCircuit>& circuit) {
  // encoding is accepted for compatibility and not used: the text is written as given.
  circuit.def(
      "qasm",
      [](const QuantumCircuit& c, bool formatted, const std::string& filename, const std::string&) {
        return ExportCircuitQasm(c, QasmDialect::OpenQasm2, formatted, filename);
      },
      "Obtains a QASM 2.0 equivalent code for the quantum circuit", py::arg("formatted") = false,
      py::arg("filename") = "", py::arg("encoding") = "");
  circuit.def(
      "qasm3",
      [](const QuantumCircuit& c, bool formatted, const std::string& filename, const std::string&) {
        // Written from a copy taken with the lock, so that no other Python
        // thread can change what is being written once the lock is let go.
        const std::unique_ptr<QuantumCircuit> snapshot = CopyCircuitForRun(c);
        const WorkWithoutLock unlocked;
        return ExportCircuitQasm(*snapshot, QasmDialect::OpenQasm3, formatted, filename);
      },
      "Obtains a OpenQASM 3 equivalent code for the quantum circuit", py::arg("formatted") = false,
      py::arg("filename") = "", py::arg("encoding") = "");
}

}  // namespace zentrix::bindings
