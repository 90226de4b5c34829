#pragma once
#include <string_view>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// The typed values of the language's literals, from their source text.
// Underscores may stand between two digits, one at a time.

// Decimal, 0x/0X hex, 0o octal or 0b/0B binary: an `int` when the value fits
// in 63 bits, else a `uint` (as C types a constant that only an unsigned type
// holds). Above 2^64 - 1: kNumberOutOfRange; malformed: kNumberFormatError.
Outcome<ClassicalValue> IntegerLiteralValue(std::string_view text);

// "1.0", ".1", "0.", "2e10", "2.0E-1": a `float`; malformed: kNumberFormatError.
Outcome<ClassicalValue> FloatLiteralValue(std::string_view text);

// The number before "im" (integer or float text): a `complex` with that
// imaginary part.
Outcome<ClassicalValue> ImaginaryLiteralValue(std::string_view numberText);

// The text between the quotes of a bit-string literal, rightmost character as
// bit 0: bit[n]. Characters other than 0, 1 and single inner underscores, or
// no digit at all: kInvalidDataType.
Outcome<ClassicalValue> BitStringLiteralValue(std::string_view text);

}  // namespace zentrix::qasm
