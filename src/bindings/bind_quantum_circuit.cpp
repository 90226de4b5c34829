/*
 * Defines the Python QuantumCircuit class: its constructors, read-only fields and computed
 * properties, then each method group in a fixed order, ending with AddClBits, the complexity
 * method and parameter assignment. pybind11 tries overloads in the order they are registered, so
 * both the constructors and the method groups depend on their order.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "bindings/circuit_methods.hpp"
#include "bindings/finite_arguments.hpp"
#include "backend/system_state_file.hpp"
#include "bindings/registration.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/parameter_binding.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/text_formatting.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// Each positional argument must be a QuantumRegister, AncillaRegister or ClassicalRegister;
// anything else throws std::invalid_argument, which pybind11 raises as ValueError. The pointers
// refer to the register objects Python passed in, and a call with no arguments gives an empty
// list.
std::vector<RegisterArgument> RegisterArguments(const py::args& args) {
  std::vector<RegisterArgument> registers;
  for (const py::handle& argument : args) {
    if (py::isinstance<QuantumRegister>(argument)) {
      registers.emplace_back(argument.cast<QuantumRegister*>());
    } else if (py::isinstance<AncillaRegister>(argument)) {
      registers.emplace_back(argument.cast<AncillaRegister*>());
    } else if (py::isinstance<ClassicalRegister>(argument)) {
      registers.emplace_back(argument.cast<ClassicalRegister*>());
    } else {
      throw std::invalid_argument("Invalid argument passed to constructor.");
    }
  }
  return registers;
}

// start, start+1, ... of every register of a list, in list order.
template <class RegisterPtr>
std::vector<int64_t> BitIndices(const std::vector<RegisterPtr>& registers) {
  std::vector<int64_t> indices;
  // For registers starting at 0 with size 2 and at 5 with size 1, the result is [0, 1, 5]; each
  // sum is formed in int64_t.
  for (const RegisterPtr& reg : registers) {
    for (int32_t i = 0; i < reg->size; ++i) indices.push_back(int64_t{reg->start} + i);
  }
  return indices;
}

void DefineCircuitConstructors(py::class_<QuantumCircuit>& circuit) {
  // A call with two integers, such as QuantumCircuit(3, 2), takes this form. QuantumCircuit(3) or
  // QuantumCircuit(3, "a") fails here on num_cbits and falls to the next form. metadata is
  // accepted and ignored in every form.
  circuit
      .def(py::init([](uint64_t num_qubits, uint64_t num_cbits, const std::string& name, double global_phase,
                       const py::dict&) { return MakeCircuitFromCounts(num_qubits, num_cbits, name, global_phase); }),
           py::arg("num_qubits"), py::arg("num_cbits"), py::arg("name") = "", py::arg("global_phase") = 0.0,
           py::arg("metadata") = py::dict(), RefuseNonFiniteNumbers{})
      .def(py::init([](uint64_t num_qubits, const std::string& name, double global_phase, const py::dict&) {
             return MakeCircuitFromQubitCount(num_qubits, name, global_phase);
           }),
           py::arg("num_qubits"), py::arg("name") = "", py::arg("global_phase") = 0.0,
           py::arg("metadata") = py::dict(), RefuseNonFiniteNumbers{})
      .def(py::init([](const py::args& args, const std::string& name, double global_phase, const py::dict&) {
             return MakeCircuitFromRegisters(RegisterArguments(args), name, global_phase);
           }),
           py::kw_only(), py::arg("name") = "", py::arg("global_phase") = 0.0, py::arg("metadata") = py::dict(),
           RefuseNonFiniteNumbers{})
      // Reached only by keyword: the register form above takes every positional call.
      .def(py::init([](const std::string& simulation_state_file, const std::string& name, double) {
             // The circuit starts empty and ReadSystemStateFile fills it from the file;
             // global_phase is accepted and ignored.
             auto restored = std::make_unique<QuantumCircuit>();
             ReadSystemStateFile(*restored, simulation_state_file, name);
             return restored;
           }),
           py::arg("simulation_state_file"), py::arg("name") = "", py::arg("global_phase") = 0.0);
}

void DefineCircuitProperties(py::class_<QuantumCircuit>& circuit) {
  circuit.def_readonly("num_qubits", &QuantumCircuit::num_qubits)
      .def_readonly("num_ancillas", &QuantumCircuit::num_ancillas)
      .def_readonly("num_clbits", &QuantumCircuit::num_clbits)
      .def_readonly("header", &QuantumCircuit::header)
      .def_readonly("instances", &QuantumCircuit::instances)
      .def_readonly("global_phase", &QuantumCircuit::global_phase)
      .def_readonly("prefix", &QuantumCircuit::prefix)
      .def_readonly("name", &QuantumCircuit::name);

  // These are computed at each access. op_start_times is the current timestamp text, not one
  // stored with the circuit; layout is always None and calibrations always an empty dict. The bit
  // lists come from BitIndices over the matching register lists.
  circuit.def_property_readonly("op_start_times", [](const QuantumCircuit&) { return GetTimestampText(); })
      .def_property_readonly("ancillas",
                             [](const QuantumCircuit& c) { return BitIndices(c.ancilla_registers); })
      .def_property_readonly("clbits", [](const QuantumCircuit& c) { return BitIndices(c.classical_registers); })
      .def_property_readonly("qubits", [](const QuantumCircuit& c) { return BitIndices(c.quantum_registers); })
      .def_property_readonly("layout", [](const QuantumCircuit&) { return py::none(); })
      .def_property_readonly("num_parameters",
                             [](const QuantumCircuit& c) { return UnboundParameterNames(c.instruction_list).size(); })
      .def_property_readonly("calibrations", [](const QuantumCircuit&) { return py::dict(); });
}

}  // namespace

void RegisterQuantumCircuit(py::module_& m) {
  // The class object is built once here and passed by reference to each helper, which adds its
  // methods to it.
  py::class_<QuantumCircuit> circuit(m, "QuantumCircuit");
  DefineCircuitConstructors(circuit);
  DefineCircuitProperties(circuit);
  DefineTextConversionMethods(circuit);  // __str__, __repr__

  // Instruction-adding methods, in the order Python lists them; the comments
  // mark where the other groups go.
  DefineOneQubitGateMethods(circuit);
  DefineTwoQubitGateMethods(circuit);
  RegisterToffoliGateMethods(circuit);
  DefineBarrierMethod(circuit);
  DefineMeasureMethods(circuit);
  DefinePauliMethod(circuit);
  DefineCircuitStatisticsMethods(circuit);  // depth, width, clear, size
  DefineResetMethod(circuit);
  RegisterCircuitQasmWriters(circuit);
  DefineDrawMethod(circuit);
  RegisterMultiControlledGateMethods(circuit);
  DefineAppendComposeMethods(circuit);
  DefineCopyMethods(circuit);
  DefineOperationCountMethods(circuit);
  DefineQasmImportMethods(circuit);
  DefineHasRegisterMethod(circuit);
  RegisterCircuitInversion(circuit);
  DefineQueryAndRewriteMethods(circuit);
  RegisterCircuitControl(circuit);

  // A count above the int64 range is clamped rather than cast, so 2^64-1 arrives as 2^63-1 instead
  // of wrapping to -1.
  circuit.def(
      "AddClBits",
      [](QuantumCircuit& c, uint64_t num_clbits, const std::string& reg_name) {
        // Counts beyond the signed range are refused like any count above 2^31-1.
        const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        c.AddClBits(static_cast<int64_t>(num_clbits > largest ? largest : num_clbits), reg_name);
      },
      "Adds classical Register Bits", py::arg("num_clbits"), py::arg("reg_name") = "");
  DefineComplexityMethod(circuit);
  RegisterParameterAssignment(circuit);
}

}  // namespace zentrix::bindings
