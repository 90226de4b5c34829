// Type nodes as classical types: designators and array sizes evaluated.
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/syntax/type_node.hpp"

namespace zentrix::qasm_execution {

namespace {

using qasm::ScalarKind;

struct KindRow {
  syntax::TypeKind syntax;
  ScalarKind scalar;
};
constexpr KindRow kKinds[] = {
    {syntax::TypeKind::Bit, ScalarKind::Bit},     {syntax::TypeKind::Creg, ScalarKind::Bit},
    {syntax::TypeKind::Bool, ScalarKind::Bool},   {syntax::TypeKind::Int, ScalarKind::Int},
    {syntax::TypeKind::Uint, ScalarKind::UInt},   {syntax::TypeKind::Float, ScalarKind::Float},
    {syntax::TypeKind::Angle, ScalarKind::Angle}, {syntax::TypeKind::Complex, ScalarKind::Complex},
};

// Where a type stands: a declaration refuses a width it cannot evaluate as
// no non-negative integer, elsewhere the evaluation's own failure stands. An
// array's float elements take any width: all but 64 hold single precision.
enum class TypePlace : uint8_t { Declaration, Elsewhere, ArrayElement };

// A designator's width: a positive integer the scalar kind can hold.
Checked<uint32_t> Width(ExecutionContext& context, const syntax::ExpressionPtr& designator, ScalarKind kind,
                        TypePlace place, bool sizeAfterName = false) {
  if (!designator) return uint32_t{0};
  // A declared width is fixed before the program runs: a constant expression.
  const bool declared = place != TypePlace::Elsewhere;
  if (declared && !IsConstantExpression(context, *designator)) {
    return Fail(code::kNonNegativeIntegerExpected, designator->span);
  }
  const Checked<int64_t> n = EvaluateInteger(context, *designator);
  if (!n && declared) return Fail(code::kNonNegativeIntegerExpected, designator->span);
  if (!n) return n.failure();
  // No width is negative; an angle holds 1 to 64 bits.
  if (*n < 0) return Fail(code::kNonNegativeIntegerExpected, designator->span);
  if (kind == ScalarKind::Angle && (*n < 1 || *n > 64)) return Fail(code::kNumberOutOfRange, designator->span);
  // A width of no bits names no type: the name that should follow is missing.
  // The size after a creg's name is a register size, refused as qreg's is.
  if (*n == 0 && !sizeAfterName) return Fail(code::kIdentifierExpected, designator->span);
  if (kind == ScalarKind::Bit) {
    if (*n < 1 || static_cast<uint64_t>(*n) > (uint64_t{1} << 24)) return Fail(code::kNumberOutOfRange, designator->span);
    return static_cast<uint32_t>(*n);
  }
  if (kind == ScalarKind::Float && place == TypePlace::ArrayElement && *n != 64) return uint32_t{32};
  const int32_t refusal = qasm::CheckDesignator(kind, *n);
  if (refusal != code::kNoError) return Fail(refusal, designator->span);
  return static_cast<uint32_t>(*n);
}

Checked<ClassicalType> ScalarType(ExecutionContext& context, const syntax::TypeNode& type, TypePlace place) {
  for (const KindRow& row : kKinds) {
    if (row.syntax != type.kind) continue;
    if (row.scalar == ScalarKind::Complex) {
      if (!type.element) return ClassicalType::Complex();
      // A complex element's parts are float[32] or float[64], in an array too.
      const TypePlace partPlace = place == TypePlace::ArrayElement ? TypePlace::Declaration : place;
      const Checked<uint32_t> w = Width(context, type.element->designator, ScalarKind::Float, partPlace);
      if (!w) return w.failure();
      return ClassicalType::Complex(*w);
    }
    const Checked<uint32_t> width =
        Width(context, type.designator, row.scalar, place, type.kind == syntax::TypeKind::Creg);
    if (!width) return width.failure();
    return ClassicalType{row.scalar, *width};
  }
  return Fail(code::kInvalidDataType, type.span);
}

Checked<ClassicalType> TypeAt(ExecutionContext& context, const syntax::TypeNode& type, TypePlace place) {
  if (type.kind != syntax::TypeKind::Array) return ScalarType(context, type, place);
  if (!type.element) return Fail(code::kMissingDataType, type.span);
  Checked<ClassicalType> element =
      ScalarType(context, *type.element, place == TypePlace::Declaration ? TypePlace::ArrayElement : place);
  if (!element) return element;
  ClassicalType array = *element;
  if (type.dimensions.size() > qasm::kMaxArrayRank) return Fail(code::kTooManySliceIndices, type.span);
  uint64_t count = 1;
  for (const syntax::ExpressionPtr& dimension : type.dimensions) {
    const Checked<int64_t> n = EvaluateInteger(context, *dimension);
    if (!n) return n.failure();
    count *= static_cast<uint64_t>(std::max<int64_t>(*n, 0));
    // A dimension of 0 declares an array without elements.
    if (*n < 0 || count > (uint64_t{1} << 24)) return Fail(code::kNumberOutOfRange, dimension->span);
    array.dims[array.rank++] = static_cast<uint64_t>(*n);
  }
  const int32_t refusal = qasm::CheckDeclaredType(array);
  if (refusal != code::kNoError) return Fail(refusal, type.span);
  return array;
}

}  // namespace

Checked<ClassicalType> ResolveType(ExecutionContext& context, const syntax::TypeNode& type) {
  return TypeAt(context, type, TypePlace::Elsewhere);
}

Checked<ClassicalType> ResolveDeclaredType(ExecutionContext& context, const syntax::TypeNode& type) {
  return TypeAt(context, type, TypePlace::Declaration);
}

ClassicalValue ZeroValue(const ClassicalType& type) {
  if (type.IsArray()) {
    return ClassicalValue::Array(type, std::vector<ClassicalValue>(type.ElementCount(), ZeroValue(type.Element())));
  }
  if (type.IsBitRegister()) return ClassicalValue::BitRegister(BitArray{std::vector<uint8_t>(type.width, 0)});
  return ClassicalValue::OfPattern(type, 0);
}

}  // namespace zentrix::qasm_execution
