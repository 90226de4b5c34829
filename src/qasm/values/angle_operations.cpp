/*
 * Binary operators whose operands are angles already brought to one common width: each reads the
 * operands' bit patterns as unsigned integers and builds its result at m.common.width. Division
 * and ratio refuse a zero divisor with kDivideByZero, and comparison orders the raw patterns.
 */
#include "qasm/values/integer_bits.hpp"
#include "qasm/values/operations.hpp"

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;

ClassicalValue AngleOf(const MetOperands& m, uint64_t pattern) {
  return ClassicalValue::AnglePattern(pattern, m.common.width);
}

}  // namespace

Outcome<ClassicalValue> AngleAdditive(BinaryOperator op, const MetOperands& m) {
  const uint64_t a = m.left.Pattern();
  const uint64_t b = m.right.Pattern();
  // Any operator other than Add subtracts; uint64_t arithmetic wraps modulo 2^64, so the low bits
  // of 1 - 3 are the pattern two steps below zero.
  return AngleOf(m, op == B::Add ? a + b : a - b);
}

// angle * uint, uint * angle (met with the angle first) and angle / uint.
Outcome<ClassicalValue> AngleScale(BinaryOperator op, const MetOperands& m) {
  const uint64_t a = m.left.Pattern();
  const uint64_t k = m.right.Pattern();
  if (op == B::Multiply) return AngleOf(m, a * k);
  // Only division can fail, so multiplication returns before the zero check.
  if (k == 0) return Refuse(qasm_code::kDivideByZero);
  return AngleOf(m, a / k);
}

// angle / angle: how many times the divisor fits, a uint of the angles' width.
Outcome<ClassicalValue> AngleRatio(BinaryOperator, const MetOperands& m) {
  const uint64_t b = m.right.Pattern();
  if (b == 0) return Refuse(qasm_code::kDivideByZero);
  return ClassicalValue::UInt(m.left.Pattern() / b, m.common.width);
}

Outcome<ClassicalValue> AngleBitwise(BinaryOperator op, const MetOperands& m) {
  const uint64_t a = m.left.Pattern();
  const uint64_t b = m.right.Pattern();
  return AngleOf(m, op == B::BitAnd ? a & b : op == B::BitOr ? a | b : a ^ b);
}

Outcome<ClassicalValue> AngleShift(BinaryOperator op, const MetOperands& m) {
  const uint64_t count = m.right.Pattern();
  const uint64_t a = m.left.Pattern();
  // A count at or past the width clears every bit, instead of shifting by that count.
  if (count >= m.common.Bits()) return AngleOf(m, 0);
  return AngleOf(m, op == B::ShiftLeft ? a << count : a >> count);
}

Outcome<ClassicalValue> AngleComparison(BinaryOperator op, const MetOperands& m) {
  // Patterns compare as unsigned integers, so order runs from zero up to just under a full turn.
  return ComparisonResult(op, m.left.Pattern() <=> m.right.Pattern());
}

}  // namespace zentrix::qasm
