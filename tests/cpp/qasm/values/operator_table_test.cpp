/*
 * Checks binary and unary operator evaluation on classical values against tables of cases. Each
 * case pairs operands and an operator with either an expected value or a refusal code. Check sends
 * each case through ApplyBinary and hands the outcome to ExpectOutcome, which compares the exact
 * type and payload or just the code. The groups cover C99-style integers, floats and complex
 * numbers, angles as unsigned bit patterns, bit registers and truth values, concatenation, and
 * unary operators. CompoundAssign and Declare chain an operator result into the implicit
 * conversion to a declared type, so later tests can check the width a statement finally stores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/math_constants.hpp"
#include "qasm/values/conversion_table.hpp"
#include "qasm/values/operator_table.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
using T = ClassicalType;
using enum BinaryOperator;
namespace code = qasm_code;


// One row of a binary table: the label names the case in failure messages, and expected holds
// either the result value, whose type must match exactly, or the refusal code the operation must
// return.
struct BinaryCase {
  const char* label;
  ClassicalValue left;
  BinaryOperator op;
  ClassicalValue right;
  Expected expected;
};

// Runs every row in table order; an ASSERT failing inside ExpectOutcome returns only from that
// call, so later rows still run and report.
void Check(std::span<const BinaryCase> cases) {
  for (const BinaryCase& c : cases) ExpectOutcome(c.expected, ApplyBinary(c.op, c.left, c.right), c.label);
}

// C99 with a 64-bit int: operands narrower than int are promoted to int, then
// the usual arithmetic conversions pick the common type (unsigned wins at equal
// rank); / and % truncate toward zero; unsigned arithmetic wraps modulo 2^64.
TEST(OperatorTable, IntegersFollowC99) {
  // Division and remainder truncate toward zero, so -5 % 3 is -2 and 7 % -2 is 1. Int and uint
  // share a rank, so uint 0 - int 1 becomes unsigned and wraps to 2^64 - 1, while int[8] and
  // uint[8] both promote to int, which is why 200 + 100 is an int 300 and int[8] -1 < uint[8] 1 is
  // true. A negative exponent truncates the reciprocal: 2 ** -1 is 0, only 1 and -1 stay nonzero,
  // and 0 ** -1 is a division by zero. A shift by 64 gives 0 to the left and keeps -1 to the
  // right, and a negative count is refused.
  const BinaryCase cases[] = {
      {"5 % 3", I(5), Modulo, I(3), I(2)},
      {"-5 % 3", I(-5), Modulo, I(3), I(-2)},
      {"7 % -2", I(7), Modulo, I(-2), I(1)},
      {"3 / 2", I(3), Divide, I(2), I(1)},
      {"-7 / 2", I(-7), Divide, I(2), I(-3)},
      {"uint 7 / uint 2", U(7), Divide, U(2), U(3)},
      {"1 / 0", I(1), Divide, I(0), code::kDivideByZero},
      {"1 % 0", I(1), Modulo, I(0), code::kDivideByZero},
      {"uint 1 / 0", U(1), Divide, U(0), code::kDivideByZero},
      {"INT64_MIN / -1 wraps", I(INT64_MIN), Divide, I(-1), I(INT64_MIN)},
      {"INT64_MIN % -1", I(INT64_MIN), Modulo, I(-1), I(0)},
      {"uint[8] 200 + uint[8] 100: promoted to int", U(200, 8), Add, U(100, 8), I(300)},
      {"int[8] 127 + 1", I(127, 8), Add, I(1), I(128)},
      {"uint 0 - 1 wraps", U(0), Subtract, I(1), U(UINT64_MAX)},
      {"uint[64] 0 - 1", U(0, 64), Subtract, U(1, 64), U(UINT64_MAX, 64)},
      {"int[64] + int keeps the designator", I(1, 64), Add, I(2), I(3, 64)},
      {"int + int[64] keeps the designator", I(2), Add, I(1, 64), I(3, 64)},
      {"uint[64] max * uint 2 wraps in uint[64]", U(UINT64_MAX, 64), Multiply, U(2), U(UINT64_MAX - 1, 64)},
      {"int[64] -1 < uint[64] 0: converted to unsigned", I(-1, 64), Less, U(0, 64), B(false)},
      {"int * uint is uint", I(-2), Multiply, U(3), U(static_cast<uint64_t>(-6))},
      {"int max + 1 wraps", I(INT64_MAX), Add, I(1), I(INT64_MIN)},
      {"true + true", B(true), Add, B(true), I(2)},
      {"2 ** 10", I(2), Power, I(10), I(1024)},
      {"3 ** 3", I(3), Power, I(3), I(27)},
      {"(-2) ** 3", I(-2), Power, I(3), I(-8)},
      {"2 ** 64 wraps", I(2), Power, I(64), I(0)},
      {"2 ** -1", I(2), Power, I(-1), I(0)},
      {"(-1) ** -3", I(-1), Power, I(-3), I(-1)},
      {"1 ** -5", I(1), Power, I(-5), I(1)},
      {"0 ** -1", I(0), Power, I(-1), code::kDivideByZero},
      {"12 & 10", I(12), BitAnd, I(10), I(8)},
      {"12 | 10", I(12), BitOr, I(10), I(14)},
      {"12 ^ 10", I(12), BitXor, I(10), I(6)},
      {"-1 & uint[8] 255", I(-1), BitAnd, U(255, 8), I(255)},
      {"1 << 3", I(1), ShiftLeft, I(3), I(8)},
      {"-8 >> 1", I(-8), ShiftRight, I(1), I(-4)},
      {"uint max >> 63", U(UINT64_MAX), ShiftRight, I(63), U(1)},
      {"1 << 64", I(1), ShiftLeft, I(64), I(0)},
      {"-1 >> 64", I(-1), ShiftRight, U(64), I(-1)},
      {"uint[8] 128 << 1: promoted", U(128, 8), ShiftLeft, I(1), I(256)},
      {"1 << -1", I(1), ShiftLeft, I(-1), code::kNonNegativeIntegerExpected},
      {"-1 < 1", I(-1), Less, I(1), B(true)},
      {"-1 < uint 1: converted to unsigned", I(-1), Less, U(1), B(false)},
      {"int[8] -1 < uint[8] 1: both promoted to int", I(-1, 8), Less, U(1, 8), B(true)},
      {"3 >= 3", I(3), GreaterEqual, I(3), B(true)},
      {"3 != 3", I(3), NotEqual, I(3), B(false)},
      {"true == 1", B(true), Equal, I(1), B(true)},
  };
  Check(cases);
}

// A float result keeps the wider of the written widths, and an int operand takes the float's
// width, so float[32] * int stays float[32]. Comparisons follow IEEE rules, so every comparison
// with NaN is false except !=. Complex supports arithmetic and equality but not ordering or
// remainder, and float has no & or <<.
TEST(OperatorTable, FloatsAndComplexNumbers) {
  // With a = 10+5i and b = -2-7i, a * b is (-20 + 35) + (-70 - 10)i = 15 - 80i, and a / b is a
  // times the conjugate -2+7i over |b|^2 = 53, which gives (-55 + 60i) / 53.
  const std::complex<double> a(10.0, 5.0);
  const std::complex<double> b(-2.0, -7.0);
  const BinaryCase cases[] = {
      {"3.0 / 2", F(3.0), Divide, I(2), F(1.5)},
      {"float[32] + float[32]", F(0.1, 32), Add, F(0.2, 32), F(static_cast<double>(0.1f + 0.2f), 32)},
      {"float[32] + float[64]", F(0.5, 32), Add, F(0.25, 64), F(0.75, 64)},
      {"float[32] * int", F(1.5, 32), Multiply, I(3), F(4.5, 32)},
      // float and float[64] are held alike: the written width names the result.
      {"float[64] * float", F(1.5, 64), Multiply, F(0.5), F(0.75, 64)},
      {"float + float[64]", F(0.5), Add, F(0.25, 64), F(0.75, 64)},
      {"float[32] ** float[32]", F(2.0, 32), Power, F(0.5, 32), F(static_cast<double>(std::sqrt(2.0f)), 32)},
      {"float[32] % float[32]", F(5.5, 32), Modulo, F(2.0, 32), F(1.5, 32)},
      {"float[32] <= float[32]", F(0.1, 32), LessEqual, F(0.1, 32), B(true)},
      {"5.5 % 2", F(5.5), Modulo, I(2), F(1.5)},
      {"1.0 / 0.0", F(1.0), Divide, F(0.0), F(std::numeric_limits<double>::infinity())},
      {"2.0 ** 0.5", F(2.0), Power, F(0.5), F(std::sqrt(2.0))},
      {"nan == nan", F(kNaN), Equal, F(kNaN), B(false)},
      {"nan != nan", F(kNaN), NotEqual, F(kNaN), B(true)},
      {"nan < 1", F(kNaN), Less, I(1), B(false)},
      {"1 == 1.0", I(1), Equal, F(1.0), B(true)},
      {"2.5 > 2", F(2.5), Greater, I(2), B(true)},
      {"a + b", Z(a), Add, Z(b), Z({8.0, -2.0})},
      {"a - b", Z(a), Subtract, Z(b), Z({12.0, 12.0})},
      {"a * b", Z(a), Multiply, Z(b), Z({15.0, -80.0})},
      {"a / b", Z(a), Divide, Z(b), Z({-55.0 / 53.0, 60.0 / 53.0})},
      {"a ** b", Z(a), Power, Z(b), Z({0.10694695640729072, 0.17536481119721312})},
      {"complex + int", Z({1.0, 1.0}), Add, I(2), Z({3.0, 1.0})},
      {"complex == float", Z({2.0, 0.0}), Equal, F(2.0), B(true)},
      {"complex < complex", Z(a), Less, Z(b), code::kFeatureNotSupported},
      {"complex % int", Z(a), Modulo, I(2), code::kFeatureNotSupported},
      {"float & float", F(1.0), BitAnd, F(1.0), code::kFeatureNotSupported},
      {"float << 1", F(1.0), ShiftLeft, I(1), code::kFeatureNotSupported},
  };
  Check(cases);
}

// The language's worked examples for angle[4]: a = "0111", b = "0001", c = "1010".
TEST(OperatorTable, AnglesAreUnsignedArithmeticOnTheirBits) {
  // An angle[4] pattern k stands for k/16 of a full turn, so 8 is pi; two is a uint[4] scalar, not
  // an angle.
  const ClassicalValue a = A(7, 4);
  const ClassicalValue b = A(1, 4);
  const ClassicalValue c = A(10, 4);
  const ClassicalValue two = U(2, 4);
  // Results wrap modulo 2^4: b - a is 1 - 7 = -6, stored as 10; two * c is 20, stored as 4; a * -1
  // is 16 - 7 = 9. An angle divided by an angle gives a plain uint[4] ratio (10 / 1 = 10), while a
  // power or a float operand converts to radians first, so pattern 8 plus 0.5 gives pi + 0.5 as a
  // float. Mixed widths combine in the wider one by shifting the narrow pattern up: angle[4] 1
  // becomes 16 in angle[8], so the sum is 17.
  const BinaryCase cases[] = {
      {"a + b", a, Add, b, A(8, 4)},
      {"b - a", b, Subtract, a, A(10, 4)},
      {"a / two", a, Divide, two, A(3, 4)},
      {"two * c", two, Multiply, c, A(4, 4)},
      {"c * two", c, Multiply, two, A(4, 4)},
      {"c / b", c, Divide, b, U(10, 4)},
      {"\"1001\" << 2", A(9, 4), ShiftLeft, I(2), A(4, 4)},
      {"\"1001\" >> 2", A(9, 4), ShiftRight, I(2), A(2, 4)},
      {"a & c", a, BitAnd, c, A(2, 4)},
      {"a | c", a, BitOr, c, A(15, 4)},
      {"a ^ c", a, BitXor, c, A(13, 4)},
      {"a & angle[8]", a, BitAnd, A(1, 8), code::kDataSizeMismatch},
      {"angle[20] pi/2 + pi", A(1 << 18, 20), Add, A(1 << 19, 20), A((1 << 18) + (1 << 19), 20)},
      {"angle[8] + angle[4] widens", A(1, 8), Add, A(1, 4), A(17, 8)},
      {"a / 0", a, Divide, U(0, 4), code::kDivideByZero},
      {"a / angle 0", a, Divide, A(0, 4), code::kDivideByZero},
      {"a * -1 is -a", a, Multiply, I(-1), A(9, 4)},
      {"angle[20] ** angle[20]", A(1 << 18, 20), Power, A(1 << 19, 20), F(std::pow(kPi / 2, kPi))},
      {"angle + float in radians", A(8, 4), Add, F(0.5), F(kPi + 0.5)},
      {"angle[32] pi == pi", A(uint64_t{1} << 31, 32), Equal, F(kPi), B(true)},
      {"c > a", c, Greater, a, B(true)},
      {"angle[4] pi % 1.0 in radians", A(8, 4), Modulo, F(1.0), F(std::fmod(kPi, 1.0))},
  };
  Check(cases);
}

TEST(OperatorTable, BitRegistersAndTruthValues) {
  // Shifts keep the register width, so bits pushed past the top are lost: 10001111 << 1 drops the
  // leading 1, and a shift of 9 clears all eight bits. Bitwise operators need equal widths, but
  // equality and ordering compare the numbers, so 0101 equals 101. Arithmetic turns a register
  // into an int (0101 + 1 is int 6) and refuses registers wider than 64 bits, although equality
  // still works for them. Concatenation puts the left operand in the high bits, and logical
  // operators treat any nonzero int, float or register as true.
  const ClassicalValue a = Bits("10001111");
  const ClassicalValue b = Bits("01110000");
  const BinaryCase cases[] = {
      {"a << 1", a, ShiftLeft, I(1), Bits("00011110")},
      {"a >> 3", a, ShiftRight, U(3), Bits("00010001")},
      {"a << 9", a, ShiftLeft, I(9), Bits("00000000")},
      {"a | b", a, BitOr, b, Bits("11111111")},
      {"a & b", a, BitAnd, b, Bits("00000000")},
      {"a ^ b", a, BitXor, b, Bits("11111111")},
      {"\"0101\" | \"11\"", Bits("0101"), BitOr, Bits("11"), code::kDataSizeMismatch},
      {"\"0101\" == \"101\"", Bits("0101"), Equal, Bits("101"), B(true)},
      {"\"0101\" != \"0100\"", Bits("0101"), NotEqual, Bits("0100"), B(true)},
      {"\"11\" == 3", Bits("11"), Equal, I(3), B(true)},
      {"\"100\" > 3", Bits("100"), Greater, I(3), B(true)},
      {"\"0101\" + 1", Bits("0101"), Add, I(1), I(6)},
      {"bit[65] + 1: too wide for a number", Bits(std::string(65, '1').c_str()), Add, I(1), code::kFeatureNotSupported},
      {"bit[65] == bit[65]", Bits(std::string(65, '1').c_str()), Equal, Bits(std::string(65, '1').c_str()), B(true)},
      {"\"01\" ++ \"1\"", Bits("01"), Concatenate, Bits("1"), Bits("101")},
      {"true && false", B(true), LogicalAnd, B(false), B(false)},
      {"2 && 0.5", I(2), LogicalAnd, F(0.5), B(true)},
      {"0 || \"000\"", I(0), LogicalOr, Bits("000"), B(false)},
      {"bit & bit", ClassicalValue::Bit(true), BitAnd, ClassicalValue::Bit(true), B(true)},
      {"bool ^ bool", B(true), BitXor, B(true), B(false)},
      {"complex && true", Z({1.0, 0.0}), LogicalAnd, B(true), code::kFeatureNotSupported},
      {"int + array", I(1), Add, ClassicalValue::Array(T::Array(T::Int(), {1}), {I(1)}), code::kFeatureNotSupported},
  };
  Check(cases);
}

TEST(OperatorTable, ConcatenatesOneDimensionalArraysOfOneType) {
  // Array concatenation needs the same element type: int[8] arrays of lengths 2 and 1 join into
  // length 3 in order, but int[8] with int[16] is a size mismatch.
  const ClassicalValue first = ClassicalValue::Array(T::Array(T::Int(8), {2}), {I(0, 8), I(1, 8)});
  const ClassicalValue second = ClassicalValue::Array(T::Array(T::Int(8), {1}), {I(2, 8)});
  const ClassicalValue joined = ClassicalValue::Array(T::Array(T::Int(8), {3}), {I(0, 8), I(1, 8), I(2, 8)});
  ExpectOutcome(joined, ApplyBinary(Concatenate, first, second), "first ++ second");
  const ClassicalValue other = ClassicalValue::Array(T::Array(T::Int(16), {1}), {I(2, 16)});
  EXPECT_EQ(code::kDataSizeMismatch, ApplyBinary(Concatenate, first, other).code());
}

// A float or complex scalar joins only as an array element, of no dimension;
// integers and bools join only as bit registers.
TEST(OperatorTable, ConcatenationOfScalars) {
  const BinaryCase cases[] = {
      {"complex ++ complex", Z({1.0, 2.0}), Concatenate, Z({3.0, 0.0}), code::kDataSizeMismatch},
      {"float ++ complex", F(0.5), Concatenate, Z({3.0, 0.0}), code::kDataSizeMismatch},
      {"int ++ int", I(1), Concatenate, I(2), code::kFeatureNotSupported},
      {"bool ++ bool", B(true), Concatenate, B(false), code::kFeatureNotSupported},
      {"array ++ int", ClassicalValue::Array(T::Array(T::Int(), {1}), {I(1)}), Concatenate, I(2), code::kDataSizeMismatch},
  };
  Check(cases);
}

// The unary counterpart of BinaryCase, checked with ApplyUnary in the loop below.
struct UnaryCase {
  const char* label;
  UnaryOperator op;
  ClassicalValue operand;
  Expected expected;
};

TEST(OperatorTable, UnaryOperators) {
  using enum UnaryOperator;
  // Operands narrower than int promote first, so ~uint[8] 5 and -int[8] -128 give int results -6
  // and 128. Full-width uint and angle operands keep their type and wrap: -uint 1 is 2^64 - 1,
  // ~angle[4] 1 is 1110 = 14, and -angle[4] 2 is 16 - 2 = 14. Logical not reads zero, the zero
  // angle and all-zero registers as false; complex has no truth value.
  const UnaryCase cases[] = {
      {"~5", BitNot, I(5), I(-6)},
      {"~uint[8] 5: promoted", BitNot, U(5, 8), I(-6)},
      {"~uint 5", BitNot, U(5), U(~uint64_t{5})},
      {"~\"0101\"", BitNot, Bits("0101"), Bits("1010")},
      {"~angle[4] 1", BitNot, A(1, 4), A(14, 4)},
      {"~true", BitNot, B(true), B(false)},
      {"~bit 0", BitNot, ClassicalValue::Bit(false), ClassicalValue::Bit(true)},
      {"~1.0", BitNot, F(1.0), code::kFeatureNotSupported},
      {"-uint 1", Negate, U(1), U(UINT64_MAX)},
      {"-int[8] -128: promoted", Negate, I(-128, 8), I(128)},
      {"-2.5", Negate, F(2.5, 32), F(-2.5, 32)},
      {"-(1+2im)", Negate, Z({1.0, 2.0}), Z({-1.0, -2.0})},
      {"-angle[4] pi/4", Negate, A(2, 4), A(14, 4)},
      {"-angle 0", Negate, A(0, 4), A(0, 4)},
      {"!0", LogicalNot, I(0), B(true)},
      {"!angle 0", LogicalNot, A(0, 4), B(true)},
      {"!\"010\"", LogicalNot, Bits("010"), B(false)},
      {"!complex", LogicalNot, Z({0.0, 0.0}), code::kFeatureNotSupported},
  };
  for (const UnaryCase& c : cases) ExpectOutcome(c.expected, ApplyUnary(c.op, c.operand), c.label);
}

// A statement as the evaluator will run it: `x op= y` is the binary operator
// followed by the implicit conversion to x's declared type.
Outcome<ClassicalValue> CompoundAssign(const ClassicalValue& x, std::string_view op, const ClassicalValue& y) {
  // The looked-up operator is dereferenced directly, so op must be a compound-assignment spelling
  // such as +=. The result is computed in the promoted type and only then narrowed to x's type; a
  // refusal from either step is returned unchanged.
  const Outcome<ClassicalValue> result = ApplyBinary(*CompoundAssignmentOperator(op), x, y);
  if (!result) return result;
  return Convert(*result, x.Type(), ConversionKind::Implicit);
}

// Passes a refusal through untouched, so nested Declare calls and operator results chain with the
// first failure surfacing.
Outcome<ClassicalValue> Declare(const ClassicalType& type, const Outcome<ClassicalValue>& value) {
  if (!value) return value;
  return Convert(*value, type, ConversionKind::Implicit);
}

// The values a program computes for the statements in the comments.
TEST(OperatorTable, StatementsKeepDeclaredWidths) {
  using enum UnaryOperator;
  // uint[8] 255 + 1 computes int 256 and the implicit conversion keeps the low 8 bits, giving 0;
  // likewise int[8] 127 + 1 is int 128, stored as -128, and 5 ^ 255 is int 250, which fits
  // uint[8].
  ExpectOutcome(U(0, 8), CompoundAssign(U(255, 8), "+=", I(1)), "uint[8] k = 255; k += 1;");
  ExpectOutcome(I(-128, 8), CompoundAssign(I(127, 8), "+=", I(1)), "int[8] g = 127; g += 1;");
  ExpectOutcome(U(250, 8), CompoundAssign(U(5, 8), "^=", U(255, 8)), "uint[8] m = 5; m ^= 255;");
  // Conversions between int[8] and uint[8] reinterpret the same 8 bits, so 255 reads as -1 and -1
  // as 255.
  ExpectOutcome(I(-1, 8), Declare(T::Int(8), U(255, 8)), "uint[8] a = 255; int[8] b = a;");
  ExpectOutcome(U(255, 8), Declare(T::UInt(8), Declare(T::Int(8), ApplyUnary(Negate, I(1)))),
                "int[8] d = -1; uint[8] e = d;");
  // The register 100 fills all three bits of int[3], the top one being the sign, so it reads as
  // -4.
  ExpectOutcome(I(-4, 3), Declare(T::Int(3), Bits("100")), "int[3] z = \"100\";");
  // The value 2.55 goes to the nearest pattern, 3, rather than truncating to 2.
  ExpectOutcome(A(3, 4), Declare(T::Angle(4), F(1.0)), "angle[4] a = 1.0;");  // 16 / 2pi = 2.55
  // The cast truncates 2.7 to int 2 before the float[64] declaration sees it.
  ExpectOutcome(F(2.0, 64), Declare(T::Float(64), Convert(F(2.7), T::Int(), ConversionKind::Cast)),
                "float[64] f = int(2.7);");
  // A cast to uint[8] keeps 300 modulo 256, which is 44.
  ExpectOutcome(U(44, 8), Convert(I(300), T::UInt(8), ConversionKind::Cast), "uint[8](300)");
  ExpectOutcome(I(2), Declare(T::Int(), ApplyBinary(Modulo, I(5), I(3))), "int n = 5 % 3;");
  ExpectOutcome(I(-6), Declare(T::Int(), ApplyUnary(BitNot, I(5))), "int n = ~5;");
  // Power binds tighter than unary minus, so negation applies to the already computed 2 ** 2 = 4.
  ExpectOutcome(I(-4), ApplyUnary(Negate, *ApplyBinary(Power, I(2), I(2))), "-2 ** 2 is -(2 ** 2)");
  // 3 / 2 is integer division, giving 1 before the float conversion, so the result is 1.0 rather
  // than 1.5.
  ExpectOutcome(F(1.0, 64), Declare(T::Float(64), ApplyBinary(Divide, I(3), I(2))), "float[64] f = 3 / 2;");
  // 7 * pi/8 is 7/16 of a turn, and 7/16 of the 256 patterns of angle[8] is 112; value() assumes
  // the division succeeds.
  ExpectOutcome(A(112, 8), Declare(T::Angle(8), ApplyBinary(Multiply, I(7), ApplyBinary(Divide, F(kPi), I(8)).value())),
                "angle[8] my_angle = 7 * (pi / 8);");
}

// Spellings map both ways. A compound assignment is only an arithmetic or bitwise operator
// followed by =, so comparisons ending in =, plain =, and the logical and concatenation forms give
// no operator.
TEST(Operators, SpellingsAndCompoundAssignments) {
  EXPECT_EQ(Power, BinaryOperatorFromText("**"));
  EXPECT_EQ(Concatenate, BinaryOperatorFromText("++"));
  EXPECT_EQ(std::nullopt, BinaryOperatorFromText("="));
  EXPECT_EQ(UnaryOperator::BitNot, UnaryOperatorFromText("~"));
  EXPECT_EQ("<<", OperatorText(ShiftLeft));
  const std::pair<const char*, std::optional<BinaryOperator>> compound[] = {
      {"+=", Add}, {"**=", Power}, {"<<=", ShiftLeft}, {"^=", BitXor}, {"%=", Modulo},
      {"<=", std::nullopt}, {">=", std::nullopt}, {"==", std::nullopt}, {"!=", std::nullopt},
      {"&&=", std::nullopt}, {"=", std::nullopt}, {"++=", std::nullopt},
  };
  for (const auto& [text, op] : compound) EXPECT_EQ(op, CompoundAssignmentOperator(text)) << text;
}

// Builds a one-dimensional int[8] array whose length is the number of values given, each made with
// I(v, 8).
ClassicalValue Int8Array(std::vector<int64_t> values) {
  std::vector<ClassicalValue> elements;
  for (const int64_t v : values) elements.push_back(I(v, 8));
  return ClassicalValue::Array(T::Array(T::Int(8), {values.size()}), std::move(elements));
}

// Unary minus negates each element in the element's own width: -(-128) wraps
// back to -128 in int[8], as C's conversion to int8_t gives.
TEST(OperatorTable, UnaryMinusNegatesEachElementInItsWidth) {
  // 128 - 256 is -128, the wrapped result of negating -128, because array elements are not
  // promoted to int as the scalar case is; bitwise not is refused for arrays.
  ExpectOutcome(Int8Array({-1, 128 - 256, 0}), ApplyUnary(UnaryOperator::Negate, Int8Array({1, -128, 0})), "-int[8]s");
  const ClassicalValue angles = ClassicalValue::Array(T::Array(T::Angle(4), {2}), {A(8, 4), A(4, 4)});
  // -pi is pi, -pi/2 is 3*pi/2: the 4-bit patterns 16 - 8 and 16 - 4.
  const ClassicalValue negated = ClassicalValue::Array(T::Array(T::Angle(4), {2}), {A(8, 4), A(12, 4)});
  ExpectOutcome(negated, ApplyUnary(UnaryOperator::Negate, angles), "-angles");
  EXPECT_EQ(code::kFeatureNotSupported, ApplyUnary(UnaryOperator::BitNot, Int8Array({1})).code());
}

// Arrays of any rank join along their first dimension when the rest agree.
TEST(OperatorTable, ConcatenationJoinsTheFirstDimension) {
  // Builds an int[8] array of shape rows x columns whose elements, in storage order, are 0 through
  // rows * columns - 1.
  const auto matrix = [](std::size_t rows, std::size_t columns) {
    std::vector<ClassicalValue> elements;
    for (std::size_t k = 0; k < rows * columns; ++k) elements.push_back(I(static_cast<int64_t>(k), 8));
    return ClassicalValue::Array(T::Array(T::Int(8), {rows, columns}), std::move(elements));
  };
  // The expected 3x3 array is the 2x3 elements followed by the 1x3 elements, so joining on the
  // first dimension appends whole rows in row-major order.
  std::vector<ClassicalValue> joined = matrix(2, 3).Elements();
  const std::vector<ClassicalValue> tail = matrix(1, 3).Elements();
  joined.insert(joined.end(), tail.begin(), tail.end());
  ExpectOutcome(ClassicalValue::Array(T::Array(T::Int(8), {3, 3}), std::move(joined)),
                ApplyBinary(BinaryOperator::Concatenate, matrix(2, 3), matrix(1, 3)), "2x3 ++ 1x3");
  // Differing trailing dimensions (3 columns against 2) or differing rank give a size mismatch.
  EXPECT_EQ(code::kDataSizeMismatch, ApplyBinary(BinaryOperator::Concatenate, matrix(2, 3), matrix(2, 2)).code());
  EXPECT_EQ(code::kDataSizeMismatch, ApplyBinary(BinaryOperator::Concatenate, matrix(2, 3), Int8Array({1})).code());
}

// An integer combines with an angle's n-bit pattern.
TEST(OperatorTable, AnAngleCombinesBitwiseWithAnIntegerPattern) {
  // The integer supplies a bit pattern cut to the angle's width: 0b1110 & 0b1011 is 0b1010, and 28
  // is 0b11100, whose low four bits 1100 xor 1010 give 0110.
  ExpectOutcome(A(1, 64), ApplyBinary(BinaryOperator::BitOr, A(0, 64), I(1)), "angle | 1");
  ExpectOutcome(A(0b1010, 4), ApplyBinary(BinaryOperator::BitAnd, A(0b1110, 4), U(0b1011)), "angle[4] & 11");
  ExpectOutcome(A(0b0110, 4), ApplyBinary(BinaryOperator::BitXor, A(0b1010, 4), I(0b11100)), "angle[4] ^ 28: low 4 bits");
}

}  // namespace
}  // namespace zentrix::qasm
