#pragma once
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <unordered_set>

#include "qasm/openqasm.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::bindings {

// The interrupt check of readers that run on the Python thread: true when a
// signal handler raised (Ctrl+C, _thread.interrupt_main), leaving the
// KeyboardInterrupt pending.
bool PythonInterruptPending();

// The run interruption check of the Python thread (synchronous runs, waits for
// a job): a pending Ctrl-C raises its KeyboardInterrupt (or whatever the
// signal's handler raises) here. The interpreter lock stays held.
void RaisePendingSignal();

// Readers with a load running on some Python thread. The interrupt check lets
// go of the interpreter lock for a moment, so another thread could otherwise
// start a second load on the same reader; touched only under the lock.
std::unordered_set<const OpenQASM*>& ReadersLoading();

// Runs load on the Python thread with the check installed on reader (removed
// again afterwards, so a reader later used elsewhere never calls Python); an
// interrupted load raises the pending KeyboardInterrupt.
template <class Load>
auto RunInterruptible(OpenQASM& reader, Load load) -> decltype(load()) {
  if (!ReadersLoading().insert(&reader).second)
    throw std::runtime_error("This OpenQASM reader is already loading a program.");
  struct Installed {
    OpenQASM& reader;
    explicit Installed(OpenQASM& r) : reader(r) { reader.SetInterruptCheck(PythonInterruptPending); }
    ~Installed() {
      reader.SetInterruptCheck({});
      ReadersLoading().erase(&reader);
    }
  } installed{reader};
  try {
    return load();
  } catch (const QASMInterrupt&) {
    throw pybind11::error_already_set();
  }
}

// For the entry points that make their own reader.
template <class Load>
auto TranslateInterrupt(Load load) -> decltype(load()) {
  try {
    return load();
  } catch (const QASMInterrupt&) {
    throw pybind11::error_already_set();
  }
}

}  // namespace zentrix::bindings
