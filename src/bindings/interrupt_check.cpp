#include "bindings/interrupt_check.hpp"

namespace zentrix::bindings {

bool PythonInterruptPending() { return PyErr_CheckSignals() != 0; }

}  // namespace zentrix::bindings
