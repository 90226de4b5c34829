// QuantumCircuit.inverse and QuantumCircuit.control.
#include <pybind11/pybind11.h>

#include "bindings/registration.hpp"
#include "circuit/quantum_circuit.hpp"
#include "transforms/circuit_inversion.hpp"
#include "transforms/controlled_circuit.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

// Registers inverse: the Python call returns what InvertCircuit builds from the circuit, which it
// receives as a const reference.
void RegisterCircuitInversion(py::class_<QuantumCircuit>& circuit) {
  circuit.def(
      "inverse", [](const QuantumCircuit& c, bool) { return InvertCircuit(c); }, "Inverts a quantum circuit",
      py::arg("annotated") = false);
}

// Registers control: num_ctrl_qubits defaults to 1, and label and ctrl_state default to empty
// text. All three go to ControlCircuit as given, and its result is what Python receives.
void RegisterCircuitControl(py::class_<QuantumCircuit>& circuit) {
  circuit.def(
      "control",
      [](const QuantumCircuit& c, int32_t num_ctrl_qubits, const std::string& label, const std::string& ctrl_state,
         bool) { return ControlCircuit(c, num_ctrl_qubits, label, ctrl_state); },
      "Returns the quantum circuit a controlled gate", py::arg("num_ctrl_qubits") = 1, py::arg("label") = "",
      py::arg("ctrl_state") = "", py::arg("annotated") = false);
}

}  // namespace zentrix::bindings
