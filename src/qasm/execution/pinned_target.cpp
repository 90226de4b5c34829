/*
 * Fixes the one place that a read-and-write target names. PinTarget rebuilds only an indexed
 * target in which some part measures or calls a defined subroutine. Pin then copies the chain of
 * names and indices, evaluating each index, range bound and set element through EvaluateInteger
 * and putting an integer literal in its place. The rebuilt tree is owned by the result's pinned,
 * and target then points into it, so pinned must stay alive while target is used. The first
 * evaluation failure stops the rebuild and is returned.
 */
#include "qasm/execution/pinned_target.hpp"

#include <string>
#include <utility>
#include <vector>

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace syntax = qasm_syntax;

namespace {

// Whether evaluating the expression does more than compute a value: a call of
// a subroutine (which may print or measure) or a measurement.
bool Acts(const ExecutionContext& context, const Expression& expression) {
  // Only a call whose name is a defined subroutine counts, so a call of anything else does not
  // cause pinning.
  const auto acts = [&](const Expression& at) {
    const auto* call = at.As<syntax::CallExpression>();
    return at.As<syntax::MeasureExpression>() != nullptr ||
           (call != nullptr && context.definitions->subroutines.contains(call->name));
  };
  return syntax::FindExpression(expression, acts, [](const Expression&) { return true; }) != nullptr;
}

syntax::ExpressionPtr IntegerExpression(int64_t value, SourceSpan span) {
  // The magnitude is taken in unsigned arithmetic so the most negative int64 still fits; -5
  // becomes the literal 5 wrapped in a negation.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  syntax::ExpressionPtr literal = syntax::MakeExpression(span, syntax::IntegerLiteral{std::to_string(magnitude), 10});
  if (value >= 0) return literal;
  return syntax::MakeExpression(span, syntax::UnaryExpression{qasm::UnaryOperator::Negate, std::move(literal)});
}

Checked<syntax::ExpressionPtr> PinInteger(ExecutionContext& context, const Expression* expression) {
  // An absent part, such as the missing start of a[:2], stays absent in the copy.
  if (expression == nullptr) return syntax::ExpressionPtr();
  const Checked<int64_t> value = EvaluateInteger(context, *expression);
  if (!value) return value.failure();
  return IntegerExpression(*value, expression->span);
}

// An index, a range's bounds or a set's elements, as their values.
Checked<syntax::ExpressionPtr> PinIndex(ExecutionContext& context, const Expression& index) {
  if (const auto* range = index.As<syntax::RangeExpression>()) {
    syntax::RangeExpression pinned;
    // Start, step and end are evaluated in that order, and the first failure is returned.
    for (auto [from, to] : {std::pair{&range->start, &pinned.start}, std::pair{&range->step, &pinned.step},
                            std::pair{&range->end, &pinned.end}}) {
      Checked<syntax::ExpressionPtr> bound = PinInteger(context, from->get());
      if (!bound) return bound.failure();
      *to = std::move(bound).value();
    }
    return syntax::MakeExpression(index.span, std::move(pinned));
  }
  if (const auto* set = index.As<syntax::BraceList>()) {
    syntax::BraceList pinned;
    for (const syntax::ExpressionPtr& element : set->elements) {
      Checked<syntax::ExpressionPtr> value = PinInteger(context, element.get());
      if (!value) return value.failure();
      pinned.elements.push_back(std::move(value).value());
    }
    return syntax::MakeExpression(index.span, std::move(pinned));
  }
  return PinInteger(context, &index);
}

Checked<syntax::ExpressionPtr> Pin(ExecutionContext& context, const Expression& target) {
  const auto* indexed = target.As<syntax::IndexExpression>();
  if (indexed == nullptr) {
    const auto* name = target.As<syntax::Identifier>();
    // Only a name or a chain of indices on a name can be pinned.
    if (name == nullptr) return Fail(code::kIdentifierExpected, target.span);
    return syntax::MakeExpression(target.span, syntax::Identifier{name->name});
  }
  // The inner target is pinned first, so x[f()][g()] evaluates f() before g().
  Checked<syntax::ExpressionPtr> inner = Pin(context, *indexed->target);
  if (!inner) return inner;
  syntax::IndexExpression pinned{std::move(inner).value(), {}};
  for (const syntax::ExpressionPtr& index : indexed->indices) {
    Checked<syntax::ExpressionPtr> value = PinIndex(context, *index);
    if (!value) return value;
    pinned.indices.push_back(std::move(value).value());
  }
  return syntax::MakeExpression(target.span, std::move(pinned));
}

}  // namespace

Checked<PinnedTarget> PinTarget(ExecutionContext& context, const Expression& target) {
  PinnedTarget result;
  result.target = &target;
  // Here pinned stays null, and target is the statement's own expression.
  if (target.As<syntax::IndexExpression>() == nullptr || !Acts(context, target)) return result;
  Checked<syntax::ExpressionPtr> pinned = Pin(context, target);
  if (!pinned) return pinned.failure();
  result.pinned = std::move(pinned).value();
  result.target = result.pinned.get();
  return result;
}

}  // namespace zentrix::qasm_execution
