/*
 * Binary operators on bit registers, kept in a BitArray of one byte per bit, and boolean logic on
 * operands read as bools. Each register result is built in a fresh BitArray.
 */
#include <algorithm>

#include "qasm/values/operations.hpp"

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;

// An index past the end reads as 0, which pads the shorter register with zeros.
uint8_t BitAt(const BitArray& bits, uint64_t i) { return i < bits.bits.size() ? bits.bits[i] : 0; }

}  // namespace

Outcome<ClassicalValue> BitRegisterBitwise(BinaryOperator op, const MetOperands& m) {
  BitArray result = m.left.Bits();
  const BitArray& right = m.right.Bits();
  for (std::size_t i = 0; i < result.bits.size(); ++i) {
    // The right register is indexed up to the left's size without a check, so it must hold at
    // least as many bits.
    const uint8_t b = right.bits[i];
    // Any operator other than BitAnd or BitOr is taken as xor.
    result.bits[i] = op == B::BitAnd ? result.bits[i] & b : op == B::BitOr ? result.bits[i] | b : result.bits[i] ^ b;
  }
  return ClassicalValue::BitRegister(std::move(result));
}

Outcome<ClassicalValue> BitRegisterShift(BinaryOperator op, const MetOperands& m) {
  const BitArray& source = m.left.Bits();
  const uint64_t n = source.bits.size();
  const uint64_t count = m.right.Pattern();
  BitArray result;
  result.bits.assign(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    // Index i takes index i - count, and indexes below count stay 0.
    if (op == B::ShiftLeft && i >= count) result.bits[i] = source.bits[i - count];
    // Testing count < n - i keeps i + count inside the register without forming that sum; a count
    // of n or more leaves all zeros.
    if (op == B::ShiftRight && count < n - i) result.bits[i] = source.bits[i + count];
  }
  return ClassicalValue::BitRegister(std::move(result));
}

// Registers of different widths compare by value (the shorter one read with zeros above).
Outcome<ClassicalValue> BitRegisterEquality(BinaryOperator op, const MetOperands& m) {
  const BitArray& a = m.left.Bits();
  const BitArray& b = m.right.Bits();
  bool equal = true;
  for (uint64_t i = 0; i < std::max(a.bits.size(), b.bits.size()); ++i) equal = equal && BitAt(a, i) == BitAt(b, i);
  return ClassicalValue::Bool(op == B::Equal ? equal : !equal);
}

Outcome<ClassicalValue> BitRegisterConcatenation(BinaryOperator, const MetOperands& m) {
  BitArray result = m.left.Bits();
  const BitArray& right = m.right.Bits();
  // The right register's bits follow the left's, at the higher indexes.
  result.bits.insert(result.bits.end(), right.bits.begin(), right.bits.end());
  return ClassicalValue::BitRegister(std::move(result));
}

Outcome<ClassicalValue> BooleanLogic(BinaryOperator op, const MetOperands& m) {
  const bool a = m.left.AsBool();
  const bool b = m.right.AsBool();
  switch (op) {
    case B::LogicalAnd:
    case B::BitAnd: return ClassicalValue::Bool(a && b);
    case B::LogicalOr:
    case B::BitOr: return ClassicalValue::Bool(a || b);
    // For bools a != b is xor, which any operator not matched above gets.
    default: return ClassicalValue::Bool(a != b);
  }
}

}  // namespace zentrix::qasm
