#include <cstdint>

#include "qasm/values/operations.hpp"

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;

bool IsSigned(const MetOperands& m) { return m.common.kind == ScalarKind::Int; }

// x ** n modulo 2^64 for n >= 0.
uint64_t PowerPattern(uint64_t x, uint64_t n) {
  uint64_t result = 1;
  for (; n != 0; n >>= 1, x *= x)
    if (n & 1) result *= x;
  return result;
}

// A negative power of an integer is 1 / x^|n| truncated: 0 unless |x| is 1.
Outcome<uint64_t> NegativePower(int64_t x, int64_t n) {
  if (x == 0) return Refuse(qasm_code::kDivideByZero);
  if (x == 1) return uint64_t{1};
  if (x == -1) return (n & 1) != 0 ? ~uint64_t{0} : uint64_t{1};
  return uint64_t{0};
}

Outcome<uint64_t> Quotient(B op, uint64_t a, uint64_t b, bool isSigned) {
  if (b == 0) return Refuse(qasm_code::kDivideByZero);
  if (!isSigned) return op == B::Divide ? a / b : a % b;
  const auto sa = static_cast<int64_t>(a);
  const auto sb = static_cast<int64_t>(b);
  // INT64_MIN / -1 overflows in C; the quotient wraps to INT64_MIN, the remainder is 0.
  if (sb == -1) return op == B::Divide ? uint64_t{0} - a : uint64_t{0};
  return static_cast<uint64_t>(op == B::Divide ? sa / sb : sa % sb);
}

}  // namespace

Outcome<ClassicalValue> IntegerArithmetic(BinaryOperator op, const MetOperands& m) {
  const uint64_t a = m.left.Pattern();
  const uint64_t b = m.right.Pattern();
  uint64_t result = 0;
  switch (op) {
    case B::Add: result = a + b; break;
    case B::Subtract: result = a - b; break;
    case B::Multiply: result = a * b; break;
    case B::Divide:
    case B::Modulo: {
      const Outcome<uint64_t> q = Quotient(op, a, b, IsSigned(m));
      if (!q) return q.error();
      result = *q;
      break;
    }
    case B::Power: {
      if (IsSigned(m) && m.right.AsInt() < 0) {
        const Outcome<uint64_t> p = NegativePower(m.left.AsInt(), m.right.AsInt());
        if (!p) return p.error();
        result = *p;
      } else {
        result = PowerPattern(a, b);
      }
      break;
    }
    default: return Refuse(qasm_code::kFeatureNotSupported);
  }
  return ClassicalValue::OfPattern(m.common, result);
}

Outcome<ClassicalValue> IntegerBitwise(BinaryOperator op, const MetOperands& m) {
  const uint64_t a = m.left.Pattern();
  const uint64_t b = m.right.Pattern();
  const uint64_t result = op == B::BitAnd ? a & b : op == B::BitOr ? a | b : a ^ b;
  return ClassicalValue::OfPattern(m.common, result);
}

// The count is never negative here (refused when met). Bits shifted past the
// width leave; >> of a negative int fills with ones, as C compilers do.
Outcome<ClassicalValue> IntegerShift(BinaryOperator op, const MetOperands& m) {
  const uint64_t count = m.right.Pattern();
  const uint64_t a = m.left.Pattern();
  uint64_t result = 0;
  if (op == B::ShiftLeft) {
    result = count >= 64 ? 0 : a << count;
  } else if (IsSigned(m)) {
    const int64_t sa = m.left.AsInt();
    result = static_cast<uint64_t>(count >= 64 ? (sa < 0 ? -1 : 0) : sa >> count);
  } else {
    result = count >= 64 ? 0 : a >> count;
  }
  return ClassicalValue::OfPattern(m.common, result);
}

Outcome<ClassicalValue> IntegerComparison(BinaryOperator op, const MetOperands& m) {
  if (IsSigned(m)) return ComparisonResult(op, m.left.AsInt() <=> m.right.AsInt());
  return ComparisonResult(op, m.left.Pattern() <=> m.right.Pattern());
}

ClassicalValue ComparisonResult(BinaryOperator op, std::partial_ordering order) {
  switch (op) {
    case B::Less: return ClassicalValue::Bool(order < 0);
    case B::LessEqual: return ClassicalValue::Bool(order <= 0);
    case B::Greater: return ClassicalValue::Bool(order > 0);
    case B::GreaterEqual: return ClassicalValue::Bool(order >= 0);
    case B::Equal: return ClassicalValue::Bool(order == 0);
    default: return ClassicalValue::Bool(order != 0);
  }
}

}  // namespace zentrix::qasm
