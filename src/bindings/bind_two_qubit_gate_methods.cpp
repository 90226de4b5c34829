/*
 * Binds each two-qubit gate method of QuantumCircuit to Python, all through DefGateMethod, so
 * every one returns a gate that keeps its circuit alive, refuses non-finite numbers and arms the
 * memory reserve before running. A fixed gate gets one overload taking its two qubit indices and
 * an optional label. An angle gate gets two overloads with its angles before the qubits: one
 * taking numbers, then one taking Parameter objects. pybind11 tries overloads in the order they
 * are defined, so a call with numbers matches the first and a call with Parameters falls through
 * to the second.
 */
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "bindings/circuit_methods.hpp"
#include "bindings/gate_return.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

using CircuitClass = py::class_<QuantumCircuit>;

// Controlled gates name their qubits control_qubit and target_qubit, the others qubit1 and qubit2.
struct QubitNames {
  // Keyword name of the first qubit argument; the second field names the second qubit.
  const char* first;
  const char* second;
};
constexpr QubitNames kControlTarget = {"control_qubit", "target_qubit"};
constexpr QubitNames kPair = {"qubit1", "qubit2"};

// The gate macro yields a generic lambda whose signature pybind11 cannot deduce, so it is wrapped
// in one with concrete argument types that pybind11 can read.
template <class Method>
void DefFixedGate(CircuitClass& circuit, const char* name, const char* doc, QubitNames qubits, Method method) {
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, uint64_t first, uint64_t second, const std::string& label) {
        // The argument types fixed here (two uint64_t and a string) pick which overload of the
        // circuit's gate method runs.
        return method(c, first, second, label);
      },
      doc, py::arg(qubits.first), py::arg(qubits.second), py::arg("label") = "");
}

// N is the gate's angle count, and angle_names gives their keyword names in call order.
template <size_t N>
struct AngleMethodRecord {
  const char* name;
  const char* doc;
  std::array<const char*, N> angle_names;
  QubitNames qubits;
};

template <class T, size_t>
using Repeat = T;

template <class Angle, size_t N, class Method, size_t... I>
void DefAngleOverload(CircuitClass& circuit, const AngleMethodRecord<N>& record, Method method,
                      std::index_sequence<I...>) {
  DefGateMethod(
      circuit, record.name,
      [method](QuantumCircuit& c, Repeat<Angle, I>... angles, uint64_t first, uint64_t second,
               const std::string& label) { return method(c, angles..., first, second, label); },
      record.doc, py::arg(record.angle_names[I])..., py::arg(record.qubits.first), py::arg(record.qubits.second),
      py::arg("label") = "");
}

// The number overload, then the Parameter overload; mixed angle kinds match neither.
template <size_t N, class Method>
void DefAngleMethod(CircuitClass& circuit, const AngleMethodRecord<N>& record, Method method) {
  // Registered first, so a call whose angles are numbers converts here before the Parameter
  // overload is tried.
  DefAngleOverload<double>(circuit, record, method, std::make_index_sequence<N>{});
  DefAngleOverload<const Parameter&>(circuit, record, method, std::make_index_sequence<N>{});
}

}  // namespace

// Each gate name is defined once here, except that an angle gate defines the same name twice, one
// overload per angle kind.
void DefineTwoQubitGateMethods(CircuitClass& circuit) {
  DefFixedGate(circuit, "cx", "Implements the controlled-x gate", kControlTarget, ZENTRIX_GATE_METHOD(cx));
  DefFixedGate(circuit, "cy", "Implements the controlled-y gate", kControlTarget, ZENTRIX_GATE_METHOD(cy));
  DefFixedGate(circuit, "cz", "Implements the controlled-z gate", kControlTarget, ZENTRIX_GATE_METHOD(cz));
  DefFixedGate(circuit, "ch", "Implements the controlled-h gate", kControlTarget, ZENTRIX_GATE_METHOD(ch));
  DefFixedGate(circuit, "cnot", "Implements the controlled-not gate", kControlTarget, ZENTRIX_GATE_METHOD(cnot));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"cp", "Implements the controlled-phase gate", {"theta"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(cp));
  DefFixedGate(circuit, "cs", "Implements the controlled-s gate", kControlTarget, ZENTRIX_GATE_METHOD(cs));
  DefFixedGate(circuit, "csdg", "Implements the controlled-sdg gate", kControlTarget, ZENTRIX_GATE_METHOD(csdg));
  DefFixedGate(circuit, "csx", "Implements the controlled-sx gate", kControlTarget, ZENTRIX_GATE_METHOD(csx));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"crx", "Implements the controlled-rx gate", {"theta"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(crx));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"cry", "Implements the controlled-ry gate", {"theta"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(cry));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"crz", "Implements the controlled-rz gate", {"theta"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(crz));
  // The four angles come before the qubits, so the call reads cu(theta, phi, lambda, gamma,
  // control_qubit, target_qubit, label="").
  DefAngleMethod(circuit,
                 AngleMethodRecord<4>{
                     "cu", "Implements the controlled-u gate", {"theta", "phi", "lambda", "gamma"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(cu));
  // These gates take qubit1 and qubit2 instead of control and target names.
  DefFixedGate(circuit, "dcx", "Implements the dcx gate", kPair, ZENTRIX_GATE_METHOD(dcx));
  DefFixedGate(circuit, "ecr", "Implements the ecr gate", kPair, ZENTRIX_GATE_METHOD(ecr));
  DefFixedGate(circuit, "iswap", "Implements the iswap gate", kPair, ZENTRIX_GATE_METHOD(iswap));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"rxx", "Implements the rxx gate", {"theta"}, kPair},
                 ZENTRIX_GATE_METHOD(rxx));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"ryy", "Implements the ryy gate", {"theta"}, kPair},
                 ZENTRIX_GATE_METHOD(ryy));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"rzx", "Implements the rzx gate", {"theta"}, kPair},
                 ZENTRIX_GATE_METHOD(rzx));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"rzz", "Implements the rzz gate", {"theta"}, kPair},
                 ZENTRIX_GATE_METHOD(rzz));
  DefFixedGate(circuit, "swap", "Implements the swap gate", kPair, ZENTRIX_GATE_METHOD(swap));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"cu1", "Implements the controlled-u1 gate", {"theta"}, kControlTarget},
                 ZENTRIX_GATE_METHOD(cu1));
  // cr1 is bound to its own circuit method, not registered as another name for cu1.
  DefAngleMethod(circuit,
                 AngleMethodRecord<1>{"cr1",
                                      "Implements the controlled-r1 gate (which is the same as the controlled-u1 gate)",
                                      {"theta"},
                                      kControlTarget},
                 ZENTRIX_GATE_METHOD(cr1));
  DefAngleMethod(
      circuit,
      AngleMethodRecord<3>{"cu3", "Implements the controlled-u3 gate", {"theta", "phi", "lambda"}, kControlTarget},
      ZENTRIX_GATE_METHOD(cu3));
}

}  // namespace zentrix::bindings
