// Brace lists assigned to arrays and bit registers.
#include "qasm/execution/brace_list_values.hpp"

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

// Evaluates the first `width` elements, converts each implicitly to bit at that element's span and
// stores 1 or 0 at the same index, so element 0 becomes bit 0. The first failed evaluation or
// conversion is returned unchanged. ListValueFor has already matched the count, so k stays inside
// the list.
Checked<ClassicalValue> ListOfBits(ExecutionContext& context, const syntax::BraceList& list, std::size_t width) {
  BitArray bits;
  bits.bits.assign(width, 0);
  for (std::size_t k = 0; k < width; ++k) {
    const Expression& element = *list.elements[k];
    const Checked<ClassicalValue> value = Evaluate(context, element);
    if (!value) return value;
    const Checked<ClassicalValue> bit =
        At(qasm::Convert(*value, ClassicalType::Bit(), qasm::ConversionKind::Implicit), element.span);
    if (!bit) return bit;
    bits.bits[k] = bit->AsBool() ? 1 : 0;
  }
  return ClassicalValue::BitRegister(std::move(bits));
}

}  // namespace

Checked<ClassicalValue> ListValueFor(ExecutionContext& context, const Expression& expression,
                                     const ClassicalType& type) {
  const auto& list = *expression.As<syntax::BraceList>();
  if (type.IsArray()) {
    // Only the outer dimension is matched here, so a list of 3 against outer size 4 fails before
    // any element is evaluated; EvaluateAs reads the rest.
    if (list.elements.size() != type.dims[0]) return Fail(code::kDataSizeMismatch, expression.span);
    return EvaluateAs(context, expression, type);
  }
  // A type that is neither an array nor a bit register is refused before its count is looked at.
  if (!type.IsBitRegister()) return Fail(code::kInvalidDataType, expression.span);
  if (list.elements.size() != type.width) return Fail(code::kDataSizeMismatch, expression.span);
  return ListOfBits(context, list, type.width);
}

}  // namespace zentrix::qasm_execution
