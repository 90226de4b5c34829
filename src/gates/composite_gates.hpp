#pragma once
// Gates qelib1.inc defines that this library builds from basis gates as one
// block (a composite instruction) instead of a kind of the gate table: one row
// each, with what the readers and writers need to know of them.
#include <cstdint>
#include <span>
#include <string_view>

#include "gates/openqasm3_definition.hpp"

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
  OpenQasm3Definition openqasm3_definition;  // stdgates.inc has none of them
};

// Every row, in qelib1.inc's order.
inline constexpr CompositeGate kCompositeGates[] = {
    {.qasm_name = "rccx", .qubits = 3, .inverse = CompositeInverse::Itself,
     .openqasm3_definition = {.form = OpenQasm3Body::Text, .signature = "gate rccx a, b, c",
                              .body = "h c; t c; cx b, c; tdg c; cx a, c; t c; cx b, c; tdg c; h c;"}},
    {.qasm_name = "rc3x", .qubits = 4, .inverse = CompositeInverse::Refused,
     .openqasm3_definition = {.form = OpenQasm3Body::Text, .signature = "gate rc3x a, b, c, d",
                              .body = "h d; t d; cx c, d; tdg d; h d; cx a, d; t d; cx b, d; tdg d; cx a, d; t d; "
                                      "cx b, d; tdg d; h d; t d; cx c, d; tdg d; h d;"}},
    {.qasm_name = "c3x", .qubits = 4, .inverse = CompositeInverse::Itself,
     .openqasm3_definition = {.form = OpenQasm3Body::Text, .signature = "gate c3x a, b, c, d",
                              .body = "ctrl(3) @ x a, b, c, d;"}},
    {.qasm_name = "c3sqrtx", .qubits = 4, .inverse = CompositeInverse::Refused,
     .openqasm3_definition = {.form = OpenQasm3Body::Text, .signature = "gate c3sqrtx a, b, c, d",
                              .body = "ctrl(3) @ sx a, b, c, d;"}},
    {.qasm_name = "c4x", .qubits = 5, .inverse = CompositeInverse::Itself,
     .openqasm3_definition = {.form = OpenQasm3Body::Text, .signature = "gate c4x a, b, c, d, e",
                              .body = "ctrl(4) @ x a, b, c, d, e;"}},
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
