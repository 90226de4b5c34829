#pragma once
#include <compare>

#include "qasm/values/machine_word.hpp"
#include "qasm/values/operand_meeting.hpp"
#include "qasm/values/operators.hpp"

namespace zentrix::qasm {

// The computations behind the rows of the operator table. Each receives
// operands already met (operand_meeting.hpp) and the operator of its row.
using ComputeFunction = Outcome<ClassicalValue> (*)(BinaryOperator op, const MetOperands& operands);

// bool from a three-way comparison for <, <=, >, >=, ==, != (unordered: only != holds).
ClassicalValue ComparisonResult(BinaryOperator op, std::partial_ordering order);
bool Compares(BinaryOperator op, std::partial_ordering order);

// C99 on 64-bit patterns: wrapping + - *, truncating / and %, ** by repeated
// multiplication; a zero divisor is kDivideByZero.
Outcome<ClassicalValue> IntegerArithmetic(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> IntegerBitwise(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> IntegerShift(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> IntegerComparison(BinaryOperator op, const MetOperands& operands);

// The same four for two ints or uints at the machine width, which need no
// promotion: computed on their words.
using WordFunction = Outcome<MachineWord> (*)(BinaryOperator op, MachineWord a, MachineWord b);
Outcome<MachineWord> WordArithmetic(BinaryOperator op, MachineWord a, MachineWord b);
Outcome<MachineWord> WordBitwise(BinaryOperator op, MachineWord a, MachineWord b);
Outcome<MachineWord> WordShift(BinaryOperator op, MachineWord a, MachineWord b);
Outcome<MachineWord> WordComparison(BinaryOperator op, MachineWord a, MachineWord b);

// IEEE arithmetic; % is C's fmod, ** the principal value of pow.
Outcome<ClassicalValue> FloatArithmetic(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> FloatComparison(BinaryOperator op, const MetOperands& operands);

// The same two for two floats held alike (float[64] and float), which need no
// meeting: computed on their values, an arithmetic result of the given width.
using RealFunction = Outcome<ClassicalValue> (*)(BinaryOperator op, double a, double b, uint32_t width);
Outcome<ClassicalValue> RealArithmetic(BinaryOperator op, double a, double b, uint32_t width);
Outcome<ClassicalValue> RealComparison(BinaryOperator op, double a, double b, uint32_t width);
Outcome<ClassicalValue> ComplexArithmetic(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> ComplexEquality(BinaryOperator op, const MetOperands& operands);

// angle[n] as n-bit unsigned arithmetic on its pattern.
Outcome<ClassicalValue> AngleAdditive(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> AngleScale(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> AngleRatio(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> AngleBitwise(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> AngleShift(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> AngleComparison(BinaryOperator op, const MetOperands& operands);

// bit[n] element by element; shifts move bits toward higher (<<) or lower (>>)
// indices and drop those that leave; ++ puts the right operand above the left.
Outcome<ClassicalValue> BitRegisterBitwise(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> BitRegisterShift(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> BitRegisterEquality(BinaryOperator op, const MetOperands& operands);
Outcome<ClassicalValue> BitRegisterConcatenation(BinaryOperator op, const MetOperands& operands);

// && || and the bitwise & | ^ of two truth values.
Outcome<ClassicalValue> BooleanLogic(BinaryOperator op, const MetOperands& operands);

}  // namespace zentrix::qasm
