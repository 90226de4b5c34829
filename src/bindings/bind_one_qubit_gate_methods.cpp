/*
 * Adds QuantumCircuit's single-qubit gate methods, registering each Python name as several
 * overloads that differ in how the qubits are given. Fixed gates get four forms: an index, a
 * QuantumRegister, an AncillaRegister or an index list. Angle gates and delay get eight forms:
 * those four qubit forms crossed with numeric or Parameter angles, registered in an order set by
 * an OverloadShapeOrder. In every form ToSelection turns the qubits into one selection before the
 * gate method is called. unitary takes four complex entries and a qubit index.
 */
#include <pybind11/complex.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "bindings/circuit_methods.hpp"
#include "bindings/gate_return.hpp"
#include "bindings/qubit_arguments.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

using CircuitClass = py::class_<QuantumCircuit>;

// ---- Fixed gates: qubit, qr, ar, qubit_vector ----

template <class Method>
void DefFixedGate(CircuitClass& circuit, const char* name, const char* doc, Method method) {
  // pybind11 tries these four in this order. Each uses its own keyword for the qubits (qubit, qr,
  // ar, qubit_vector), so a keyword call picks its form by name.
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, uint64_t qubit, const std::string& label) {
        // ToSelection gives method a single qubit type for all four overloads.
        return method(c, ToSelection(qubit), label);
      },
      doc, py::arg("qubit"), py::arg("label") = "");
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, const QuantumRegister& qr, const std::string& label) {
        return method(c, ToSelection(qr), label);
      },
      doc, py::arg("qr"), py::arg("label") = "");
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, const AncillaRegister& ar, const std::string& label) {
        return method(c, ToSelection(ar), label);
      },
      doc, py::arg("ar"), py::arg("label") = "");
  DefGateMethod(
      circuit, name,
      [method](QuantumCircuit& c, const QubitIndexList& qubits, const std::string& label) {
        return method(c, ToSelection(qubits), label);
      },
      doc, py::arg("qubit_vector"), py::arg("label") = "");
}

// ---- Angle gates: eight overloads, angles as numbers or Parameters crossed with the qubit forms ----

enum class AngleKind { Number, Symbol };
enum class QubitForm { Index, Register, AncillaRegister, List };

// One overload of an angle gate: the angle kind paired with the qubit form.
struct OverloadShape {
  AngleKind angles;
  QubitForm qubits;
};

using OverloadShapeOrder = std::array<OverloadShape, 8>;

// Every angle method and delay.
constexpr OverloadShapeOrder kOrderA = {{{AngleKind::Number, QubitForm::Index},
                                    {AngleKind::Number, QubitForm::Register},
                                    {AngleKind::Number, QubitForm::AncillaRegister},
                                    {AngleKind::Symbol, QubitForm::Index},
                                    {AngleKind::Symbol, QubitForm::Register},
                                    {AngleKind::Symbol, QubitForm::AncillaRegister},
                                    {AngleKind::Number, QubitForm::List},
                                    {AngleKind::Symbol, QubitForm::List}}};
// r only: the Parameter forms first.
constexpr OverloadShapeOrder kOrderB = {{{AngleKind::Symbol, QubitForm::Index},
                                    {AngleKind::Symbol, QubitForm::Register},
                                    {AngleKind::Symbol, QubitForm::AncillaRegister},
                                    {AngleKind::Number, QubitForm::Index},
                                    {AngleKind::Number, QubitForm::Register},
                                    {AngleKind::Number, QubitForm::AncillaRegister},
                                    {AngleKind::Symbol, QubitForm::List},
                                    {AngleKind::Number, QubitForm::List}}};

// One Python name taking N angles.
template <size_t N>
struct AngleMethodRecord {
  // The Python method name; every overload of the record is registered under it.
  const char* name;
  const char* doc;
  // Keyword names of the angles, in order; N is also the number of angle arguments.
  std::array<const char*, N> angle_names;
  // Held by reference; the orders used here are namespace-scope constants, so they outlive every
  // record.
  const OverloadShapeOrder& order;
};

// What a numeric angle is, and whether a unit text follows the qubits (delay).
struct NumericAngle {
  using Number = double;
  static constexpr bool kTakesUnit = false;
};
// delay takes an int32_t duration, so delay(100, 0) reaches the int overload first and unit then
// defaults to dt.
struct DelayDuration {
  using Number = int32_t;
  static constexpr bool kTakesUnit = true;
};

template <class T, size_t>
using Repeat = T;

// Repeat expands the index pack into N parameters of type Angle. For u with double that is three
// doubles, then the qubits, then label.
template <class Kind, class Angle, class Qubits, size_t N, class Method, size_t... I>
void DefAngleOverload(CircuitClass& circuit, const AngleMethodRecord<N>& record, const char* qubit_name, Method method,
                      std::index_sequence<I...>) {
  // Only DelayDuration sets kTakesUnit, so only delay gains a unit argument, defaulting to dt,
  // between the qubits and label.
  if constexpr (Kind::kTakesUnit) {
    DefGateMethod(
        circuit, record.name,
        [method](QuantumCircuit& c, Repeat<Angle, I>... angles, Qubits qubits, const std::string& unit,
                 const std::string& label) { return method(c, angles..., ToSelection(qubits), unit, label); },
        record.doc, py::arg(record.angle_names[I])..., py::arg(qubit_name), py::arg("unit") = "dt",
        py::arg("label") = "");
  } else {
    DefGateMethod(
        circuit, record.name,
        [method](QuantumCircuit& c, Repeat<Angle, I>... angles, Qubits qubits, const std::string& label) {
          return method(c, angles..., ToSelection(qubits), label);
        },
        record.doc, py::arg(record.angle_names[I])..., py::arg(qubit_name), py::arg("label") = "");
  }
}

// Maps the runtime form to the C++ qubit type and its keyword; N comes from the record, so the
// angle count follows angle_names.
template <class Kind, class Angle, size_t N, class Method>
void DefAngleOverload(CircuitClass& circuit, const AngleMethodRecord<N>& record, QubitForm form, Method method) {
  constexpr auto angles = std::make_index_sequence<N>{};
  // The four cases match the four QubitForm values, and each returns after its registration.
  switch (form) {
    case QubitForm::Index:
      return DefAngleOverload<Kind, Angle, uint64_t>(circuit, record, "qubit", method, angles);
    case QubitForm::Register:
      return DefAngleOverload<Kind, Angle, const QuantumRegister&>(circuit, record, "qr", method, angles);
    case QubitForm::AncillaRegister:
      return DefAngleOverload<Kind, Angle, const AncillaRegister&>(circuit, record, "ar", method, angles);
    case QubitForm::List:
      return DefAngleOverload<Kind, Angle, const QubitIndexList&>(circuit, record, "qubit_vector", method, angles);
  }
}

// The eight overloads of one angle method, in the record's order.
template <class Kind = NumericAngle, size_t N, class Method>
void DefAngleMethod(CircuitClass& circuit, const AngleMethodRecord<N>& record, Method method) {
  // Walks the eight shapes in order, so the record's OverloadShapeOrder is the order pybind11
  // tries them. With kOrderA, rx(0.5, 0) reaches the double-and-index overload first.
  for (const OverloadShape& shape : record.order) {
    // Number angles take Kind::Number, which is double except for delay's int32_t; Symbol angles
    // take a Parameter.
    if (shape.angles == AngleKind::Number) {
      DefAngleOverload<Kind, typename Kind::Number>(circuit, record, shape.qubits, method);
    } else {
      DefAngleOverload<Kind, const Parameter&>(circuit, record, shape.qubits, method);
    }
  }
}

// Each fixed gate gets one set of four overloads, with no angle arguments.
void DefineFixedGateMethods(CircuitClass& circuit) {
  DefFixedGate(circuit, "h", "Implements the Hadamard gate", ZENTRIX_GATE_METHOD(h));
  DefFixedGate(circuit, "x", "Implements the x gate", ZENTRIX_GATE_METHOD(x));
  DefFixedGate(circuit, "i", "Implements the identity gate", ZENTRIX_GATE_METHOD(i));
  DefFixedGate(circuit, "id", "Implements the identity gate", ZENTRIX_GATE_METHOD(id));
  DefFixedGate(circuit, "t", "Implements the t gate", ZENTRIX_GATE_METHOD(t));
  DefFixedGate(circuit, "s", "Implements the s gate", ZENTRIX_GATE_METHOD(s));
  DefFixedGate(circuit, "tdg", "Implements the tdg gate", ZENTRIX_GATE_METHOD(tdg));
  DefFixedGate(circuit, "sdg", "Implements the sdg gate", ZENTRIX_GATE_METHOD(sdg));
  DefFixedGate(circuit, "sx", "Implements the sx gate", ZENTRIX_GATE_METHOD(sx));
  DefFixedGate(circuit, "sxdg", "Implements the sxdg gate", ZENTRIX_GATE_METHOD(sxdg));
  DefFixedGate(circuit, "y", "Implements the y gate", ZENTRIX_GATE_METHOD(y));
  DefFixedGate(circuit, "z", "Implements the z gate", ZENTRIX_GATE_METHOD(z));
}

void DefineAngleGateMethods(CircuitClass& circuit) {
  DefAngleMethod(circuit, AngleMethodRecord<1>{"p", "Implements the phase gate", {"theta"}, kOrderA},
                 ZENTRIX_GATE_METHOD(p));
  // kOrderB registers the Parameter forms before the numeric ones, so a call that both could
  // accept reaches the Parameter overload of r.
  DefAngleMethod(circuit, AngleMethodRecord<2>{"r", "Implements the rotation gate r", {"theta", "phi"}, kOrderB},
                 ZENTRIX_GATE_METHOD(r));
  DefAngleMethod(circuit, AngleMethodRecord<3>{"rv", "Implements the rv gate", {"vx", "vy", "vz"}, kOrderA},
                 ZENTRIX_GATE_METHOD(rv));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"rx", "Implements the rx gate", {"theta"}, kOrderA},
                 ZENTRIX_GATE_METHOD(rx));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"ry", "Implements the ry gate", {"theta"}, kOrderA},
                 ZENTRIX_GATE_METHOD(ry));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"rz", "Implements the rz gate", {"phi"}, kOrderA},
                 ZENTRIX_GATE_METHOD(rz));
  // u and u3 take the same three angle names, theta, phi and lambda, and each is registered with
  // eight overloads.
  DefAngleMethod(circuit, AngleMethodRecord<3>{"u", "Implements the u gate", {"theta", "phi", "lambda"}, kOrderA},
                 ZENTRIX_GATE_METHOD(u));
  DefAngleMethod(
      circuit,
      AngleMethodRecord<1>{"u0", "Implements the U0 gate, which is the same as the identity gate", {"gamma"}, kOrderA},
      ZENTRIX_GATE_METHOD(u0));
  DefAngleMethod(circuit, AngleMethodRecord<1>{"u1", "Implements the u1 gate", {"lambda"}, kOrderA},
                 ZENTRIX_GATE_METHOD(u1));
  DefAngleMethod(
      circuit,
      AngleMethodRecord<1>{"r1", "Implements the r1 gate (which is the same as the u1 gate)", {"lambda"}, kOrderA},
      ZENTRIX_GATE_METHOD(r1));
  DefAngleMethod(circuit, AngleMethodRecord<2>{"u2", "Implements the u2 gate", {"phi", "lambda"}, kOrderA},
                 ZENTRIX_GATE_METHOD(u2));
  DefAngleMethod(circuit, AngleMethodRecord<3>{"u3", "Implements the u3 gate", {"theta", "phi", "lambda"}, kOrderA},
                 ZENTRIX_GATE_METHOD(u3));
  // DelayDuration gives delay an int32_t duration and a unit argument defaulting to dt, so
  // delay(100, 0, 'ns') sets the unit.
  DefAngleMethod<DelayDuration>(
      circuit,
      AngleMethodRecord<1>{"delay", "Adds a delay to the execution for the given qubit", {"duration"}, kOrderA},
      ZENTRIX_GATE_METHOD(delay));
}

}  // namespace

// Fixed gates, then angle gates, then unitary; the names in these three groups do not overlap.
void DefineOneQubitGateMethods(CircuitClass& circuit) {
  DefineFixedGateMethods(circuit);
  DefineAngleGateMethods(circuit);
  using Complex = std::complex<double>;
  // pybind11/complex.h converts each Python complex to std::complex<double>. The four entries go
  // to unitary in the order given, followed by the single qubit index.
  DefGateMethod(
      circuit, "unitary",
      [](QuantumCircuit& c, Complex element00, Complex element0, Complex element10, Complex element11, uint64_t qubit,
         const std::string& label) { return c.unitary(element00, element0, element10, element11, qubit, label); },
      "Implements a unitary matrix operator", py::arg("element00"), py::arg("element0"), py::arg("element10"),
      py::arg("element11"), py::arg("qubit"), py::arg("label") = "");
}

}  // namespace zentrix::bindings
