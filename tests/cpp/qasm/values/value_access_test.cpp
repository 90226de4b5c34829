/*
 * Checks bit slicing of integers, angles and bit registers, and element access on arrays. BitAt
 * and BitsAt read bits at given positions, WithBits returns a copy with bits written, and
 * ArrayElement and WithArrayElement read or replace an element or sub-array by a list of indices.
 * Negative positions count from the end, and failures come back as refusal codes that
 * ExpectOutcome compares.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qasm/values/value_access.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
using T = ClassicalType;
namespace code = qasm_code;

// Lists first, first + step, and so on up to last inclusive, counting down when step is negative,
// so Range(-16, 1, -1) gives the sixteen positions -16 through -1.
std::vector<int64_t> Range(int64_t first, int64_t step, int64_t last) {
  std::vector<int64_t> positions;
  for (int64_t i = first; step > 0 ? i <= last : i >= last; i += step) positions.push_back(i);
  return positions;
}

// The language's examples of bit slicing on `int[32] myInt = 15;`.
TEST(ValueAccess, BitsOfIntegersAndRegisters) {
  // myInt holds 15, so only bits 0 to 3 are set. The even positions 0 to 30 give a 16-bit register
  // with the first position rightmost, where bits 0 and 2 read as 0011. Writing 1010 at positions
  // 4 to 7 puts the register's bit 0 at position 4, giving 0xA0 | 0x0F = 0xAF. Negative positions
  // run from -1, bit 31, down to -32, so 32 and -33 are out of range.
  const ClassicalValue myInt = I(15, 32);
  ExpectOutcome(ClassicalValue::Bit(true), BitAt(myInt, 0), "myInt[0]");
  ExpectOutcome(ClassicalValue::Bit(false), BitAt(myInt, 31), "myInt[31]");
  ExpectOutcome(ClassicalValue::Bit(false), BitAt(myInt, -1), "myInt[-1]");
  ExpectOutcome(Bits("0000000000000011"), BitsAt(myInt, Range(0, 2, 31)), "myInt[0:2:31]");
  ExpectOutcome(Bits("0000000000000000"), BitsAt(myInt, Range(-16, 1, -1)), "myInt[-16:-1]");
  ExpectOutcome(I(0xAF, 32), WithBits(myInt, Range(4, 1, 7), Bits("1010")), "myInt[4:7] = \"1010\"");
  // Setting bit 3 of int[4] 7 gives 1111, which reads as -1 in a signed 4-bit width.
  ExpectOutcome(I(-1, 4), WithBits(I(7, 4), std::vector<int64_t>{3}, B(true)), "int[4] sign bit set");
  ExpectOutcome(Bits("1101"), WithBits(Bits("0101"), std::vector<int64_t>{-1}, ClassicalValue::Bit(true)), "c[-1] = 1");
  ExpectOutcome(ClassicalValue::Bit(true), BitAt(A(8, 4), 3), "angle[4] pi, bit 3");
  EXPECT_EQ(code::kInvalidArrayIndex, BitAt(myInt, 32).code());
  EXPECT_EQ(code::kInvalidArrayIndex, BitAt(myInt, -33).code());
  EXPECT_EQ(code::kBitSlicingNotSupported, BitAt(F(1.0), 0).code());
  EXPECT_EQ(code::kDataSizeMismatch, WithBits(myInt, Range(4, 1, 7), Bits("10")).code());
}

// The language's examples of array access.
TEST(ValueAccess, ArrayElementsAndSubArrays) {
  const ClassicalValue myArray =
      ClassicalValue::Array(T::Array(T::Int(32), {5}), {I(0, 32), I(1, 32), I(2, 32), I(3, 32), I(4, 32)});
  ExpectOutcome(I(4, 32), ArrayElement(myArray, std::vector<int64_t>{4}), "myArray[4]");
  ExpectOutcome(I(4, 32), ArrayElement(myArray, std::vector<int64_t>{-1}), "myArray[-1]");
  const ClassicalValue updated =
      ClassicalValue::Array(T::Array(T::Int(32), {5}), {I(0, 32), I(1, 32), I(2, 32), I(3, 32), I(10, 32)});
  // The int 10 is stored in the element type, so the result equals an array built from I(10, 32).
  ExpectOutcome(updated, WithArrayElement(myArray, std::vector<int64_t>{4}, I(10)), "myArray[4] = 10");

  const T multiType = T::Array(T::Float(32), {3, 2});
  std::vector<ClassicalValue> values;
  for (const double x : {1.1, 1.2, 2.1, 2.2, 3.1, 3.2}) values.push_back(F(x, 32));
  const ClassicalValue multiDim = ClassicalValue::Array(multiType, values);
  // Elements are stored row-major: [0, 1] is the second value, [-1, -1] the last, and a single
  // index on a 3x2 array yields that row as a 2-element array.
  ExpectOutcome(F(1.2, 32), ArrayElement(multiDim, std::vector<int64_t>{0, 1}), "multiDim[0, 1]");
  ExpectOutcome(F(3.2, 32), ArrayElement(multiDim, std::vector<int64_t>{-1, -1}), "multiDim[-1, -1]");
  ExpectOutcome(ClassicalValue::Array(T::Array(T::Float(32), {2}), {F(2.1, 32), F(2.2, 32)}),
                ArrayElement(multiDim, std::vector<int64_t>{1}), "multiDim[1]");
  // [-1, 1] is [2, 1], the sixth stored value.
  values[5] = F(0.0, 32);
  ExpectOutcome(ClassicalValue::Array(multiType, values), WithArrayElement(multiDim, std::vector<int64_t>{-1, 1}, F(0.0)),
                "multiDim[-1, 1] = 0.0");

  // bb[0] = aa copies a row; a scalar or a row of another length does not fit.
  const ClassicalValue aa = ClassicalValue::Array(T::Array(T::Int(8), {3}), {I(1, 8), I(2, 8), I(3, 8)});
  const ClassicalValue bb = ClassicalValue::Array(T::Array(T::Int(8), {2, 3}), std::vector<ClassicalValue>(6, I(0, 8)));
  ExpectOutcome(ClassicalValue::Array(T::Array(T::Int(8), {2, 3}), {I(1, 8), I(2, 8), I(3, 8), I(0, 8), I(0, 8), I(0, 8)}),
                WithArrayElement(bb, std::vector<int64_t>{0}, aa), "bb[0] = aa");
  // A row needs an array of the row's shape, and a single element needs a scalar; more indices
  // than dimensions, a row past the end, or indexing a non-array each give the code checked here.
  EXPECT_EQ(code::kDataSizeMismatch, WithArrayElement(bb, std::vector<int64_t>{0}, I(1)).code());
  EXPECT_EQ(code::kDataSizeMismatch, WithArrayElement(bb, std::vector<int64_t>{0, 0}, aa).code());
  EXPECT_EQ(code::kTooManySliceIndices, ArrayElement(bb, std::vector<int64_t>{0, 0, 0}).code());
  EXPECT_EQ(code::kInvalidArrayIndex, ArrayElement(bb, std::vector<int64_t>{2}).code());
  EXPECT_EQ(code::kArrayExpected, ArrayElement(I(1), std::vector<int64_t>{0}).code());

  // An empty array has no valid index, positive or negative.
  const ClassicalValue empty = ClassicalValue::Array(T::Array(T::Float(32), {0}), {});
  EXPECT_EQ(code::kInvalidArrayIndex, ArrayElement(empty, std::vector<int64_t>{0}).code());
  EXPECT_EQ(code::kInvalidArrayIndex, ArrayElement(empty, std::vector<int64_t>{-1}).code());
}

}  // namespace
}  // namespace zentrix::qasm
