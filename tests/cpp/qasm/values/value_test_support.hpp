#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <variant>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm::value_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Short spellings of values, as a program would write their types.
inline ClassicalValue B(bool b) { return ClassicalValue::Bool(b); }
inline ClassicalValue I(int64_t v, uint32_t width = 0) { return ClassicalValue::Int(v, width); }
inline ClassicalValue U(uint64_t v, uint32_t width = 0) { return ClassicalValue::UInt(v, width); }
inline ClassicalValue F(double x, uint32_t width = 0) { return ClassicalValue::Float(x, width); }
inline ClassicalValue A(uint64_t pattern, uint32_t width) { return ClassicalValue::AnglePattern(pattern, width); }
inline ClassicalValue Z(std::complex<double> z, uint32_t width = 0) { return ClassicalValue::Complex(z, width); }
// A bit-string literal: the rightmost character is bit 0.
inline ClassicalValue Bits(const char* text) { return ClassicalValue::BitRegister(BitArray::FromLiteralText(text)); }

// What a case expects: a value (type and payload) or a refusal code.
using Expected = std::variant<ClassicalValue, int32_t>;

// Floats compare to within 4 ulps (EXPECT_DOUBLE_EQ), NaN equal to NaN;
// everything else, the type included, exactly.
inline void ExpectSameValue(const ClassicalValue& expected, const ClassicalValue& actual, const std::string& label) {
  ASSERT_EQ(expected.Type(), actual.Type()) << label << ": " << expected.Type().Name() << " vs " << actual.Type().Name();
  const auto near = [&](double e, double a) {
    if (std::isnan(e)) {
      EXPECT_TRUE(std::isnan(a)) << label;
    } else {
      EXPECT_DOUBLE_EQ(e, a) << label;
    }
  };
  if (expected.Type().IsArray()) {
    EXPECT_EQ(expected, actual) << label;
  } else if (expected.Type().kind == ScalarKind::Float) {
    near(expected.AsFloat(), actual.AsFloat());
  } else if (expected.Type().kind == ScalarKind::Complex) {
    near(expected.AsComplex().real(), actual.AsComplex().real());
    near(expected.AsComplex().imag(), actual.AsComplex().imag());
  } else {
    EXPECT_EQ(expected, actual) << label;
  }
}

inline void ExpectOutcome(const Expected& expected, const Outcome<ClassicalValue>& actual, const std::string& label) {
  if (const int32_t* code = std::get_if<int32_t>(&expected)) {
    EXPECT_EQ(*code, actual.code()) << label;
    return;
  }
  ASSERT_TRUE(actual.ok()) << label << ": refused with code " << actual.code();
  ExpectSameValue(std::get<ClassicalValue>(expected), *actual, label);
}

}  // namespace zentrix::qasm::value_test
