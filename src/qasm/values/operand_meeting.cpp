#include "qasm/values/operand_meeting.hpp"

#include <optional>

#include "qasm/values/conversion_table.hpp"
#include "qasm/values/numeric_view.hpp"
#include "qasm/values/promotion.hpp"

namespace zentrix::qasm {

namespace {

// An operand is taken as it is where it already holds the common type's value:
// its own type, or the same scalar kind at the same bits (`int` and `int[64]`,
// `float` and `float[64]`), which are held alike; only the result's type names
// the common one.
// The common type is a scalar: kind and width decide, without comparing shapes.
bool HeldAsCommon(const ClassicalType& type, const ClassicalType& common) {
  if (type.kind != common.kind || type.IsArray()) return false;
  if (type.width == common.width) return true;
  if (type.Bits() != common.Bits()) return false;
  return type.kind == ScalarKind::Int || type.kind == ScalarKind::UInt || type.kind == ScalarKind::Float;
}

Outcome<MetOperands> BothAs(const ClassicalValue& a, const ClassicalValue& b, const ClassicalType& common) {
  // Operands already of the common type, the usual case, are taken as they are.
  const bool leftAsIs = HeldAsCommon(a.Type(), common);
  const bool rightAsIs = HeldAsCommon(b.Type(), common);
  if (leftAsIs && rightAsIs) return MetOperands{MetOperand::Borrow(a), MetOperand::Borrow(b), common};
  if (leftAsIs) {
    Outcome<ClassicalValue> right = Convert(b, common, ConversionKind::Implicit);
    if (!right) return right.error();
    return MetOperands{MetOperand::Borrow(a), std::move(right).value(), common};
  }
  Outcome<ClassicalValue> left = Convert(a, common, ConversionKind::Implicit);
  if (!left) return left.error();
  if (rightAsIs) return MetOperands{std::move(left).value(), MetOperand::Borrow(b), common};
  Outcome<ClassicalValue> right = Convert(b, common, ConversionKind::Implicit);
  if (!right) return right.error();
  return MetOperands{std::move(left).value(), std::move(right).value(), common};
}

}  // namespace

Outcome<MetOperands> MeetAsIntegers(const ClassicalValue& a, const ClassicalValue& b) {
  return BothAs(a, b, CommonIntegerType(a.Type(), b.Type()));
}

Outcome<MetOperands> MeetAsFloats(const ClassicalValue& a, const ClassicalValue& b) {
  return BothAs(a, b, CommonFloatType(a.Type(), b.Type()));
}

Outcome<MetOperands> MeetAsComplex(const ClassicalValue& a, const ClassicalValue& b) {
  return BothAs(a, b, CommonComplexType(a.Type(), b.Type()));
}

Outcome<MetOperands> MeetAsBooleans(const ClassicalValue& a, const ClassicalValue& b) {
  const Outcome<bool> left = Truth(a);
  if (!left) return left.error();
  const Outcome<bool> right = Truth(b);
  if (!right) return right.error();
  return MetOperands{ClassicalValue::Bool(*left), ClassicalValue::Bool(*right), ClassicalType::Bool()};
}

Outcome<MetOperands> MeetAsAngles(const ClassicalValue& a, const ClassicalValue& b) {
  return BothAs(a, b, CommonAngleType(a.Type(), b.Type()));
}

Outcome<MetOperands> MeetSameWidth(const ClassicalValue& a, const ClassicalValue& b) {
  if (a.Type().Bits() != b.Type().Bits()) return Refuse(qasm_code::kDataSizeMismatch);
  return MetOperands{MetOperand::Borrow(a), MetOperand::Borrow(b), a.Type()};
}

Outcome<MetOperands> MeetAngleAndScale(const ClassicalValue& a, const ClassicalValue& b) {
  const bool angleFirst = a.Type().kind == ScalarKind::Angle;
  const ClassicalValue& angle = angleFirst ? a : b;
  const ClassicalValue& scale = angleFirst ? b : a;
  const ClassicalType uintOfAngle = ClassicalType::UInt(angle.Type().Bits());
  return MetOperands{angle, ClassicalValue::OfPattern(uintOfAngle, IntegerPattern(scale)), angle.Type()};
}

Outcome<MetOperands> MeetShift(const ClassicalValue& a, const ClassicalValue& b) {
  // A count held as int already and an integer held as its promoted type, as a loop's
  // shifts mostly meet, are taken as they are.
  const ClassicalType countType = ClassicalType::Int();
  std::optional<ClassicalValue> converted;
  if (!HeldAsCommon(b.Type(), countType)) {
    Outcome<ClassicalValue> value = Convert(b, countType, ConversionKind::Implicit);
    if (!value) return value.error();
    converted = std::move(value).value();
  }
  if (b.Type().kind == ScalarKind::Int && (converted ? *converted : b).AsInt() < 0) {
    return Refuse(qasm_code::kNonNegativeIntegerExpected);
  }
  MetOperand count = converted ? MetOperand(std::move(*converted)) : MetOperand::Borrow(b);
  const TypeCategory category = a.Type().Category();
  if (category == TypeCategory::BitRegister || category == TypeCategory::Angle) {
    return MetOperands{a, std::move(count), a.Type()};
  }
  const ClassicalType promoted = PromoteInteger(a.Type());
  if (HeldAsCommon(a.Type(), promoted)) return MetOperands{MetOperand::Borrow(a), std::move(count), promoted};
  Outcome<ClassicalValue> left = Convert(a, promoted, ConversionKind::Implicit);
  if (!left) return left.error();
  return MetOperands{std::move(left).value(), std::move(count), promoted};
}

Outcome<MetOperands> MeetUnchanged(const ClassicalValue& a, const ClassicalValue& b) {
  return MetOperands{MetOperand::Borrow(a), MetOperand::Borrow(b), a.Type()};
}

}  // namespace zentrix::qasm
