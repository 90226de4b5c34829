/*
 * Adds QuantumCircuit's measurement methods: measure_active and measure_all, which either work in
 * place or return a new circuit, and eight measure overloads taking a qubit index, registers or
 * index lists. pybind11 tries the measure overloads in the order they are registered, so the order
 * below decides which one a call reaches.
 */
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "bindings/circuit_methods.hpp"
#include "bindings/gate_return.hpp"
#include "bindings/qubit_arguments.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

constexpr const char* kMeasureGivenDoc =
    "Perform Pauli-Z measurement on qubit and project it to the given classical register.";
constexpr const char* kMeasureDoc =
    "Perform Pauli-Z measurement on qubit and project it to the corresponding classical register";

// The circuit measured: self when the operation worked in place (pybind11 hands
// back self's own Python object), else the new copy, which Python then owns.
QuantumCircuit* MeasuredCircuit(QuantumCircuit& self, std::unique_ptr<QuantumCircuit> copy) {
  // release gives up the unique_ptr so the object survives the return; pybind11's default policy
  // for a returned raw pointer then takes ownership of it.
  return copy ? copy.release() : &self;
}

}  // namespace

void DefineMeasureMethods(py::class_<QuantumCircuit>& circuit) {
  circuit
      .def(
          "measure_active",
          [](QuantumCircuit& self, bool in_place) { return MeasuredCircuit(self, self.measure_active(in_place)); },
          "Measures all active qubits", py::arg("inPlace") = true)
      .def(
          "measure_all",
          [](QuantumCircuit& self, bool in_place, bool add_bits) {
            return MeasuredCircuit(self, self.measure_all(in_place, add_bits));
          },
          "Measures all qubits", py::arg("inPlace") = true, py::arg("add_bits") = true);

  // Tried before the one-index form. measure(0, 1) fills classical_bit here. measure(0, 'm') fails
  // this overload at 'm' and moves to the next one, and measure(0) fails here for lack of
  // classical_bit.
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, uint64_t qubit, uint64_t classical_bit, const std::string& label) {
        return c.measure(qubit, classical_bit, label);
      },
      kMeasureGivenDoc, py::arg("qubit"), py::arg("classical_bit"), py::arg("label") = "");
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, uint64_t qubit, const std::string& label) { return c.measure(qubit, label); }, kMeasureDoc,
      py::arg("qubit"), py::arg("label") = "");
  // Register forms: a QuantumRegister alone or paired with a ClassicalRegister, each passed to the
  // matching measure overload of the circuit.
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const QuantumRegister& qr, const std::string& label) { return c.measure(qr, label); },
      kMeasureDoc, py::arg("qr"), py::arg("label") = "");
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const QuantumRegister& qr, const ClassicalRegister& cr, const std::string& label) {
        return c.measure(qr, cr, label);
      },
      kMeasureDoc, py::arg("qr"), py::arg("cr"), py::arg("label") = "");
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const AncillaRegister& ar, const std::string& label) { return c.measure(ar, label); },
      kMeasureDoc, py::arg("ar"), py::arg("label") = "");
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const AncillaRegister& ar, const ClassicalRegister& cr, const std::string& label) {
        return c.measure(ar, cr, label);
      },
      kMeasureDoc, py::arg("ar"), py::arg("cr"), py::arg("label") = "");
  // QubitIndexList is unwrapped to its indices; the two-list form passes the qubit indices and the
  // classical bit indices as separate lists.
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const QubitIndexList& qubit_list, const std::string& label) {
        return c.measure(qubit_list.indices, label);
      },
      kMeasureDoc, py::arg("qubit_list"), py::arg("label") = "");
  DefGateMethod(
      circuit, "measure",
      [](QuantumCircuit& c, const QubitIndexList& qubit_list, const QubitIndexList& cbit_list,
         const std::string& label) { return c.measure(qubit_list.indices, cbit_list.indices, label); },
      kMeasureDoc, py::arg("qubit_list"), py::arg("cbit_list"), py::arg("label") = "");
}

}  // namespace zentrix::bindings
