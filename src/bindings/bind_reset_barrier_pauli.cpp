/*
 * Adds the barrier, pauli and reset methods to QuantumCircuit through DefGateMethod. barrier and
 * reset each have four overloads, one per kind of target: no target for barrier, a single index
 * for reset, and for both an index list, a quantum register or an ancilla register. Each of these
 * forms turns its target into a selection with ToSelection before calling the circuit.
 */
#include <pybind11/pybind11.h>

#include <string>

#include "bindings/circuit_methods.hpp"
#include "bindings/gate_return.hpp"
#include "bindings/qubit_arguments.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

constexpr const char* kBarrierDoc = "Implements the barrier gate";
constexpr const char* kResetDoc = "Resets a qubit or a list of qubits to state |0>?";

}  // namespace

void DefineBarrierMethod(py::class_<QuantumCircuit>& circuit) {
  // Tried first: barrier() or barrier(label="x") lands here, while a register or a list fails the
  // string label and moves on to the forms below.
  DefGateMethod(
      circuit, "barrier", [](QuantumCircuit& c, const std::string& label) { return c.barrier(label); }, kBarrierDoc,
      py::arg("label") = "");
  DefGateMethod(
      circuit, "barrier",
      [](QuantumCircuit& c, const QuantumRegister& qr, const std::string& label) {
        return c.barrier(ToSelection(qr), label);
      },
      kBarrierDoc, py::arg("qr"), py::arg("label") = "");
  DefGateMethod(
      circuit, "barrier",
      [](QuantumCircuit& c, const AncillaRegister& ar, const std::string& label) {
        return c.barrier(ToSelection(ar), label);
      },
      kBarrierDoc, py::arg("ar"), py::arg("label") = "");
  DefGateMethod(
      circuit, "barrier",
      [](QuantumCircuit& c, const QubitIndexList& qubits, const std::string& label) {
        return c.barrier(ToSelection(qubits), label);
      },
      kBarrierDoc, py::arg("qubit_list"), py::arg("label") = "");
}

void DefinePauliMethod(py::class_<QuantumCircuit>& circuit) {
  DefGateMethod(
      circuit, "pauli",
      [](QuantumCircuit& c, const QubitIndexList& qubits, const std::string& pauli_operator, const std::string& label) {
        // The indices go to pauli unchanged, without ToSelection.
        return c.pauli(qubits.indices, pauli_operator, label);
      },
      "Performs Pauli operations (I-X-Y-Z) on a list of qubits", py::arg("qubit_list"), py::arg("pauli_operator"),
      py::arg("label") = "");
}

// The list form comes second; QubitIndexList refuses register objects, so they
// still reach their own forms.
void DefineResetMethod(py::class_<QuantumCircuit>& circuit) {
  // A single integer such as reset(3) matches here; a list such as reset([0, 2]) fails the uint64
  // conversion and reaches the list form.
  DefGateMethod(
      circuit, "reset",
      [](QuantumCircuit& c, uint64_t qubit, const std::string& label) { return c.reset(ToSelection(qubit), label); },
      kResetDoc, py::arg("qubit"), py::arg("label") = "");
  DefGateMethod(
      circuit, "reset",
      [](QuantumCircuit& c, const QubitIndexList& qubits, const std::string& label) {
        return c.reset(ToSelection(qubits), label);
      },
      kResetDoc, py::arg("qubit_list"), py::arg("label") = "");
  DefGateMethod(
      circuit, "reset",
      [](QuantumCircuit& c, const QuantumRegister& qr, const std::string& label) {
        return c.reset(ToSelection(qr), label);
      },
      kResetDoc, py::arg("qr"), py::arg("label") = "");
  DefGateMethod(
      circuit, "reset",
      [](QuantumCircuit& c, const AncillaRegister& ar, const std::string& label) {
        return c.reset(ToSelection(ar), label);
      },
      kResetDoc, py::arg("ar"), py::arg("label") = "");
}

}  // namespace zentrix::bindings
