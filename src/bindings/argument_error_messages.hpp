#pragma once
#include <pybind11/pybind11.h>

namespace zentrix::bindings {

// A call whose arguments match no overload fails with the binding library's
// TypeError, which lists the overloads and then every argument's repr. A
// circuit's repr is its whole drawing (megabytes for a wide circuit), so the
// list of arguments is rewritten: each argument's type with a short text, and
// for a circuit a one-line summary. Installed on every function, method,
// constructor and property of the module once registration is complete.
void ShortenArgumentErrors(pybind11::module_& module);

}  // namespace zentrix::bindings
