#pragma once
#include <optional>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// One operand as an operation computes with it: a value of its own, or the
// caller's operand itself where that needed no change (Borrow; the caller's
// operands outlive the operation), so that the usual case copies nothing.
class MetOperand {
 public:
  MetOperand(ClassicalValue value) : owned_(std::move(value)) {}  // NOLINT: implicit on purpose
  static MetOperand Borrow(const ClassicalValue& operand) { return MetOperand(&operand); }

  const ClassicalValue& get() const { return borrowed_ != nullptr ? *borrowed_ : *owned_; }
  const ClassicalType& Type() const { return get().Type(); }
  bool AsBool() const { return get().AsBool(); }
  uint64_t Pattern() const { return get().Pattern(); }
  int64_t AsInt() const { return get().AsInt(); }
  double AsFloat() const { return get().AsFloat(); }
  std::complex<double> AsComplex() const { return get().AsComplex(); }
  const BitArray& Bits() const { return get().Bits(); }
  double Radians() const { return get().Radians(); }

 private:
  explicit MetOperand(const ClassicalValue* borrowed) : borrowed_(borrowed) {}

  const ClassicalValue* borrowed_ = nullptr;
  std::optional<ClassicalValue> owned_;
};

// Two operands brought to the types an operation computes in, and the type of
// its result where that is the common type (comparisons give bool instead).
struct MetOperands {
  MetOperand left;
  MetOperand right;
  ClassicalType common;
};

// The ways two operands meet; each row of the operator table names one.
using MeetFunction = Outcome<MetOperands> (*)(const ClassicalValue& a, const ClassicalValue& b);

// Both as the C99 common integer type (CommonIntegerType).
Outcome<MetOperands> MeetAsIntegers(const ClassicalValue& a, const ClassicalValue& b);
// Both as the common float; angles give their radians.
Outcome<MetOperands> MeetAsFloats(const ClassicalValue& a, const ClassicalValue& b);
// Both as the common complex type.
Outcome<MetOperands> MeetAsComplex(const ClassicalValue& a, const ClassicalValue& b);
// Both as bool, by their truth.
Outcome<MetOperands> MeetAsBooleans(const ClassicalValue& a, const ClassicalValue& b);
// Two angles as the wider angle.
Outcome<MetOperands> MeetAsAngles(const ClassicalValue& a, const ClassicalValue& b);
// Two angles or two bit[n] of the same width, unchanged; other widths are
// refused (kDataSizeMismatch).
Outcome<MetOperands> MeetSameWidth(const ClassicalValue& a, const ClassicalValue& b);
// An angle and an integer, in either order: the angle first, then the integer
// as a uint of the angle's width (modulo 2^n, as C converts to unsigned).
Outcome<MetOperands> MeetAngleAndScale(const ClassicalValue& a, const ClassicalValue& b);
// A shifted value and its count: an integer left operand is promoted, bit[n]
// and angles stay; the count is read as int (negative: kNonNegativeIntegerExpected).
Outcome<MetOperands> MeetShift(const ClassicalValue& a, const ClassicalValue& b);
// Both unchanged.
Outcome<MetOperands> MeetUnchanged(const ClassicalValue& a, const ClassicalValue& b);

}  // namespace zentrix::qasm
