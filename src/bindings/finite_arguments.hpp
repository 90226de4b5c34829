#pragma once
#include <pybind11/pybind11.h>

// A call attribute for the methods whose numbers enter a circuit (gate angles,
// matrix entries, the global phase): a float or complex argument that is not
// finite is refused with ValueError naming the method and the argument,
// whichever overload would take it.
namespace zentrix::bindings {

struct RefuseNonFiniteNumbers {};

// Checks every float-like argument of the call (ints and texts are left alone).
void RefuseNonFiniteArguments(const pybind11::detail::function_call& call);

}  // namespace zentrix::bindings

namespace pybind11::detail {

template <>
struct process_attribute<zentrix::bindings::RefuseNonFiniteNumbers>
    : process_attribute_default<zentrix::bindings::RefuseNonFiniteNumbers> {
  static void precall(function_call& call) { zentrix::bindings::RefuseNonFiniteArguments(call); }
};

}  // namespace pybind11::detail
