/*
 * Checks the built-in functions and constants. Each row names a function, passes argument values
 * to CallBuiltinFunction and compares the result or error code with the row's expectation. A
 * second table looks constants up by name. A final test confirms that every scalar built-in tried
 * refuses an array argument, and that only sizeof reads one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math_constants.hpp"
#include "qasm/values/builtin_functions.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
using T = ClassicalType;
namespace code = qasm_code;


// One call: the label is the trace message, name selects the built-in, and expected holds either
// the resulting value or the error code the call must fail with, as the rows fill it both ways.
struct CallCase {
  const char* label;
  const char* name;
  std::vector<ClassicalValue> arguments;
  Expected expected;
};

// Values from the language's table of built-in functions and its examples.
TEST(BuiltinFunctions, ComputeTheLanguagesValues) {
  // A 3 by 2 int[8] array of six zeros. sizeof gives its first dimension, 3, and dimension 1 gives
  // 2. Dimension 2 lies past its rank, so it gives kInvalidArrayIndex.
  const ClassicalValue matrix = ClassicalValue::Array(T::Array(T::Int(8), {3, 2}), std::vector<ClassicalValue>(6, I(0, 8)));
  // Worked values: exp(i pi) keeps sin(pi) in double, about 1.22e-16, as its imaginary part. mod
  // takes the dividend's sign, so mod(-5, 3) is -2. rotl of uint[6] 37 (100101) by 3 gives 101100,
  // which is 44, and rotr by 9 turns by 9 mod 6 = 3 back to 37. A negative rotl count turns right.
  const CallCase cases[] = {
      {"sin(pi / 2)", "sin", {F(kPi / 2)}, F(1.0)},
      {"cos(angle[4] pi)", "cos", {A(8, 4)}, F(-1.0)},
      {"tan(0)", "tan", {I(0)}, F(0.0)},
      {"arctan(1)", "arctan", {F(1.0)}, F(kPi / 4)},
      {"arcsin(1)", "arcsin", {F(1.0)}, F(kPi / 2)},
      {"arccos(-1)", "arccos", {F(-1.0)}, F(kPi)},
      {"exp(float[32] 0)", "exp", {F(0.0, 32)}, F(1.0, 32)},
      {"exp(i pi)", "exp", {Z({0.0, kPi})}, Z({-1.0, 1.2246467991473532e-16})},
      {"log(1)", "log", {F(1.0)}, F(0.0)},
      {"sqrt(4)", "sqrt", {I(4)}, F(2.0)},
      {"sqrt(-1.0) is NaN", "sqrt", {F(-1.0)}, F(std::nan(""))},
      {"sqrt(-1 + 0im)", "sqrt", {Z({-1.0, 0.0})}, Z({0.0, 1.0})},
      {"ceiling(-2.5)", "ceiling", {F(-2.5)}, F(-2.0)},
      {"floor(-2.5)", "floor", {F(-2.5)}, F(-3.0)},
      {"mod(5, 3)", "mod", {I(5), I(3)}, I(2)},
      {"mod(-5, 3)", "mod", {I(-5), I(3)}, I(-2)},
      {"mod(5.5, 2)", "mod", {F(5.5), I(2)}, F(1.5)},
      {"mod(5, 0)", "mod", {I(5), I(0)}, code::kDivideByZero},
      {"mod(complex, 2)", "mod", {Z({1.0, 2.0}), I(2)}, code::kInvalidDataType},
      {"popcount(\"0010_1010\")", "popcount", {Bits("0010_1010")}, U(3)},
      {"popcount(uint[6] 37)", "popcount", {U(37, 6)}, U(3)},
      {"popcount(1.0)", "popcount", {F(1.0)}, code::kInvalidDataType},
      {"rotl(\"0010_1010\", 3)", "rotl", {Bits("0010_1010"), I(3)}, Bits("0101_0001")},
      {"rotl(\"10001111\", 2)", "rotl", {Bits("10001111"), I(2)}, Bits("00111110")},
      {"rotr(\"0101_0001\", 3)", "rotr", {Bits("0101_0001"), I(3)}, Bits("0010_1010")},
      {"rotl(b, -3) == rotr(b, 3)", "rotl", {Bits("0101_0001"), I(-3)}, Bits("0010_1010")},
      {"rotl(uint[6] 37, 3)", "rotl", {U(37, 6), I(3)}, U(44, 6)},
      {"rotr(uint[6] 44, 9)", "rotr", {U(44, 6), I(9)}, U(37, 6)},
      {"rotl(float, 1)", "rotl", {F(1.0), I(1)}, code::kInvalidDataType},
      {"real(2.5 + 3.5im)", "real", {Z({2.5, 3.5})}, F(2.5)},
      {"imag(float[32] components)", "imag", {Z({2.5, 3.5}, 32)}, F(3.5, 32)},
      {"real(3)", "real", {I(3)}, F(3.0)},
      {"sizeof(array[int[8], 3, 2])", "sizeof", {matrix}, U(3)},
      {"sizeof(a, 1)", "sizeof", {matrix, I(1)}, U(2)},
      {"sizeof(a, 2)", "sizeof", {matrix, I(2)}, code::kInvalidArrayIndex},
      {"sizeof(3)", "sizeof", {I(3)}, code::kArrayExpected},
      {"pow(2, 3)", "pow", {I(2), I(3)}, code::kFunctionNotDefined},
      {"sin(1, 2)", "sin", {I(1), I(2)}, code::kIncorrectParameterCount},
      {"mod(1)", "mod", {I(1)}, code::kIncorrectParameterCount},
  };
  for (const CallCase& c : cases) ExpectOutcome(c.expected, CallBuiltinFunction(c.name, c.arguments), c.label);
}

// Every spelling of pi, tau and euler is a 64-bit float, and the single letter e is not a constant
// name.
TEST(BuiltinFunctions, ConstantsAreFloat64) {
  const std::pair<const char*, double> constants[] = {
      {"pi", kPi}, {"π", kPi}, {"PI", kPi}, {"tau", 2 * kPi}, {"τ", 2 * kPi}, {"euler", std::numbers::e}, {"ℇ", std::numbers::e}};
  for (const auto& [name, value] : constants) {
    const ClassicalValue* constant = FindBuiltinConstant(name);
    ASSERT_NE(nullptr, constant) << name;
    EXPECT_EQ(F(value, 64), *constant) << name;
  }
  EXPECT_EQ(nullptr, FindBuiltinConstant("e"));
}

// Only sizeof reads an array; the other built-ins compute on scalars.
TEST(BuiltinFunctions, OnlySizeofReadsAnArray) {
  // A one-dimensional int[8] array of two elements, so sizeof gives 2 while each scalar built-in
  // answers kFeatureNotSupported.
  const ClassicalValue a = ClassicalValue::Array(T::Array(T::Int(8), {2}), {I(1, 8), I(2, 8)});
  for (const char* name : {"real", "sqrt", "sin", "popcount"}) {
    EXPECT_EQ(code::kFeatureNotSupported, CallBuiltinFunction(name, std::vector<ClassicalValue>{a}).code()) << name;
  }
  ExpectOutcome(U(2), CallBuiltinFunction("sizeof", std::vector<ClassicalValue>{a}), "sizeof");
}

}  // namespace
}  // namespace zentrix::qasm
