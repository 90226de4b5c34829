#include "qasm/values/promotion.hpp"

namespace zentrix::qasm {

namespace {

// The float width an operand contributes; integers and bools none.
ClassicalType FloatPart(const ClassicalType& t) {
  if (t.kind == ScalarKind::Float || t.kind == ScalarKind::Complex) return ClassicalType::Float(t.width);
  return ClassicalType::Float(1);  // narrower than every float, never the winner
}

}  // namespace

ClassicalType CommonFloatType(const ClassicalType& a, const ClassicalType& b) {
  const ClassicalType fa = FloatPart(a);
  const ClassicalType fb = FloatPart(b);
  if (fa.width == 1 && fb.width == 1) return ClassicalType::Float();
  if (fa.width == 1) return fb;
  if (fb.width == 1) return fa;
  return ClassicalType::Float(WiderWidth(fa, fb));
}

ClassicalType CommonComplexType(const ClassicalType& a, const ClassicalType& b) {
  return ClassicalType::Complex(CommonFloatType(a, b).width);
}

ClassicalType CommonAngleType(const ClassicalType& a, const ClassicalType& b) {
  return ClassicalType::Angle(WiderWidth(a, b));
}

}  // namespace zentrix::qasm
