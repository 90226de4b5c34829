// The bridge between native threads and Python, checked in an embedded interpreter.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <thread>

#include "bindings/python_print.hpp"
#include "bindings/python_release.hpp"
#include "foundation/output_sink.hpp"

namespace py = pybind11;
using namespace py::literals;

namespace {

TEST(PythonRelease, WorkerThreadDefersReleaseToPythonThread) {
  py::object payload = py::eval("object()");
  const Py_ssize_t before = Py_REFCNT(payload.ptr());
  std::shared_ptr<void> shared = zentrix::bindings::ShareWithNativeThreads(payload);
  EXPECT_EQ(Py_REFCNT(payload.ptr()), before + 1);

  {
    py::gil_scoped_release no_gil;
    std::thread worker([moved = std::move(shared)]() mutable { moved.reset(); });
    worker.join();
  }
  // The worker could not release it; the Python thread does at its next pending-call check.
  EXPECT_EQ(Py_REFCNT(payload.ptr()), before + 1);
  ASSERT_EQ(Py_MakePendingCalls(), 0);
  EXPECT_EQ(Py_REFCNT(payload.ptr()), before);
}

TEST(PythonRelease, PythonThreadReleasesAtOnce) {
  py::object payload = py::eval("object()");
  const Py_ssize_t before = Py_REFCNT(payload.ptr());
  std::shared_ptr<void> shared = zentrix::bindings::ShareWithNativeThreads(payload);
  shared.reset();
  EXPECT_EQ(Py_REFCNT(payload.ptr()), before);
}

TEST(PythonPrint, GilHolderPrintsThroughPythonOthersToStdout) {
  zentrix::bindings::InstallPythonPrinter();
  py::module_ io = py::module_::import("io");
  py::module_ sys = py::module_::import("sys");
  py::object saved = sys.attr("stdout");
  py::object capture = io.attr("StringIO")();
  sys.attr("stdout") = capture;
  zentrix::PrintToUser("\rExec: 1 of 2");
  {
    py::gil_scoped_release no_gil;
    std::thread worker([] { zentrix::PrintToUser(""); });
    worker.join();
  }
  sys.attr("stdout") = saved;
  EXPECT_EQ(capture.attr("getvalue")().cast<std::string>(), "\rExec: 1 of 2");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  py::scoped_interpreter interpreter;
  return RUN_ALL_TESTS();
}
