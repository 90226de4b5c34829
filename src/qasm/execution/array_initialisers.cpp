// Arrays initialised from expressions: slices, concatenations, negations.
#include "qasm/execution/array_initialisers.hpp"

#include "qasm/execution/expression_evaluator.hpp"

namespace zentrix::qasm_execution {

namespace {

bool HasRange(const syntax::IndexExpression& index) {
  for (const syntax::ExpressionPtr& item : index.indices) {
    if (item->As<syntax::RangeExpression>() != nullptr) return true;
  }
  return false;
}

// Why a scalar picked by `index` cannot fill an array.
Checked<ClassicalValue> RefuseIndexedScalar(ExecutionContext& context, const syntax::IndexExpression& index,
                                            SourceSpan span) {
  const Checked<ClassicalValue> base = Evaluate(context, *index.target);
  if (!base) return base;
  if (!base->Type().IsArray()) return Fail(code::kBitSlicingNotSupported, span);
  return Fail(code::kDataSizeMismatch, span);
}

}  // namespace

Checked<ClassicalValue> ArrayInitialValue(ExecutionContext& context, const Expression& expression,
                                          const ClassicalType& type) {
  // An index into a slice reads as a slice the reader does not take apart.
  if (const auto* index = expression.As<syntax::IndexExpression>()) {
    const auto* inner = index->target->As<syntax::IndexExpression>();
    if (inner != nullptr && HasRange(*inner)) return Fail(code::kBitSlicingNotSupported, expression.span);
  }
  const Checked<ClassicalValue> value = Evaluate(context, expression);
  if (!value) return value;
  if (!value->Type().IsArray()) {
    if (const auto* index = expression.As<syntax::IndexExpression>()) {
      return RefuseIndexedScalar(context, *index, expression.span);
    }
    if (!value->Type().IsBitRegister()) return Fail(code::kInvalidDataType, expression.span);
  }
  return ConvertForAssignment(*value, type, expression.span);
}

}  // namespace zentrix::qasm_execution
