#pragma once

namespace zentrix::bindings {

// Routes the library's user-facing text through Python's print on threads that hold the GIL.
void InstallPythonPrinter();
// Routes the library's warnings to Python's warnings as RuntimeWarning on threads that hold the GIL.
void InstallPythonWarner();

}  // namespace zentrix::bindings
