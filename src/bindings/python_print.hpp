#pragma once
#include <pybind11/pybind11.h>

namespace zentrix::bindings {

// While it lives, the calling Python thread works without the interpreter
// lock, so that other Python threads run; the interrupt checks and Python's
// print take the lock back for their moment. Python objects are read before.
class WorkWithoutLock {
 public:
  WorkWithoutLock();
  ~WorkWithoutLock();
  WorkWithoutLock(const WorkWithoutLock&) = delete;
  WorkWithoutLock& operator=(const WorkWithoutLock&) = delete;

 private:
  bool previous_;
  PyThreadState* state_;
};

// Whether the calling thread let go of the lock through WorkWithoutLock.
bool WorkingWithoutLock();

// Routes the library's user-facing text through Python's print on threads that
// hold the GIL or let go of it through WorkWithoutLock.
void InstallPythonPrinter();
// Routes the library's warnings to Python's warnings as RuntimeWarning on threads that hold the GIL.
void InstallPythonWarner();

}  // namespace zentrix::bindings
