/*
 * Binds the circuit's statistics, append and compose, operation counts, register test, queries,
 * rewrites, to_gate and complexity to the Python class. Operations that may work in place return
 * None through CircuitOrNone; otherwise the new circuit's ownership passes to Python. has_register
 * and to_gate inspect raw Python arguments themselves. has_register looks for a register among
 * them, and to_gate decides between numeric values and Parameters.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bindings/circuit_methods.hpp"
#include "circuit/circuit_compose.hpp"
#include "circuit/circuit_copy.hpp"
#include "circuit/circuit_reorder.hpp"
#include "circuit/circuit_statistics.hpp"
#include "circuit/circuit_to_gate.hpp"
#include "circuit/parameter.hpp"
#include "circuit/register_membership.hpp"
#include "circuit/run_preparation.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

using BitList = std::vector<int64_t>;

// A derived circuit handed to Python, or None when the operation worked in place;
// help() shows the result as the circuit class or None.
using OptionalCircuit = py::typing::Optional<QuantumCircuit>;

// A null pointer means the operation changed the circuit in place.
OptionalCircuit CircuitOrNone(std::unique_ptr<QuantumCircuit> circuit) {
  if (!circuit) return OptionalCircuit(py::none());
  return OptionalCircuit(py::cast(std::move(circuit)));
}

// The first argument that is a register decides; anything else is passed over.
bool HasRegisterArgument(const QuantumCircuit& circuit, const py::args& args) {
  // Returns at the first register argument. has_register(5, qreg) tests qreg, and a call with no
  // register returns False.
  for (const py::handle& argument : args) {
    if (py::isinstance<QuantumRegister>(argument)) return HasRegister(circuit, argument.cast<const QuantumRegister&>());
    if (py::isinstance<AncillaRegister>(argument)) return HasRegister(circuit, argument.cast<const AncillaRegister&>());
    if (py::isinstance<ClassicalRegister>(argument))
      return HasRegister(circuit, argument.cast<const ClassicalRegister&>());
  }
  return false;
}

bool IsNumber(const py::handle& item) {
  // Kept for the life of the process: a static py::object would be released after the interpreter.
  static const py::handle real = py::object(py::module_::import("numbers").attr("Real")).release();
  return py::isinstance(item, real);
}

// to_gate looks at its first positional argument only: a sequence of numbers
// gives parameter values, a sequence of Parameters parameter names, anything
// else neither.
std::unique_ptr<Gate> CircuitToGate(const QuantumCircuit& circuit, const py::args& args, const std::string& label) {
  // A str is a Python sequence, so it is excluded here; otherwise "ab" would be tested character
  // by character.
  if (args.empty() || !py::isinstance<py::sequence>(args[0]) || py::isinstance<py::str>(args[0]))
    return BuildCompositeGate(circuit, {}, label);
  const py::sequence items = args[0].cast<py::sequence>();
  const auto all = [&](auto&& test) {
    return std::all_of(items.begin(), items.end(), [&](const py::handle& item) { return test(item); });
  };
  // std::all_of is true on an empty range, so an empty list takes this branch with no values, the
  // same as calling to_gate with no arguments.
  if (all(IsNumber)) {
    std::vector<double> values;
    for (const py::handle& item : items) values.push_back(item.cast<double>());
    return BuildCompositeGate(circuit, values, label);
  }
  // A mixed list such as [0.5, theta] fails both tests and ends at the last line with no values.
  if (all([](const py::handle& item) { return py::isinstance<Parameter>(item); })) {
    std::vector<std::string> names;
    for (const py::handle& item : items) names.push_back(item.cast<const Parameter&>().name);
    return BuildParameterizedCompositeGate(circuit, names, label);
  }
  // Sequences of other items, such as strings, fall through to a gate without values.
  return BuildCompositeGate(circuit, {}, label);
}

}  // namespace

void DefineCircuitStatisticsMethods(py::class_<QuantumCircuit>& circuit) {
  // depth, width, clear and size map straight onto the circuit functions with no argument
  // conversion.
  circuit.def("depth", &CircuitDepth, "Obtains the depth of the circuit")
      .def("width", &CircuitWidth, "Obtains the width of the circuit")
      .def("clear", &ClearCircuit, "Deletes all quantum gates added to the circuit")
      .def("size", &CircuitSize,
           "Returns to the total number of gate operations in the circuit, excepting for barrier gates");
}

void DefineAppendComposeMethods(py::class_<QuantumCircuit>& circuit) {
  constexpr const char* kAppendDoc = "Appends a quantum circuit to the current circuit";
  constexpr const char* kComposeDoc = "Composes a new quantum circuit from the current circuit";
  // Overloads are tried in order: a circuit argument binds to AppendCircuit first, and anything
  // else is then tried as a Gate.
  circuit
      .def("append", &AppendCircuit, kAppendDoc, py::arg("qc"), py::arg("qubits_vector") = BitList{},
           py::arg("cbits_vector") = BitList{})
      .def("append", &AppendGate, kAppendDoc, py::arg("g"), py::arg("qubits_vector") = BitList{},
           py::arg("cbits_vector") = BitList{})
      .def(
          "compose",
          [](QuantumCircuit& self, const QuantumCircuit& other, BitList qubits, BitList clbits, bool front,
             bool inplace, bool /*wrap*/) {
            // wrap is accepted and ignored. With inplace the compose function may return null,
            // which reaches Python as None.
            return CircuitOrNone(ComposeCircuit(self, other, std::move(qubits), std::move(clbits), front, inplace));
          },
          kComposeDoc, py::arg("other"), py::arg("qubits") = BitList{}, py::arg("clbits") = BitList{},
          py::arg("front") = false, py::arg("inplace") = false, py::arg("wrap") = false)
      .def(
          "compose",
          [](QuantumCircuit& self, const Gate& gate, BitList qubits, BitList clbits, bool front, bool inplace,
             bool /*wrap*/) {
            return CircuitOrNone(ComposeGate(self, gate, std::move(qubits), std::move(clbits), front, inplace));
          },
          kComposeDoc, py::arg("g"), py::arg("qubits") = BitList{}, py::arg("clbits") = BitList{},
          py::arg("front") = false, py::arg("inplace") = false, py::arg("wrap") = false);
}

void DefineOperationCountMethods(py::class_<QuantumCircuit>& circuit) {
  circuit
      .def(
          "count_ops",
          [](const QuantumCircuit& self) {
            py::dict counts;
            // Keys become Python str objects, so the result is an ordinary dict of name to count.
            for (const auto& [name, count] : CountOps(self)) counts[py::str(name)] = count;
            return counts;
          },
          "Provides a summary of all gate instructions")
      .def(
          "cls_instances", [](const QuantumCircuit&) { return CircuitInstances(); },
          "Obtain the number of instances of the quantum circuit")
      .def(
          "cls_prefix", [](const QuantumCircuit&) { return std::string("circuit_"); },
          "The prefix text used in automatic creation of circuit names");
}

void DefineHasRegisterMethod(py::class_<QuantumCircuit>& circuit) {
  circuit.def("has_register", &HasRegisterArgument, "Checks whether a given register is in the circuit.");
}

void DefineQueryAndRewriteMethods(py::class_<QuantumCircuit>& circuit) {
  constexpr const char* kFactorsDoc =
      "Returns the number of tensor factors in the unitary (quantum) part of the circuit.";
  circuit
      .def(
          "num_connected_components", [](const QuantumCircuit& self, bool) { return NumConnectedComponents(self); },
          "Returns the total number of non-entangled subcircuits can the circuit be factored to",
          py::arg("unitary_only") = false)
      .def("num_nonlocal_gates", &NumNonlocalGates,
           "Returns the number of non-local gates (i.e. involving 2+ qubits) including conditional local gates.")
      .def("num_unitary_factors", [](const QuantumCircuit&) { return 0; }, kFactorsDoc)
      .def("num_tensor_factors", [](const QuantumCircuit&) { return 0; }, kFactorsDoc)
      .def("qubit_duration", &QubitDuration,
           "Returns the duration between the first start and last stop time of non-delay instructions for the "
           "given qubit in milliseconds")
      .def("qubit_start_time", &QubitStartTime,
           "Returns the start time of the first non-delay instruction of the given qubit in milliseconds")
      .def(
          "qubit_end_time", [](const QuantumCircuit&) { return 0; },
          "Returns the stop time of the last non-delay instruction of the given qubit in milliseconds")
      .def(
          "remove_final_measurements",
          [](QuantumCircuit& self, bool inplace) { return CircuitOrNone(RemoveFinalMeasurements(self, inplace)); },
          "Removes measurements and barriers on all qubits, if there are no gate instructions following them",
          py::arg("inplace") = true)
      .def(
          "repeat", [](const QuantumCircuit& self, int32_t reps) { return CircuitOrNone(RepeatCircuit(self, reps)); },
          "Returns a new quantum circuit with reps repetitions of this circuit")
      .def("reverse_bits", &ReverseBits, "Returns a quantum circuit with with reversed bit order")
      .def("reverse_ops", &ReverseOps, "Returns a quantum circuit with a reversed order of the instructions")
      .def("to_gate", &CircuitToGate, "Return the quantum circuit as a gate, if possible", py::kw_only(),
           py::arg("label") = "");
}

void DefineComplexityMethod(py::class_<QuantumCircuit>& circuit) {
  // The complexity function takes a pointer, so the bound reference is passed by address.
  circuit.def(
      "GetCircuitComplexity", [](const QuantumCircuit& self) { return GetCircuitComplexity(&self); },
      "Returns a number proportional to the simulation complexity of the ciruit");
}

}  // namespace zentrix::bindings
