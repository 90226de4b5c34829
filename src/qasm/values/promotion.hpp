#pragma once
#include "qasm/values/classical_type.hpp"

namespace zentrix::qasm {

// The usual arithmetic conversions of C99, applied to OpenQASM 3 types with a
// 64-bit `int` (kMachineWidth). bool, the scalar bit and bit[n] (read as
// uint[n]) count as integers.

// C's integer promotion: an integer type narrower than `int` becomes `int`
// (int can hold all its values); int, uint, int[64] and uint[64] stay.
inline ClassicalType PromoteInteger(const ClassicalType& type) {
  switch (type.Category()) {
    case TypeCategory::Int:
    case TypeCategory::UInt:
      return type.Bits() < kMachineWidth ? ClassicalType::Int() : type.Element();
    case TypeCategory::BitRegister:
      return type.width < kMachineWidth ? ClassicalType::Int() : ClassicalType::UInt(type.width);
    default:
      return ClassicalType::Int();
  }
}

// The wider width of two same-kind operands: on equal bits a written
// designator wins, so float[64] + float stays float[64].
inline uint32_t WiderWidth(const ClassicalType& a, const ClassicalType& b) {
  if (a.Bits() != b.Bits()) return a.Bits() > b.Bits() ? a.width : b.width;
  return a.width != 0 ? a.width : b.width;
}

// The type both integer operands are converted to: after promotion, all have
// the rank of `int`, so the result is unsigned when either operand is.
// Inline, with the promotion, for the integer operations of a loop.
inline ClassicalType CommonIntegerType(const ClassicalType& a, const ClassicalType& b) {
  const ClassicalType pa = PromoteInteger(a);
  const ClassicalType pb = PromoteInteger(b);
  if (pa.kind == pb.kind) return {pa.kind, WiderWidth(pa, pb)};
  return pa.kind == ScalarKind::UInt ? pa : pb;
}

// The wider float of two operands (integers count as narrower than any float).
ClassicalType CommonFloatType(const ClassicalType& a, const ClassicalType& b);

// The complex type whose components are the wider of the operands' floats.
ClassicalType CommonComplexType(const ClassicalType& a, const ClassicalType& b);

// Two angles mix as the wider one: the narrower keeps its value (zero bits
// appended below).
ClassicalType CommonAngleType(const ClassicalType& a, const ClassicalType& b);

}  // namespace zentrix::qasm
