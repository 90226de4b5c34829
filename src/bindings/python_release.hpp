#pragma once
#include <pybind11/pybind11.h>

#include <memory>

namespace zentrix::bindings {

// Wraps a Python object so that native code on any thread can hold and drop it.
// The last owner to let go releases the reference at once when it holds the GIL;
// otherwise the release is queued and done later on a Python thread.
std::shared_ptr<void> ShareWithNativeThreads(pybind11::object object);

// Releases one reference under the rule above.
void ReleasePythonReference(PyObject* object) noexcept;

}  // namespace zentrix::bindings
