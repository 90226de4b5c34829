#include "bindings/interrupt_check.hpp"

#include <chrono>
#include <optional>
#include <thread>

namespace zentrix::bindings {

std::unordered_set<const OpenQASM*>& ReadersLoading() {
  static std::unordered_set<const OpenQASM*> readers;
  return readers;
}

// Runs only on the thread that called run or wait (taking the lock back when the
// work let go of it): a pending Ctrl-C raises its KeyboardInterrupt here.
void RaisePendingSignal() {
  std::optional<pybind11::gil_scoped_acquire> lock;
  if (WorkingWithoutLock()) lock.emplace();
  if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
}

bool PythonInterruptPending() {
  if (WorkingWithoutLock()) {
    pybind11::gil_scoped_acquire lock;
    return PyErr_CheckSignals() != 0;
  }
  // A moment without the lock lets other Python threads run (a timer that
  // interrupts the main thread needs it), then the signal handlers run here.
  {
    pybind11::gil_scoped_release release;
    // Long enough for a thread waiting for the lock to take it.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return PyErr_CheckSignals() != 0;
}

}  // namespace zentrix::bindings
