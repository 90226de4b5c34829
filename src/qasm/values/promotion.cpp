#include "qasm/values/promotion.hpp"

namespace zentrix::qasm {

namespace {

// The wider width of two same-kind operands: on equal bits a written
// designator wins, so float[64] + float stays float[64].
uint32_t WiderWidth(const ClassicalType& a, const ClassicalType& b) {
  if (a.Bits() != b.Bits()) return a.Bits() > b.Bits() ? a.width : b.width;
  return a.width != 0 ? a.width : b.width;
}

// The float width an operand contributes; integers and bools none.
ClassicalType FloatPart(const ClassicalType& t) {
  if (t.kind == ScalarKind::Float || t.kind == ScalarKind::Complex) return ClassicalType::Float(t.width);
  return ClassicalType::Float(1);  // narrower than every float, never the winner
}

}  // namespace

ClassicalType PromoteInteger(const ClassicalType& type) {
  switch (type.Category()) {
    case TypeCategory::Int:
    case TypeCategory::UInt:
      return type.Bits() < kMachineWidth ? ClassicalType::Int() : type.Element();
    case TypeCategory::BitRegister:
      return type.width < kMachineWidth ? ClassicalType::Int() : ClassicalType::UInt(type.width);
    default:
      return ClassicalType::Int();
  }
}

ClassicalType CommonIntegerType(const ClassicalType& a, const ClassicalType& b) {
  const ClassicalType pa = PromoteInteger(a);
  const ClassicalType pb = PromoteInteger(b);
  if (pa.kind == pb.kind) return {pa.kind, WiderWidth(pa, pb)};
  return pa.kind == ScalarKind::UInt ? pa : pb;
}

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
