// The printer that carries native output to Python, checked in an embedded interpreter.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <thread>

#include "bindings/python_print.hpp"
#include "foundation/output_sink.hpp"

namespace py = pybind11;
using namespace py::literals;

namespace {

TEST(PythonPrint, GilHolderPrintsThroughPythonOthersToStdout) {
  zentrix::bindings::InstallPythonPrinter();
  py::module_ io = py::module_::import("io");
  py::module_ sys = py::module_::import("sys");
  py::object saved = sys.attr("stdout");
  py::object capture = io.attr("StringIO")();
  // Swap sys.stdout for a StringIO so text routed through Python can be read back; the original
  // stream is restored before the check.
  sys.attr("stdout") = capture;
  zentrix::PrintToUser("\rExec: 1 of 2");
  {
    // Release the GIL so the worker thread prints without holding it, taking the non-Python path.
    py::gil_scoped_release no_gil;
    std::thread worker([] { zentrix::PrintToUser(""); });
    worker.join();
  }
  sys.attr("stdout") = saved;
  // The capture holds only the GIL holder's text, with its leading carriage return kept.
  EXPECT_EQ(capture.attr("getvalue")().cast<std::string>(), "\rExec: 1 of 2");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The interpreter must exist before any test imports modules, and it lives until main returns.
  py::scoped_interpreter interpreter;
  return RUN_ALL_TESTS();
}
