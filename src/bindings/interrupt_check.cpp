#include "bindings/interrupt_check.hpp"

#include <chrono>
#include <thread>

namespace zentrix::bindings {

std::unordered_set<const OpenQASM*>& ReadersLoading() {
  static std::unordered_set<const OpenQASM*> readers;
  return readers;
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
