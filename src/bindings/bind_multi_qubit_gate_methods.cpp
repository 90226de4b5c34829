// QuantumCircuit's gates on three or more qubits: the doubly controlled group
// (registered after cu3) and the multi-controlled group (registered after draw).
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "bindings/gate_return.hpp"
#include "bindings/qubit_arguments.hpp"
#include "bindings/registration.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

using CircuitClass = py::class_<QuantumCircuit>;

// Maps each index of a pack to the same type T, so Repeat<uint64_t, I>... spells N parameters of
// type uint64_t.
template <class T, size_t>
using Repeat = T;

// Fixed qubits, then the label.
template <size_t N, class Method, size_t... I>
void DefFixedQubitGate(CircuitClass& circuit, const char* name, const char* doc,
                       const std::array<const char*, N>& qubit_names, Method method, std::index_sequence<I...>) {
  auto call = [method](QuantumCircuit& c, Repeat<uint64_t, I>... qubits, const std::string& label) {
    // The qubits expand in parameter order, so the first keyword name lines up with the first
    // index passed to method.
    return method(c, qubits..., label);
  };
  // A null doc selects the call without a docstring, which rccx uses.
  if (doc == nullptr) {
    DefGateMethod(circuit, name, call, py::arg(qubit_names[I])..., py::arg("label") = "");
  } else {
    DefGateMethod(circuit, name, call, doc, py::arg(qubit_names[I])..., py::arg("label") = "");
  }
}

// Builds the index sequence 0..N-1 from the length of qubit_names, so the number of qubit
// arguments always equals the number of names given.
template <size_t N, class Method>
void DefFixedQubitGate(CircuitClass& circuit, const char* name, const char* doc,
                       const std::array<const char*, N>& qubit_names, Method method) {
  DefFixedQubitGate(circuit, name, doc, qubit_names, method, std::make_index_sequence<N>{});
}

// Keyword names for the qubit arguments, in call order; each array's length fixes how many qubits
// the gate method takes.
constexpr std::array<const char*, 3> kC2T = {"control_qubit1", "control_qubit2", "target_qubit"};
// One control, then two targets, as the swap gates use.
constexpr std::array<const char*, 3> kCT2 = {"control_qubit", "target_qubit1", "target_qubit2"};
constexpr std::array<const char*, 4> kC3T = {"control_qubit1", "control_qubit2", "control_qubit3", "target_qubit"};
// Five names for c4x: four controls and a target.
constexpr std::array<const char*, 5> kC4T = {"control_qubit1", "control_qubit2", "control_qubit3", "control_qubit4",
                                             "target_qubit"};

// Angles, the control list, the target[, use_basis_gates], the label; one
// overload per angle kind (never mixed).
template <class Angle, bool kWithBasisFlag, size_t N, class Method, size_t... I>
void DefControlledAngleOverload(CircuitClass& circuit, const char* name, const char* doc,
                                const std::array<const char*, N>& angle_names, Method method,
                                std::index_sequence<I...>) {
  // The flag is fixed at compile time, so only one of the two lambdas is instantiated for a given
  // gate.
  if constexpr (kWithBasisFlag) {
    DefGateMethod(
        circuit, name,
        [method](QuantumCircuit& c, Repeat<Angle, I>... angles, const QubitIndexList& controls, uint64_t target,
                 bool use_basis_gates, const std::string& label) {
          // For mcu3 this receives theta, phi and lambda, the control indices, the target, the
          // flag and the label, in that order.
          return method(c, angles..., controls.indices, target, use_basis_gates, label);
        },
        doc, py::arg(angle_names[I])..., py::arg("control_qubits"), py::arg("target_qubit"),
        py::arg("use_basis_gates") = false, py::arg("label") = "");
  } else {
    DefGateMethod(
        circuit, name,
        [method](QuantumCircuit& c, Repeat<Angle, I>... angles, const QubitIndexList& controls, uint64_t target,
                 const std::string& label) { return method(c, angles..., controls.indices, target, label); },
        doc, py::arg(angle_names[I])..., py::arg("control_qubits"), py::arg("target_qubit"), py::arg("label") = "");
  }
}

// Picks which angle overload of a gate is registered first. pybind11 tries overloads in
// registration order, so a Python argument that both overloads accept goes to the earlier one.
enum class OverloadOrder { ParameterFirst, NumberFirst };

// use_basis_gates (default False) sits between target_qubit and label when kWithBasisFlag.
template <bool kWithBasisFlag, size_t N, class Method>
void DefControlledAngleGate(CircuitClass& circuit, const char* name, const char* doc,
                            const std::array<const char*, N>& angle_names, OverloadOrder order, Method method) {
  // Both overloads share the same angle count N, taken from angle_names.
  const auto indices = std::make_index_sequence<N>{};
  // mcp and mcr1 register the Parameter overload first; the rest of the group put the number
  // overload first.
  if (order == OverloadOrder::ParameterFirst) {
    DefControlledAngleOverload<const Parameter&, kWithBasisFlag>(circuit, name, doc, angle_names, method, indices);
    DefControlledAngleOverload<double, kWithBasisFlag>(circuit, name, doc, angle_names, method, indices);
  } else {
    DefControlledAngleOverload<double, kWithBasisFlag>(circuit, name, doc, angle_names, method, indices);
    DefControlledAngleOverload<const Parameter&, kWithBasisFlag>(circuit, name, doc, angle_names, method, indices);
  }
}

// control_qubits, target_qubit, ancilla_qubits (unused), mode (unused), label.
template <class Method>
void DefMultiControlledGate(CircuitClass& circuit, const char* name, const char* doc, Method method) {
  // ancilla_qubits defaults to an empty list and mode to noancilla, so mcx([0, 1], 2) is a
  // complete call. Both are forwarded to method together with the controls and the target.
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, const QubitIndexList& controls, uint64_t target, const QubitIndexList& ancillas,
               const std::string& mode,
               const std::string& label) { return method(c, controls.indices, target, ancillas.indices, mode, label); },
      doc, py::arg("control_qubits"), py::arg("target_qubit"), py::arg("ancilla_qubits") = QubitIndexList{},
      py::arg("mode") = "noancilla", py::arg("label") = "");
}

// One overload of a gate over a qubit list with a single theta; ms and gms each call it twice,
// first with the number type and then with Parameter.
template <class Angle, class Method>
void DefQubitListAngleOverload(CircuitClass& circuit, const char* name, const char* doc, Method method) {
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, Angle theta, const QubitIndexList& qubits, const std::string& label) {
        return method(c, theta, qubits.indices, label);
      },
      doc, py::arg("theta"), py::arg("qubit_list"), py::arg("label") = "");
}

constexpr const char* kGmsDoc = "Implements the MS or the Global Molmer-Sorensen gate";
// One angle keyword for the single-angle gates, and three for mcu3.
constexpr std::array<const char*, 1> kLambda = {"lambda"};
constexpr std::array<const char*, 3> kU3Angles = {"theta", "phi", "lambda"};

}  // namespace

// All five take three qubit indices: two controls then a target for ccx, ccz and rccx, and one
// control then two targets for cswap and fredkin.
void RegisterToffoliGateMethods(CircuitClass& circuit) {
  DefFixedQubitGate(circuit, "ccx", "Implements the controlled-controlled-x gate", kC2T, ZENTRIX_GATE_FUNCTION(ccx));
  DefFixedQubitGate(circuit, "ccz", "Implements the controlled-controlled-z gate", kC2T, ZENTRIX_GATE_FUNCTION(ccz));
  DefFixedQubitGate(circuit, "cswap", "Implements the controlled-swap gate", kCT2, ZENTRIX_GATE_FUNCTION(cswap));
  DefFixedQubitGate(circuit, "fredkin", "Implements the controlled-swap gate", kCT2, ZENTRIX_GATE_FUNCTION(fredkin));
  DefFixedQubitGate(circuit, "rccx", nullptr, kC2T, ZENTRIX_GATE_FUNCTION(rccx));
}

// mcp alone has no use_basis_gates argument, so mcp(0.5, [0, 1], 2, 'x') binds 'x' to label. The
// other angle gates take the flag between target_qubit and label.
void RegisterMultiControlledGateMethods(CircuitClass& circuit) {
  using enum OverloadOrder;
  DefControlledAngleGate<false>(circuit, "mcp", "Implements the multicontrol phase gate", kLambda, ParameterFirst,
                                ZENTRIX_GATE_FUNCTION(mcp));
  DefControlledAngleGate<true>(circuit, "mcr1", "Implements the multicontrol R1 rotation", kLambda, ParameterFirst,
                               ZENTRIX_GATE_FUNCTION(mcr1));
  DefControlledAngleGate<true>(circuit, "mcrx", "Implements the multicontrol X rotation", kLambda, NumberFirst,
                               ZENTRIX_GATE_FUNCTION(mcrx));
  DefControlledAngleGate<true>(circuit, "mcry", "Implements the multicontrol Y rotation", kLambda, NumberFirst,
                               ZENTRIX_GATE_FUNCTION(mcry));
  DefControlledAngleGate<true>(circuit, "mcrz", "Implements the multicontrol Z rotation", kLambda, NumberFirst,
                               ZENTRIX_GATE_FUNCTION(mcrz));
  DefControlledAngleGate<true>(circuit, "mcu3", "Implements the multicontrol U3 rotation", kU3Angles, NumberFirst,
                               ZENTRIX_GATE_FUNCTION(mcu3));
  // Each of these names gets a single overload, so its keywords are fixed: control_qubits,
  // target_qubit, ancilla_qubits, mode and label.
  DefMultiControlledGate(circuit, "mct", "Implements the multicontrol X gate", ZENTRIX_GATE_FUNCTION(mct));
  DefMultiControlledGate(circuit, "mcx", "Implements the multicontrol X gate", ZENTRIX_GATE_FUNCTION(mcx));
  DefMultiControlledGate(circuit, "mcy", "Implements the multicontrol Y gate", ZENTRIX_GATE_FUNCTION(mcy));
  DefMultiControlledGate(circuit, "mcz", "Implements the multicontrol Z gate", ZENTRIX_GATE_FUNCTION(mcz));
  DefMultiControlledGate(circuit, "mch", "Implements the multicontrol H gate", ZENTRIX_GATE_FUNCTION(mch));
  DefMultiControlledGate(circuit, "mcsgate", "Implements the multicontrol S gate", ZENTRIX_GATE_FUNCTION(mcsgate));
  DefMultiControlledGate(circuit, "mctgate", "Implements the multicontrol T gate", ZENTRIX_GATE_FUNCTION(mctgate));
  // Number before Parameter for both names, so the same order rule holds as for the NumberFirst
  // gates above.
  DefQubitListAngleOverload<double>(circuit, "ms", kGmsDoc, ZENTRIX_GATE_FUNCTION(ms));
  DefQubitListAngleOverload<const Parameter&>(circuit, "ms", kGmsDoc, ZENTRIX_GATE_FUNCTION(ms));
  DefQubitListAngleOverload<double>(circuit, "gms", kGmsDoc, ZENTRIX_GATE_FUNCTION(gms));
  DefQubitListAngleOverload<const Parameter&>(circuit, "gms", kGmsDoc, ZENTRIX_GATE_FUNCTION(gms));
  // These four-qubit forms take three controls and a target (kC3T); c4x takes four controls and a
  // target.
  DefFixedQubitGate(circuit, "rcccx", "Implements the triple controlled X rotation gate", kC3T,
                    ZENTRIX_GATE_FUNCTION(rcccx));
  DefFixedQubitGate(circuit, "rc3x", "Implements the triple controlled X rotation gate", kC3T,
                    ZENTRIX_GATE_FUNCTION(rc3x));
  DefFixedQubitGate(circuit, "toffoli", "Implements the controlled-controlled-x gate", kC2T,
                    ZENTRIX_GATE_FUNCTION(toffoli));
  DefFixedQubitGate(circuit, "c3sqrtx", "Implements the triple controlled square root of X gate", kC3T,
                    ZENTRIX_GATE_FUNCTION(c3sqrtx));
  DefFixedQubitGate(circuit, "c3x", "Implements the three controlled X gate", kC3T, ZENTRIX_GATE_FUNCTION(c3x));
  DefFixedQubitGate(circuit, "c4x", "Implments the four controlled X gate", kC4T, ZENTRIX_GATE_FUNCTION(c4x));
}

}  // namespace zentrix::bindings
