#pragma once

namespace zentrix::bindings {

// Routes the library's user-facing text through Python's print on threads that hold the GIL.
void InstallPythonPrinter();

}  // namespace zentrix::bindings
