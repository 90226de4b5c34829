#pragma once
// Gates qelib1.inc defines that this library builds from basis gates as one
// block (a composite instruction) instead of a kind of the gate table: one row
// each, with what the readers and writers need to know of them.
#include <cstdint>
#include <span>
#include <string_view>

namespace zentrix {

// What "inv" makes of one.
enum class CompositeInverse : uint8_t {
  Itself,   // its own inverse
  Refused,  // no inverse here
};

struct CompositeGate {
  std::string_view qasm_name;
  uint8_t qubits;  // controls first, the target last
  CompositeInverse inverse;
};

// Every row, in qelib1.inc's order.
inline constexpr CompositeGate kCompositeGates[] = {
    {.qasm_name = "rccx", .qubits = 3, .inverse = CompositeInverse::Itself},
    {.qasm_name = "rc3x", .qubits = 4, .inverse = CompositeInverse::Refused},
    {.qasm_name = "c3x", .qubits = 4, .inverse = CompositeInverse::Itself},
    {.qasm_name = "c3sqrtx", .qubits = 4, .inverse = CompositeInverse::Refused},
    {.qasm_name = "c4x", .qubits = 5, .inverse = CompositeInverse::Itself},
};

// The row of a name, or nullptr.
constexpr const CompositeGate* FindCompositeGate(std::string_view qasm_name) {
  for (const CompositeGate& row : kCompositeGates) {
    if (row.qasm_name == qasm_name) return &row;
  }
  return nullptr;
}

// The row of a name that must have one (a table binding its word to the row):
// naming no row fails the build where the caller is constant.
// (No pointer is compared with null here: GCC's sanitizer builds cannot
// evaluate that comparison in a constant expression.)
constexpr const CompositeGate& CompositeGateNamed(std::string_view qasm_name) {
  for (const CompositeGate& row : kCompositeGates) {
    if (row.qasm_name == qasm_name) return row;
  }
  throw "no composite gate of this name";
}

}  // namespace zentrix
