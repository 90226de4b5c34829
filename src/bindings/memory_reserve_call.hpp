#pragma once
#include <pybind11/pybind11.h>

#include "foundation/memory_reserve.hpp"

// A call attribute for the methods that build circuits: the memory reserve is
// armed before the call, so that running out of memory in it ends as
// MemoryError and the process goes on.
namespace zentrix::bindings {

struct ArmMemoryReserveFirst {};

}  // namespace zentrix::bindings

namespace pybind11::detail {

template <>
struct process_attribute<zentrix::bindings::ArmMemoryReserveFirst>
    : process_attribute_default<zentrix::bindings::ArmMemoryReserveFirst> {
  static void precall(function_call&) { zentrix::ArmMemoryReserve(); }
};

}  // namespace pybind11::detail
