#pragma once
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <unordered_set>

#include "bindings/python_print.hpp"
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

// Runs prepare (with the lock) and then load (without it) on the Python thread
// with the check installed on reader (removed again afterwards, so a reader
// later used elsewhere never calls Python); an interrupted load raises the
// pending KeyboardInterrupt.
template <class Prepare, class Load>
auto RunInterruptible(OpenQASM& reader, Prepare prepare, Load load) -> decltype(load()) {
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
  prepare();
  try {
    WorkWithoutLock unlocked;
    return load();
  } catch (const QASMInterrupt&) {
    throw pybind11::error_already_set();
  }
}

// For the entry points that make their own reader: load runs without the lock
// (a callback of it that reads Python objects takes the lock back).
template <class Load>
auto TranslateInterrupt(Load load) -> decltype(load()) {
  try {
    WorkWithoutLock unlocked;
    return load();
  } catch (const QASMInterrupt&) {
    throw pybind11::error_already_set();
  }
}

}  // namespace zentrix::bindings
