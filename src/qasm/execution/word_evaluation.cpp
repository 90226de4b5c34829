#include "qasm/execution/word_evaluation.hpp"

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/values/operator_table.hpp"

namespace zentrix::qasm_execution {

namespace {

struct WordEvaluator {
  ExecutionContext& context;
  // Evaluate's nesting bound, less the levels entered already.
  uint32_t levels_left;

  // level: the node's depth in the expression, 1 at its root.
  std::optional<qasm::MachineWord> Of(const Expression& expression, uint32_t level) const {
    if (level > levels_left) return std::nullopt;
    if (const auto* literal = expression.As<syntax::IntegerLiteral>()) {
      return literal->int_value ? qasm::IntegerWord(*literal->int_value) : std::nullopt;
    }
    if (const auto* name = expression.As<syntax::Identifier>()) return OfName(*name);
    const auto* binary = expression.As<syntax::BinaryExpression>();
    if (binary == nullptr) return std::nullopt;
    const std::optional<qasm::MachineWord> left = Of(*binary->left, level + 1);
    if (!left) return std::nullopt;
    const std::optional<qasm::MachineWord> right = Of(*binary->right, level + 1);
    if (!right || !qasm::IsIntegerWord(*left) || !qasm::IsIntegerWord(*right)) return std::nullopt;
    const qasm::WordFunction compute = qasm::WordComputation(binary->op, left->kind, right->kind);
    if (compute == nullptr) return std::nullopt;
    const qasm::Outcome<qasm::MachineWord> word = compute(binary->op, *left, *right);
    if (!word) return std::nullopt;
    return *word;
  }

  // A variable read as ReadName reads it, where nothing refuses the read. A
  // name its slot does not find (a built-in constant, say) is left to Evaluate,
  // which searches the scopes for its text.
  std::optional<qasm::MachineWord> OfName(const syntax::Identifier& name) const {
    Symbol* symbol = FindNameBySlot(context, name);
    const Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
    if (variable == nullptr || !variable->alias_of.empty() || variable->awaiting_measurement ||
        variable->without_bits) {
      return std::nullopt;
    }
    return qasm::IntegerWord(variable->value);
  }
};

}  // namespace

std::optional<qasm::MachineWord> EvaluateWord(ExecutionContext& context, const Expression& expression) {
  if (expression.As<syntax::BinaryExpression>() == nullptr && expression.As<syntax::Identifier>() == nullptr &&
      expression.As<syntax::IntegerLiteral>() == nullptr) {
    return std::nullopt;
  }
  const uint32_t bound = NestingBound(context);
  if (context.depth >= bound) return std::nullopt;
  return WordEvaluator{context, bound - context.depth}.Of(expression, 1);
}

}  // namespace zentrix::qasm_execution
