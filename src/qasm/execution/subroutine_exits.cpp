/*
 * Finds which subroutines statements call, and which subroutines may end the program from inside a
 * call. AppendCalledSubroutines collects every call a statement's own expressions name, plus a
 * gate-form call of a subroutine. AppendCertainCalls collects only the calls in expressions that
 * are evaluated each time the statement runs, using EvaluatedExpressions and a stack of its own.
 * SubroutinesThatMayNotReturn builds a callee-to-caller map from AppendCalledSubroutines over each
 * body, then spreads the mark from bodies holding `end` up through their callers.
 */
#include "qasm/execution/subroutine_exits.hpp"

#include <unordered_map>

#include "qasm/execution/execution_context.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

using Subroutines = std::vector<const syntax::SubroutineDefinition*>;
using Expressions = std::vector<const syntax::Expression*>;

// Whether an assignment's target holds a range or a set, which may select
// nothing: its value is then not read (c[1:0] = f(q) calls nothing).
bool MaySelectNothing(const syntax::Expression& target) {
  // A range or brace list anywhere in the target counts, even one nested in an index, so the test
  // is conservative: c[{0,1}], which selects two bits, skips the value just as c[1:0] does.
  const auto selection = [](const syntax::Expression& node) {
    return node.As<syntax::RangeExpression>() != nullptr || node.As<syntax::BraceList>() != nullptr;
  };
  return syntax::FindExpression(target, selection, [](const syntax::Expression&) { return true; }) != nullptr;
}

// The expressions each statement form evaluates whenever it runs.
struct EvaluatedExpressions {
  // A reference to the caller's vector, which receives the expressions, so this visitor must not
  // outlive it.
  Expressions& found;

  void Add(const syntax::ExpressionPtr& expression) const {
    // Null pointers stand for absent parts, such as a declaration without an initializer or a bare
    // return, and are skipped.
    if (expression) found.push_back(expression.get());
  }
  void Add(const std::vector<syntax::ExpressionPtr>& expressions) const {
    for (const syntax::ExpressionPtr& expression : expressions) Add(expression);
  }

  void operator()(const syntax::Declaration& s) const { Add(s.initializer); }
  void operator()(const syntax::AliasStatement& s) const { Add(s.value); }
  void operator()(const syntax::AssignmentStatement& s) const {
    // The target is added either way; only the value depends on MaySelectNothing.
    Add(s.target);
    if (!MaySelectNothing(*s.target)) Add(s.value);
  }
  void operator()(const syntax::ExpressionStatement& s) const { Add(s.expression); }
  void operator()(const syntax::GateCall& s) const {
    for (const syntax::GateModifier& modifier : s.modifiers) Add(modifier.argument);
    Add(s.parameters);
    Add(s.operands);
  }
  void operator()(const syntax::MeasureStatement& s) const {
    Add(s.operand);
    Add(s.target);
  }
  void operator()(const syntax::ResetStatement& s) const { Add(s.operand); }
  void operator()(const syntax::BarrierStatement& s) const { Add(s.operands); }
  // Only the condition counts, not the branches, which may not run; the while, for and switch
  // forms below keep the same rule.
  void operator()(const syntax::IfStatement& s) const { Add(s.condition); }
  void operator()(const syntax::WhileStatement& s) const { Add(s.condition); }
  void operator()(const syntax::ForStatement& s) const { Add(s.iterable); }
  void operator()(const syntax::SwitchStatement& s) const { Add(s.subject); }
  void operator()(const syntax::ReturnStatement& s) const { Add(s.value); }
  void operator()(const syntax::PrintStatement& s) const { Add(s.arguments); }
  // Definitions run where they are called; the rest evaluate nothing.
  template <class Other>
  void operator()(const Other&) const {}
};

// True only for an `end` jump, not for break, continue or return.
bool Ends(const syntax::Statement& statement) {
  const auto* jump = statement.As<syntax::JumpStatement>();
  return jump != nullptr && jump->kind == syntax::JumpKind::End;
}

}  // namespace

void AppendCalledSubroutines(const syntax::Statement& statement, const ProgramDefinitions& definitions,
                             Subroutines& called) {
  const auto named = [&](const std::string& name) {
    const auto found = definitions.subroutines.find(name);
    if (found != definitions.subroutines.end()) called.push_back(found->second);
  };
  const auto* call = statement.As<syntax::GateCall>();
  // A name that is a defined gate is a gate application; only otherwise is it looked up among
  // subroutines, and a name that is neither adds nothing.
  if (call != nullptr && !definitions.gates.contains(call->name.text)) named(call->name.text);
  std::vector<syntax::TreeChild> children;
  // Only the statement's direct expression children are searched; statement children (its blocks)
  // are skipped here.
  syntax::AppendChildren(statement, children);
  for (const syntax::TreeChild& child : children) {
    const auto* expression = std::get_if<const syntax::Expression*>(&child);
    if (expression == nullptr) continue;
    syntax::FindExpression(
        **expression,
        [&](const syntax::Expression& node) {
          if (const auto* call = node.As<syntax::CallExpression>()) named(call->name);
          // Returning false keeps the search going, so every call in the expression is collected,
          // not just the first one.
          return false;
        },
        [](const syntax::Expression&) { return true; });
  }
}

void AppendCertainCalls(const syntax::Statement& statement, const ProgramDefinitions& definitions,
                        Subroutines& called) {
  Expressions pending;
  // std::visit dispatches on the statement's node to the matching EvaluatedExpressions overload,
  // which fills pending.
  std::visit(EvaluatedExpressions{pending}, statement.node);
  // Walked with a stack of its own, as FindExpression is: an operator chain may be long.
  std::vector<syntax::TreeChild> children;
  while (!pending.empty()) {
    const syntax::Expression& expression = *pending.back();
    pending.pop_back();
    if (const auto* call = expression.As<syntax::CallExpression>()) {
      const auto found = definitions.subroutines.find(call->name);
      // One entry for each call: f(f(x)) pushes f twice.
      if (found != definitions.subroutines.end()) called.push_back(found->second);
    }
    const auto* binary = expression.As<syntax::BinaryExpression>();
    // For && and || only the left operand is pushed, so any call in the right operand is dropped:
    // in `a && g()`, g is not added.
    if (binary != nullptr &&
        (binary->op == qasm::BinaryOperator::LogicalAnd || binary->op == qasm::BinaryOperator::LogicalOr)) {
      pending.push_back(binary->left.get());
      continue;
    }
    children.clear();
    syntax::AppendChildren(expression, children);
    for (const syntax::TreeChild& child : children) {
      if (const auto* inner = std::get_if<const syntax::Expression*>(&child)) pending.push_back(*inner);
    }
  }
}

std::unordered_set<const syntax::SubroutineDefinition*> SubroutinesThatMayNotReturn(
    const ProgramDefinitions& definitions) {
  // Who calls whom, and where the search starts: the bodies that end the program themselves.
  std::unordered_map<const syntax::SubroutineDefinition*, Subroutines> callers;
  Subroutines pending;
  for (const auto& [name, subroutine] : definitions.subroutines) {
    // Set when any statement at any depth of the body is `end`.
    bool itself = false;
    Subroutines called;
    // WalkStatements reaches nested blocks, so calls in branches and loop bodies count here,
    // unlike in AppendCertainCalls; the visitor always returns true, so the walk never stops
    // early.
    WalkStatements(subroutine->body.statements, [&](const syntax::Statement& statement) {
      itself = itself || Ends(statement);
      AppendCalledSubroutines(statement, definitions, called);
      return true;
    });
    // Inverted into callee-to-callers; a body that calls f twice is listed twice under f, which
    // does no harm because found removes duplicates.
    for (const syntax::SubroutineDefinition* callee : called) callers[callee].push_back(subroutine);
    if (itself) pending.push_back(subroutine);
  }
  // Worklist trace: a calls b, b calls c, and c holds `end`. pending starts as {c}; popping c adds
  // b, popping b adds a, so the result is {a,b,c}.
  std::unordered_set<const syntax::SubroutineDefinition*> found(pending.begin(), pending.end());
  while (!pending.empty()) {
    const syntax::SubroutineDefinition* callee = pending.back();
    pending.pop_back();
    // operator[] inserts an empty list for a subroutine that nobody calls.
    for (const syntax::SubroutineDefinition* caller : callers[callee]) {
      // insert().second is false for a subroutine already found, so recursive call cycles end.
      if (found.insert(caller).second) pending.push_back(caller);
    }
  }
  return found;
}

}  // namespace zentrix::qasm_execution
