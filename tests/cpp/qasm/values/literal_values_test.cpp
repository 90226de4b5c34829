/*
 * Checks the literal readers: integer text in every base, float and imaginary text, and bit
 * strings, each against its value or error code.
 */
#include <gtest/gtest.h>

#include "qasm/values/literal_values.hpp"
#include "value_test_support.hpp"

namespace zentrix::qasm {
namespace {

using namespace value_test;
namespace code = qasm_code;

struct LiteralCase {
  const char* text;
  Expected expected;
};

// The literal forms the language lists, with their values.
TEST(LiteralValues, IntegersInEveryBase) {
  // Underscores may sit only singly between digits. Text up to INT64_MAX yields a signed value,
  // 2^63 through 2^64 - 1 an unsigned one, and 2^64 is out of range. 0o73 is octal 59.
  const LiteralCase cases[] = {
      {"1", I(1)},
      {"0xff", I(255)},
      {"0xffff_ffff", I(0xffffffff)},
      {"0XBEEF", I(0xBEEF)},
      {"0o73", I(073)},
      {"0b1101", I(13)},
      {"0B0110_1001", I(0x69)},
      {"1_000_000", I(1000000)},
      {"9223372036854775807", I(INT64_MAX)},
      {"9223372036854775808", U(uint64_t{1} << 63)},
      {"0xffff_ffff_ffff_ffff", U(UINT64_MAX)},
      {"18446744073709551616", code::kNumberOutOfRange},
      {"1__0", code::kNumberFormatError},
      {"_1", code::kNumberFormatError},
      {"1_", code::kNumberFormatError},
      {"0b102", code::kNumberFormatError},
      {"0x", code::kNumberFormatError},
  };
  for (const LiteralCase& c : cases) ExpectOutcome(c.expected, IntegerLiteralValue(c.text), c.text);
}

TEST(LiteralValues, FloatsImaginariesAndBitStrings) {
  // inf is no float literal, and 1e400, beyond double range, is a format error rather than out of
  // range.
  const LiteralCase floats[] = {
      {"1.0", F(1.0)},   {".1", F(0.1)},     {"0.", F(0.0)},   {"2e10", F(2e10)},
      {"2e+1", F(20.0)}, {"2.0E-1", F(0.2)}, {"1_000.5", F(1000.5)},
      {"inf", code::kNumberFormatError}, {"1e400", code::kNumberFormatError}, {"1.0.0", code::kNumberFormatError},
  };
  for (const LiteralCase& c : floats) ExpectOutcome(c.expected, FloatLiteralValue(c.text), c.text);
  // The imaginary reader takes the digits without the im suffix.
  ExpectOutcome(Z({0.0, 2.0}), ImaginaryLiteralValue("2"), "2im");
  ExpectOutcome(Z({0.0, 3.5}), ImaginaryLiteralValue("3.5"), "3.5im");
  // The "100" row shows element 0 holding the rightmost character. Empty text, a digit other than
  // 0 or 1, and a doubled underscore are refused.
  const LiteralCase bitStrings[] = {
      {"00010001", Bits("00010001")},
      {"0001_0001", Bits("00010001")},
      {"100", ClassicalValue::BitRegister(BitArray{{0, 0, 1}})},
      {"", code::kInvalidDataType},
      {"0120", code::kInvalidDataType},
      {"01__1", code::kInvalidDataType},
  };
  for (const LiteralCase& c : bitStrings) ExpectOutcome(c.expected, BitStringLiteralValue(c.text), c.text);
}

}  // namespace
}  // namespace zentrix::qasm
