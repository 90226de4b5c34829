// Type nodes: the types of declarations, parameters, casts and returns.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "qasm/syntax/expression.hpp"

namespace zentrix::qasm_syntax {

enum class TypeKind : uint8_t {
  Bit, Bool, Int, Uint, Float, Angle, Complex, Duration, Stretch, Qubit, Array,
  Creg, Qreg,  // the OpenQASM 2 forms, whose size follows the name
};

// How a subroutine takes an array argument.
enum class ArrayAccess : uint8_t { Value, Readonly, Mutable };

struct TypeNode {
  TypeKind kind = TypeKind::Bit;
  SourceSpan span;
  ExpressionPtr designator;  // [width] or [size]; null when absent
  TypePtr element;           // complex: its float type; array: its element type
  std::vector<ExpressionPtr> dimensions;  // array[element, d1, d2]
  ArrayAccess access = ArrayAccess::Value;
  ExpressionPtr dim_count;    // readonly array[int, #dim = n]; null otherwise
};

}  // namespace zentrix::qasm_syntax
