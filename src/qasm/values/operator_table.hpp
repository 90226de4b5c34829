#pragma once
#include <span>

#include "qasm/values/operations.hpp"

namespace zentrix::qasm {

// A set of type categories, one bit per TypeCategory.
using CategorySet = uint8_t;
constexpr CategorySet Categories(TypeCategory c) { return static_cast<CategorySet>(1u << static_cast<unsigned>(c)); }

// A set of binary operators, one bit per BinaryOperator.
using OperatorSet = uint32_t;
constexpr OperatorSet Operators(BinaryOperator op) { return OperatorSet{1} << static_cast<unsigned>(op); }

// One row: the operators and operand categories it accepts, how the operands
// meet (the language's promotion for the row) and what computes the result.
// The first row that accepts an operator and both operands is the one used.
// An integer row also computes two ints or uints at the machine width on their
// words, and a real row two floats held alike on their values, without
// meeting them (null in the other rows).
struct BinaryOperatorRow {
  OperatorSet operators;
  CategorySet left;
  CategorySet right;
  MeetFunction meet;
  ComputeFunction compute;
  WordFunction on_words = nullptr;
  RealFunction on_reals = nullptr;
};

std::span<const BinaryOperatorRow> BinaryOperatorTable();

// How `a op b` computes an int or uint of kind `left` and one of kind `right`,
// both at the machine width, on their words, as ApplyBinary does: the row's
// word function, or null where the row takes them otherwise (&&, ||) or none
// takes them (++).
WordFunction WordComputation(BinaryOperator op, ScalarKind left, ScalarKind right);

// `a op b`. Refused: no row for the operator and operand types
// (kFeatureNotSupported), and whatever the row refuses (unequal widths
// kDataSizeMismatch, integer division by zero kDivideByZero, a negative shift
// count kNonNegativeIntegerExpected). Arrays take part only in ++, with an
// array of the same element type and the same dimensions after the first
// (else kDataSizeMismatch, as for ++ of float or complex scalars).
Outcome<ClassicalValue> ApplyBinary(BinaryOperator op, const ClassicalValue& a, const ClassicalValue& b);

struct UnaryOperatorRow {
  UnaryOperator op;
  CategorySet operand;
  Outcome<ClassicalValue> (*compute)(const ClassicalValue& operand);
};

std::span<const UnaryOperatorRow> UnaryOperatorTable();

// `op a`; refused (kFeatureNotSupported) when no row accepts the operand. An
// array takes part only in unary minus, which negates each element.
Outcome<ClassicalValue> ApplyUnary(UnaryOperator op, const ClassicalValue& a);

}  // namespace zentrix::qasm
