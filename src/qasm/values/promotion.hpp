#pragma once
#include "qasm/values/classical_type.hpp"

namespace zentrix::qasm {

// The usual arithmetic conversions of C99, applied to OpenQASM 3 types with a
// 64-bit `int` (kMachineWidth). bool, the scalar bit and bit[n] (read as
// uint[n]) count as integers.

// C's integer promotion: an integer type narrower than `int` becomes `int`
// (int can hold all its values); int, uint, int[64] and uint[64] stay.
ClassicalType PromoteInteger(const ClassicalType& type);

// The type both integer operands are converted to: after promotion, all have
// the rank of `int`, so the result is unsigned when either operand is.
ClassicalType CommonIntegerType(const ClassicalType& a, const ClassicalType& b);

// The wider float of two operands (integers count as narrower than any float).
ClassicalType CommonFloatType(const ClassicalType& a, const ClassicalType& b);

// The complex type whose components are the wider of the operands' floats.
ClassicalType CommonComplexType(const ClassicalType& a, const ClassicalType& b);

// Two angles mix as the wider one: the narrower keeps its value (zero bits
// appended below).
ClassicalType CommonAngleType(const ClassicalType& a, const ClassicalType& b);

}  // namespace zentrix::qasm
