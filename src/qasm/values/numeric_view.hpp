#pragma once
#include <cstdint>
#include <optional>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// Reads of a scalar as a number, shared by the conversion and operator tables.

// bool and the scalar bit as 0 or 1, int sign-extended to 64 bits, uint and
// angle as their pattern. Other kinds give 0.
uint64_t IntegerPattern(const ClassicalValue& value);

// bit[n] as an unsigned number; wider than 64 bits: kFeatureNotSupported.
Outcome<uint64_t> BitRegisterPattern(const ClassicalValue& value);

// bool, bit, int, uint, bit[n] (unsigned) and float as a double; angles as
// radians; complex values are refused (kInvalidDataType).
Outcome<double> RealNumber(const ClassicalValue& value);

// The bits of a bit[n], or the n-bit pattern of an int, uint or angle; none
// for other types and for arrays.
std::optional<BitArray> BitsOfValue(const ClassicalValue& value);

}  // namespace zentrix::qasm
