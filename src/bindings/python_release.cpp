#include "bindings/python_release.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace zentrix::bindings {

namespace {

std::mutex pending_mutex;
std::vector<PyObject*> pending_releases;
std::atomic<bool> drain_scheduled{false};

// Runs on the main Python thread with the GIL held.
int DrainPendingReleases(void*) {
  drain_scheduled.store(false);
  std::vector<PyObject*> batch;
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    batch.swap(pending_releases);
  }
  for (PyObject* object : batch) Py_DECREF(object);
  return 0;
}

}  // namespace

void ReleasePythonReference(PyObject* object) noexcept {
  if (object == nullptr) return;
  if (Py_IsInitialized() == 0) return;  // interpreter gone: nothing left to release into
  if (PyGILState_Check() != 0) {
    Py_DECREF(object);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending_releases.push_back(object);
  }
  // Py_AddPendingCall needs no GIL. If its queue is full the object stays pending
  // and is released by the next scheduled drain.
  if (!drain_scheduled.exchange(true) && Py_AddPendingCall(&DrainPendingReleases, nullptr) != 0)
    drain_scheduled.store(false);
}

std::shared_ptr<void> ShareWithNativeThreads(pybind11::object object) {
  PyObject* raw = object.release().ptr();
  return std::shared_ptr<void>(raw, [](void* p) { ReleasePythonReference(static_cast<PyObject*>(p)); });
}

}  // namespace zentrix::bindings
