// Branches and loops. An untaken branch is not visited; a loop walks its
// body's nodes again on every pass, each pass in a fresh block scope (the
// symbol table keeps the emptied scope, so a pass builds no new map).
#include <algorithm>
#include <optional>

#include "qasm/execution/expanded_gate_count.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/values/conversion_table.hpp"
#include "qasm/values/operator_table.hpp"
#include "qasm/values/value_access.hpp"

namespace zentrix::qasm_execution {

namespace {

// One pass of a loop body: Next goes on, anything else leaves the loop
// (Break and Continue are taken here, the others passed on).
Checked<Flow> RunBody(ExecutionContext& context, const syntax::Block& body) {
  context.loop_depth += 1;
  Checked<Flow> flow = ExecuteStatements(context, body.statements);
  context.loop_depth -= 1;
  if (flow && *flow == Flow::Continue) return Flow::Next;
  return flow;
}

Checked<Flow> RunPass(ExecutionContext& context, const syntax::Block& body, const std::string* variable,
                      const ClassicalValue* value) {
  CountStep(context);
  if (variable == nullptr && DeclaresNothing(body)) return RunBody(context, body);
  const ScopeGuard scope(context.symbols, ScopeKind::Block);
  if (variable != nullptr) context.symbols.Declare(*variable, Variable{*value, false, false}, variable);
  return RunBody(context, body);
}

// A body that declares nothing leaves its pass's scope holding the loop variable
// alone, as the next pass's fresh scope would hold it: such passes share one
// scope, the variable given each pass's value in place.
class SharedPassScope {
 public:
  SharedPassScope(ExecutionContext& context, const syntax::Block& body, const std::string& variable)
      : context_(context), body_(body), variable_(variable) {
    shared_ = DeclaresNothing(body);
  }

  // An int or uint loop variable given the next integer of a range: after the
  // first pass, its pattern is set where it is kept (as converting the
  // integer to the variable's type would set it).
  Checked<Flow> RunInteger(const ClassicalType& type, int64_t n) {
    if (!shared_ || !scope_) return Run(ClassicalValue::OfPattern(type, static_cast<uint64_t>(n)));
    CountStep(context_);
    Variable& variable = std::get<Variable>(*symbol_);
    variable.value.SetPattern(static_cast<uint64_t>(n));
    variable.awaiting_measurement = false;
    return RunBody(context_, body_);
  }

  Checked<Flow> Run(const ClassicalValue& value) {
    if (!shared_) return RunPass(context_, body_, &variable_, &value);
    CountStep(context_);
    if (!scope_) {
      scope_.emplace(context_.symbols, ScopeKind::Block);
      symbol_ = context_.symbols.Declare(variable_, Variable{value, false, false}, &variable_);
    } else {
      // Of the variable only its value and, by a measurement assigned to it,
      // its wait for one can have changed: an assignment sets nothing else.
      Variable& variable = std::get<Variable>(*symbol_);
      variable.value = value;
      variable.awaiting_measurement = false;
    }
    return RunBody(context_, body_);
  }

 private:
  ExecutionContext& context_;
  const syntax::Block& body_;
  const std::string& variable_;
  bool shared_ = false;
  std::optional<ScopeGuard> scope_;
  Symbol* symbol_ = nullptr;
};

bool LeavesLoop(const Checked<Flow>& flow) { return !flow || *flow != Flow::Next; }

Checked<Flow> AfterLoop(Checked<Flow> flow) {
  if (flow && *flow == Flow::Break) return Flow::Next;
  return flow;
}

// The values a for loop takes besides a range's: a set's values, an array's
// elements or a register's bits.
Checked<std::vector<ClassicalValue>> LoopValues(ExecutionContext& context, const Expression& iterable) {
  std::vector<ClassicalValue> values;
  if (const auto* set = iterable.As<syntax::BraceList>()) {
    for (const syntax::ExpressionPtr& element : set->elements) {
      Checked<ClassicalValue> value = Evaluate(context, *element);
      if (!value) return value.failure();
      values.push_back(std::move(value).value());
    }
    return values;
  }
  const Checked<ClassicalValue> whole = Evaluate(context, iterable);
  if (!whole) return whole.failure();
  const ClassicalType& type = whole->Type();
  const uint64_t n = type.IsArray() ? type.dims[0] : type.Bits();
  for (uint64_t k = 0; k < n; ++k) {
    const int64_t at[] = {static_cast<int64_t>(k)};
    const qasm::Outcome<ClassicalValue> item = type.IsArray() ? qasm::ArrayElement(*whole, at)
                                                              : qasm::BitAt(*whole, at[0]);
    if (!item) return Fail(code::kArrayExpected, iterable.span);
    values.push_back(*item);
  }
  return values;
}

bool IsIntegerValue(const ClassicalValue& value) {
  const auto category = value.Type().Category();
  return !value.Type().IsArray() && (category == qasm::TypeCategory::Int || category == qasm::TypeCategory::UInt);
}

}  // namespace

// At least one case, and one default, last.
Checked<bool> CheckSwitchCases(const syntax::SwitchStatement& statement, SourceSpan span) {
  bool anyCase = false;
  bool defaultSeen = false;
  for (const syntax::SwitchCase& option : statement.cases) {
    if (defaultSeen && option.is_default) return Fail(code::kMoreThanOneDefault, option.span);
    if (defaultSeen) return Fail(code::kRightCurlyBracketExpected, option.span);
    defaultSeen = option.is_default;
    anyCase = anyCase || !option.is_default;
  }
  if (!anyCase) return Fail(code::kEmptyCaseStatement, span);
  return true;
}

// An else-if chain is walked in a loop, as it was parsed: the else body of one
// arm that holds only the next if declares nothing, so it needs no scope.
Checked<Flow> ExecuteIf(ExecutionContext& context, const syntax::IfStatement& statement, SourceSpan span) {
  const syntax::IfStatement* arm = &statement;
  for (;;) {
    const Checked<bool> taken = EvaluateCondition(context, *arm->condition);
    if (!taken) return taken.failure();
    if (*taken) return ExecuteBlock(context, arm->then_body);
    if (!arm->else_body) return Flow::Next;
    const syntax::Block& otherwise = *arm->else_body;
    const syntax::IfStatement* next = nullptr;
    if (!otherwise.braced && otherwise.statements.size() == 1 && otherwise.statements[0]->annotations.empty()) {
      next = otherwise.statements[0]->As<syntax::IfStatement>();
    }
    if (next == nullptr) return ExecuteBlock(context, otherwise);
    span = otherwise.statements[0]->span;
    arm = next;
  }
}

Checked<Flow> ExecuteWhile(ExecutionContext& context, const syntax::WhileStatement& statement) {
  for (;;) {
    const Checked<bool> again = EvaluateCondition(context, *statement.condition);
    if (!again) return again.failure();
    if (!*again) return Flow::Next;
    Checked<Flow> flow = RunPass(context, statement.body, nullptr, nullptr);
    if (LeavesLoop(flow)) return AfterLoop(std::move(flow));
  }
}

Checked<Flow> ExecuteFor(ExecutionContext& context, const syntax::ForStatement& statement, SourceSpan span) {
  // A loop variable's width is a literal.
  if (const syntax::TypePtr& declared = statement.variable_type;
      declared && declared->designator && declared->designator->As<syntax::IntegerLiteral>() == nullptr) {
    return Fail(code::kInvalidDataType, declared->designator->span);
  }
  Checked<ClassicalType> type = ClassicalType::Int();
  if (statement.variable_type) type = ResolveType(context, *statement.variable_type);
  if (!type) return type.failure();
  // A run's count ahead could not read constants declared in it after its start: the loop counts itself here.
  if (std::optional<Diagnostic> refusal = LoopPastBudget(context, statement, span)) return *std::move(refusal);
  SharedPassScope passes(context, statement.body, statement.variable.text);
  const auto pass = [&](const ClassicalValue& raw) -> Checked<Flow> {
    if (raw.Type() == *type) return passes.Run(raw);
    const Checked<ClassicalValue> value =
        At(qasm::Convert(raw, *type, qasm::ConversionKind::Implicit), statement.iterable->span);
    if (!value) return value.failure();
    return passes.Run(*value);
  };
  // A range's integers are made one pass at a time, not all before the first.
  if (const auto* range = statement.iterable->As<syntax::RangeExpression>()) {
    const auto category = type->Category();
    if (category == qasm::TypeCategory::Bool || category == qasm::TypeCategory::BitRegister) {
      return Fail(code::kInvalidDataType, statement.iterable->span);
    }
    const Checked<std::vector<int64_t>> values = RangeValues(context, *range, statement.iterable->span);
    if (!values) return values.failure();
    const bool integers =
        !type->IsArray() && (category == qasm::TypeCategory::Int || category == qasm::TypeCategory::UInt);
    for (const int64_t n : *values) {
      Checked<Flow> flow = integers ? passes.RunInteger(*type, n) : pass(ClassicalValue::Int(n));
      if (LeavesLoop(flow)) return AfterLoop(std::move(flow));
    }
    return Flow::Next;
  }
  const Checked<std::vector<ClassicalValue>> values = LoopValues(context, *statement.iterable);
  if (!values) return values.failure();
  for (const ClassicalValue& raw : *values) {
    Checked<Flow> flow = pass(raw);
    if (LeavesLoop(flow)) return AfterLoop(std::move(flow));
  }
  return Flow::Next;
}

Checked<Flow> ExecuteSwitch(ExecutionContext& context, const syntax::SwitchStatement& statement, SourceSpan span) {
  const Checked<bool> shape = CheckSwitchCases(statement, span);
  if (!shape) return shape.failure();
  const Checked<ClassicalValue> subject = Evaluate(context, *statement.subject);
  if (!subject) return subject.failure();
  if (!IsIntegerValue(*subject)) return Fail(code::kInvalidDataType, statement.subject->span);
  const syntax::SwitchCase* chosen = nullptr;
  std::vector<int64_t> labelsSeen;
  for (const syntax::SwitchCase& option : statement.cases) {
    if (option.is_default && chosen == nullptr) chosen = &option;
    for (const syntax::ExpressionPtr& label : option.values) {
      if (!IsConstantExpression(context, *label)) return Fail(code::kNumericalValueExpected, label->span);
      const Checked<ClassicalValue> value = Evaluate(context, *label);
      if (!value) return value.failure();
      if (!IsIntegerValue(*value)) return Fail(code::kInvalidDataType, label->span);
      if (std::find(labelsSeen.begin(), labelsSeen.end(), value->AsInt()) != labelsSeen.end()) {
        return Fail(code::kCaseMembersNotUnique, label->span);
      }
      labelsSeen.push_back(value->AsInt());
      const qasm::Outcome<ClassicalValue> equal = qasm::ApplyBinary(qasm::BinaryOperator::Equal, *subject, *value);
      if (!equal) return Fail(equal.code(), label->span);
      if (equal->AsBool() && (chosen == nullptr || chosen->is_default)) chosen = &option;
    }
  }
  if (chosen == nullptr) return Flow::Next;
  return RefuseContinue(ExecuteBlock(context, chosen->body), span);
}

Checked<Flow> RefuseContinue(Checked<Flow> flow, SourceSpan span) {
  if (flow && *flow == Flow::Continue) return Fail(code::kContinueNotSupported, span);
  return flow;
}

}  // namespace zentrix::qasm_execution
