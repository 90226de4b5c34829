#pragma once
#include <pybind11/pybind11.h>

#include "backend/run_request.hpp"

namespace zentrix::bindings {

// Reads the run options from a run call's positional tuple and keyword
// dictionary; the first bad value is refused before anything is written.
RunRequest ParseRunOptions(const pybind11::tuple& args, const pybind11::dict& kwargs);

}  // namespace zentrix::bindings
