// Which expressions the language takes as constant: designators, case labels.
#include "qasm/execution/expression_evaluator.hpp"

namespace zentrix::qasm_execution {

// Literals, constants and what operators and built-in functions make of them.
bool IsConstantExpression(ExecutionContext& context, const Expression& expression) {
  if (const auto* name = expression.As<syntax::Identifier>()) {
    const Symbol* symbol = context.symbols.Find(name->name);
    if (symbol == nullptr) return true;  // a built-in constant, or the evaluator's refusal
    const Variable* variable = std::get_if<Variable>(symbol);
    return variable != nullptr && variable->isConst;
  }
  if (const auto* unary = expression.As<syntax::UnaryExpression>()) return IsConstantExpression(context, *unary->operand);
  if (const auto* binary = expression.As<syntax::BinaryExpression>()) {
    return IsConstantExpression(context, *binary->left) && IsConstantExpression(context, *binary->right);
  }
  if (const auto* cast = expression.As<syntax::CastExpression>()) return IsConstantExpression(context, *cast->operand);
  if (const auto* call = expression.As<syntax::CallExpression>()) {
    if (context.definitions->subroutines.contains(call->name)) return false;
    for (const syntax::ExpressionPtr& argument : call->arguments) {
      if (!IsConstantExpression(context, *argument)) return false;
    }
    return true;
  }
  return expression.As<syntax::IndexExpression>() == nullptr && expression.As<syntax::MeasureExpression>() == nullptr;
}

}  // namespace zentrix::qasm_execution
