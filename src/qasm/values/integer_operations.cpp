#include <cstdint>

#include "qasm/values/operations.hpp"
#include "qasm/values/promotion.hpp"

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

// The computations on the 64-bit patterns of two operands met as one integer
// type (every common integer type holds 64 bits), signed when it is int.

Outcome<uint64_t> ArithmeticPattern(B op, uint64_t a, uint64_t b, bool isSigned) {
  switch (op) {
    case B::Add: return a + b;
    case B::Subtract: return a - b;
    case B::Multiply: return a * b;
    case B::Divide:
    case B::Modulo: return Quotient(op, a, b, isSigned);
    case B::Power:
      if (isSigned && static_cast<int64_t>(b) < 0) return NegativePower(static_cast<int64_t>(a), static_cast<int64_t>(b));
      return PowerPattern(a, b);
    default: return Refuse(qasm_code::kFeatureNotSupported);
  }
}

uint64_t BitwisePattern(B op, uint64_t a, uint64_t b) { return op == B::BitAnd ? a & b : op == B::BitOr ? a | b : a ^ b; }

// The count is never negative here (refused when met). Bits shifted past the
// width leave; >> of a negative int fills with ones, as C compilers do.
uint64_t ShiftPattern(B op, uint64_t a, uint64_t count, bool isSigned) {
  if (op == B::ShiftLeft) return count >= 64 ? 0 : a << count;
  if (isSigned) {
    const auto sa = static_cast<int64_t>(a);
    return static_cast<uint64_t>(count >= 64 ? (sa < 0 ? -1 : 0) : sa >> count);
  }
  return count >= 64 ? 0 : a >> count;
}

bool ComparePatterns(B op, uint64_t a, uint64_t b, bool isSigned) {
  if (isSigned) return Compares(op, static_cast<int64_t>(a) <=> static_cast<int64_t>(b));
  return Compares(op, a <=> b);
}

// CommonIntegerType of two integer words, which need no promotion: the uint's
// type where the kinds differ, else the written designator where one is
// written (WiderWidth at equal bits). Made without types, which cost more
// than the operation.
MachineWord CommonWord(const MachineWord& a, const MachineWord& b) {
  if (a.kind != b.kind) return MachineWord{0, ScalarKind::UInt, a.kind == ScalarKind::UInt ? a.width : b.width};
  return MachineWord{0, a.kind, a.width != 0 ? a.width : b.width};
}

}  // namespace

Outcome<ClassicalValue> IntegerArithmetic(BinaryOperator op, const MetOperands& m) {
  const Outcome<uint64_t> result = ArithmeticPattern(op, m.left.Pattern(), m.right.Pattern(), IsSigned(m));
  if (!result) return result.error();
  return ClassicalValue::OfPattern(m.common, *result);
}

Outcome<ClassicalValue> IntegerBitwise(BinaryOperator op, const MetOperands& m) {
  return ClassicalValue::OfPattern(m.common, BitwisePattern(op, m.left.Pattern(), m.right.Pattern()));
}

Outcome<ClassicalValue> IntegerShift(BinaryOperator op, const MetOperands& m) {
  return ClassicalValue::OfPattern(m.common, ShiftPattern(op, m.left.Pattern(), m.right.Pattern(), IsSigned(m)));
}

Outcome<ClassicalValue> IntegerComparison(BinaryOperator op, const MetOperands& m) {
  return ClassicalValue::Bool(ComparePatterns(op, m.left.Pattern(), m.right.Pattern(), IsSigned(m)));
}

Outcome<MachineWord> WordArithmetic(BinaryOperator op, MachineWord a, MachineWord b) {
  MachineWord result = CommonWord(a, b);
  const Outcome<uint64_t> pattern = ArithmeticPattern(op, a.pattern, b.pattern, result.kind == ScalarKind::Int);
  if (!pattern) return pattern.error();
  result.pattern = *pattern;
  return result;
}

Outcome<MachineWord> WordBitwise(BinaryOperator op, MachineWord a, MachineWord b) {
  MachineWord result = CommonWord(a, b);
  result.pattern = BitwisePattern(op, a.pattern, b.pattern);
  return result;
}

// As MeetShift and IntegerShift: an int count below 0 is refused, a uint count
// is read as its pattern, and the result keeps the shifted value's type.
Outcome<MachineWord> WordShift(BinaryOperator op, MachineWord a, MachineWord b) {
  if (b.kind == ScalarKind::Int && static_cast<int64_t>(b.pattern) < 0) {
    return Refuse(qasm_code::kNonNegativeIntegerExpected);
  }
  return MachineWord{ShiftPattern(op, a.pattern, b.pattern, a.kind == ScalarKind::Int), a.kind, a.width};
}

Outcome<MachineWord> WordComparison(BinaryOperator op, MachineWord a, MachineWord b) {
  const bool isSigned = CommonWord(a, b).kind == ScalarKind::Int;
  return MachineWord{ComparePatterns(op, a.pattern, b.pattern, isSigned) ? 1u : 0u, ScalarKind::Bool, 0};
}

bool Compares(BinaryOperator op, std::partial_ordering order) {
  switch (op) {
    case B::Less: return order < 0;
    case B::LessEqual: return order <= 0;
    case B::Greater: return order > 0;
    case B::GreaterEqual: return order >= 0;
    case B::Equal: return order == 0;
    default: return order != 0;
  }
}

ClassicalValue ComparisonResult(BinaryOperator op, std::partial_ordering order) {
  return ClassicalValue::Bool(Compares(op, order));
}

}  // namespace zentrix::qasm
