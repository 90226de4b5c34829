/*
 * Computes arithmetic and comparisons for float and complex operands that have already met at a
 * common type. The float paths read both sides as double and defer to RealArithmetic or
 * RealComparison, and results carry the common width. An operator outside a function's switch is
 * refused with kFeatureNotSupported.
 */
#include <cmath>
#include <complex>

#include "qasm/values/operations.hpp"

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;

}  // namespace

Outcome<ClassicalValue> FloatArithmetic(BinaryOperator op, const MetOperands& m) {
  return RealArithmetic(op, m.left.AsFloat(), m.right.AsFloat(), m.common.width);
}

Outcome<ClassicalValue> RealArithmetic(BinaryOperator op, double a, double b, uint32_t width) {
  double result = 0;
  switch (op) {
    case B::Add: result = a + b; break;
    case B::Subtract: result = a - b; break;
    case B::Multiply: result = a * b; break;
    case B::Divide: result = a / b; break;
    // Zero divisors are not refused here: a / 0 and fmod(a, 0) give their IEEE double results, and
    // fmod keeps the sign of a.
    case B::Modulo: result = std::fmod(a, b); break;
    case B::Power: result = std::pow(a, b); break;
    default: return Refuse(qasm_code::kFeatureNotSupported);
  }
  return ClassicalValue::Float(result, width);
}

Outcome<ClassicalValue> FloatComparison(BinaryOperator op, const MetOperands& m) {
  return RealComparison(op, m.left.AsFloat(), m.right.AsFloat(), m.common.width);
}

// The width is ignored. On doubles, <=> yields a std::partial_ordering that is unordered when
// either side is NaN, and ComparisonResult decides what that produces.
Outcome<ClassicalValue> RealComparison(BinaryOperator op, double a, double b, uint32_t) {
  return ComparisonResult(op, a <=> b);
}

Outcome<ClassicalValue> ComplexArithmetic(BinaryOperator op, const MetOperands& m) {
  const std::complex<double> a = m.left.AsComplex();
  const std::complex<double> b = m.right.AsComplex();
  std::complex<double> result;
  switch (op) {
    case B::Add: result = a + b; break;
    case B::Subtract: result = a - b; break;
    case B::Multiply: result = a * b; break;
    case B::Divide: result = a / b; break;
    // There is no Modulo case, so % on complex operands is refused.
    case B::Power: result = std::pow(a, b); break;
    default: return Refuse(qasm_code::kFeatureNotSupported);
  }
  return ClassicalValue::Complex(result, m.common.width);
}

Outcome<ClassicalValue> ComplexEquality(BinaryOperator op, const MetOperands& m) {
  // This is exact equality of both components. Any operator other than Equal yields the negation,
  // so only == and != may be routed here.
  const bool equal = m.left.AsComplex() == m.right.AsComplex();
  return ClassicalValue::Bool(op == B::Equal ? equal : !equal);
}

}  // namespace zentrix::qasm
