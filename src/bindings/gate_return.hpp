#pragma once
#include <pybind11/pybind11.h>

#include <utility>

#include "bindings/finite_arguments.hpp"
#include "bindings/memory_reserve_call.hpp"
#include "circuit/quantum_circuit.hpp"

// Forwards a call to the overload set of one QuantumCircuit gate method.
#define ZENTRIX_GATE_METHOD(method)                                         \
  [](QuantumCircuit& circuit, auto&&... arguments) {                        \
    return circuit.method(std::forward<decltype(arguments)>(arguments)...); \
  }
// The same for a gate function of a higher layer taking the circuit first.
#define ZENTRIX_GATE_FUNCTION(function)                                        \
  [](QuantumCircuit& circuit, auto&&... arguments) {                           \
    return function(circuit, std::forward<decltype(arguments)>(arguments)...); \
  }

namespace zentrix::bindings {

// The call policy of every gate-returning method: keep_alive<0, 1>, applied only
// by the overload that actually ran. pybind11's own keep_alive<0, N> also runs
// its post-call hook for an overload whose arguments did not convert, reading
// the "try the next overload" marker as the returned object, which crashes any
// overload chain that does not match on its first entry.
struct KeepCircuitAliveWithGate {};

// Every QuantumCircuit method that hands back a Gate is bound through this: the
// returned gate keeps its circuit's Python object alive, so a gate never outlives
// the circuit it names. A None result keeps nothing alive. Angles and matrix
// entries that are not finite are refused before any overload runs, and the
// memory reserve is armed before the work.
//
//   DefGateMethod(circuit_class, "h", &QuantumCircuit::h, py::arg("qubit"), py::arg("label") = "");
template <class Function, class... Extra>
void DefGateMethod(pybind11::class_<QuantumCircuit>& circuit_class, const char* name, Function&& function,
                   const Extra&... extra) {
  circuit_class.def(name, std::forward<Function>(function), KeepCircuitAliveWithGate{}, RefuseNonFiniteNumbers{},
                    ArmMemoryReserveFirst{}, extra...);
}

}  // namespace zentrix::bindings

namespace pybind11::detail {

template <>
struct process_attribute<zentrix::bindings::KeepCircuitAliveWithGate>
    : process_attribute_default<zentrix::bindings::KeepCircuitAliveWithGate> {
  static void postcall(function_call& call, handle result) {
    if (!result || result.ptr() == PYBIND11_TRY_NEXT_OVERLOAD) return;
    keep_alive_impl(0, 1, call, result);
  }
};

}  // namespace pybind11::detail
