#pragma once
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include "circuit/qubit_selection.hpp"
#include "circuit/registers.hpp"

namespace zentrix::bindings {

// A qubit list argument: any sequence of ints (list, tuple, range, ...) except a
// register object. Registers define __len__ and __getitem__ and so pass for
// sequences; refusing them here lets an overload chain that tries the list form
// before the register forms (reset) still reach the register form.
struct QubitIndexList {
  std::vector<int64_t> indices;
};

// The selection a qubit argument of a gate-method overload stands for.
inline QubitSelection ToSelection(uint64_t qubit) { return QubitSelection(qubit); }
inline QubitSelection ToSelection(const QuantumRegister& reg) { return QubitSelection(reg); }
inline QubitSelection ToSelection(const AncillaRegister& reg) { return QubitSelection(reg); }
inline QubitSelection ToSelection(const QubitIndexList& list) { return QubitSelection(list.indices); }

}  // namespace zentrix::bindings

namespace pybind11::detail {

template <>
struct type_caster<zentrix::bindings::QubitIndexList> {
  PYBIND11_TYPE_CASTER(zentrix::bindings::QubitIndexList,
                       io_name("collections.abc.Sequence", "list") + const_name("[int]"));

  bool load(handle source, bool convert) {
    if (isinstance<zentrix::QuantumRegister>(source) || isinstance<zentrix::AncillaRegister>(source) ||
        isinstance<zentrix::ClassicalRegister>(source)) {
      return false;
    }
    make_caster<std::vector<int64_t>> list;
    if (!list.load(source, convert)) return false;
    value.indices = cast_op<std::vector<int64_t>&&>(std::move(list));
    return true;
  }

  static handle cast(const zentrix::bindings::QubitIndexList& source, return_value_policy policy, handle parent) {
    return make_caster<std::vector<int64_t>>::cast(source.indices, policy, parent);
  }
};

}  // namespace pybind11::detail
