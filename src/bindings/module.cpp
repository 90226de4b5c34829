#include <pybind11/pybind11.h>

#include "bindings/argument_error_messages.hpp"
#include "bindings/python_print.hpp"
#include "bindings/registration.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/run_settings.hpp"

namespace py = pybind11;
using namespace zentrix::bindings;

// pybind11's module definition supplies the interpreter-version guard, the
// module cache and the import failure texts.
PYBIND11_MODULE(ZentrixLib, m) {
  zentrix::ProcessRunSettings();  // load-time settings exist before any call
  // The importing thread takes what a failure path needs while memory is at hand.
  zentrix::ArmMemoryReserve();
  InstallPythonPrinter();
  InstallPythonWarner();

  RegisterParameterClasses(m);
  RegisterJobMonitor(m);
  RegisterLayoutOptimizer(m);
  RegisterJobStatus(m);
  RegisterRegisters(m);
  RegisterJobClass(m);
  RegisterResult(m);
  RegisterOptions(m);
  RegisterBackendClasses(m);
  RegisterQasmReaders(m);
  RegisterGateClasses(m);
  RegisterQuantumCircuit(m);

  m.attr("__version__") = ZENTRIX_VERSION;
  ShortenArgumentErrors(m);
}
