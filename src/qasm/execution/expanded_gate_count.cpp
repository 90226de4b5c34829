#include "qasm/execution/expanded_gate_count.hpp"

#include <algorithm>
#include <string_view>

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/execution/subroutine_exits.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/syntax/lexer.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

// The counts this run reads and adds to: its own, or those kept from earlier runs.
GateCounts& Counts(ExecutionContext& context) {
  return context.options.kept_gate_counts != nullptr ? *context.options.kept_gate_counts : context.gate_counts;
}

// What a count reads names in: the names that stand for something other than
// a program constant in the counted body (gate parameters and qubits, loop
// variables), whether a name may be read at all (not where a block declares
// names of its own), and whether every name read was settled (a constant
// declared later leaves the count to be made again).
struct CountScope {
  std::vector<std::string_view> shadowed;
  bool names_read = true;
  bool settled = true;
};

// Whether the name is a const integer of the global scope, seen as such from here.
bool IsGlobalConstant(ExecutionContext& context, const std::string& name, CountScope& scope) {
  Symbol* global = context.symbols.FindIn(0, name);
  if (global == nullptr) {
    scope.settled = false;  // not declared yet
    return false;
  }
  // Hidden here by a name of an enclosing block: the value read here would not be the constant's.
  if (context.symbols.Find(name) != global) {
    scope.settled = false;
    return false;
  }
  const auto* variable = std::get_if<Variable>(global);
  return variable != nullptr && variable->isConst;
}

// The value of a constant integer expression, or none.
std::optional<int64_t> ConstantInteger(ExecutionContext& context, const syntax::Expression& expression,
                                       CountScope& scope) {
  bool constant = true;
  const auto unread = [&](const syntax::Expression& node) {
    if (const auto* name = node.As<syntax::Identifier>()) {
      const bool shadowed = std::find(scope.shadowed.begin(), scope.shadowed.end(), name->name) != scope.shadowed.end();
      constant = scope.names_read && !shadowed && IsGlobalConstant(context, name->name, scope);
      return !constant;
    }
    constant = node.As<syntax::CallExpression>() == nullptr && node.As<syntax::IndexExpression>() == nullptr &&
               node.As<syntax::MeasureExpression>() == nullptr;
    return !constant;
  };
  if (syntax::FindExpression(expression, unread, [](const syntax::Expression&) { return true; }) != nullptr) {
    return std::nullopt;
  }
  const Checked<int64_t> value = EvaluateInteger(context, expression);
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}

// The repetitions the call's pow modifiers ask for at least.
uint64_t ConstantPowers(ExecutionContext& context, const syntax::GateCall& call, CountScope& scope) {
  uint64_t product = 1;
  for (const syntax::GateModifier& modifier : call.modifiers) {
    if (modifier.kind != syntax::ModifierKind::Pow) continue;
    const std::optional<int64_t> count =
        modifier.argument ? ConstantInteger(context, *modifier.argument, scope) : std::nullopt;
    product = SaturatingProduct(product, count && *count > 0 ? static_cast<uint64_t>(*count) : 0);
  }
  return product;
}

uint64_t CountAtDepth(ExecutionContext& context, const syntax::GateDefinition& gate, uint32_t depth, bool& settled);
uint64_t CountSubroutine(ExecutionContext& context, const syntax::SubroutineDefinition& subroutine, uint32_t depth,
                         bool& settled);
uint64_t CountStatements(ExecutionContext& context, const std::vector<syntax::StatementPtr>& statements,
                         CountScope& scope, uint32_t depth, const std::function<bool(uint64_t, size_t)>& passed);

// The subroutine a call in gate form (`f q;`) runs, or none.
const syntax::SubroutineDefinition* GateFormSubroutine(const ExecutionContext& context, const syntax::GateCall& call) {
  const ProgramDefinitions& definitions = *context.definitions;
  if (definitions.subroutines.empty()) return nullptr;  // the common case, without a lookup
  if (!call.modifiers.empty() || definitions.gates.contains(call.name.text)) return nullptr;
  const auto found = definitions.subroutines.find(call.name.text);
  return found != definitions.subroutines.end() ? found->second : nullptr;
}

uint64_t CountCall(ExecutionContext& context, const syntax::GateCall& call, CountScope& scope, uint32_t depth) {
  if (const syntax::SubroutineDefinition* subroutine = GateFormSubroutine(context, call)) {
    return CountSubroutine(context, *subroutine, depth + 1, scope.settled);
  }
  const auto defined = context.definitions->gates.find(call.name.text);
  // A program gate named like a built-in may stand for the built-in: one gate at least.
  const bool program_gate = defined != context.definitions->gates.end() && FindGateWord(call.name.text) == nullptr;
  const uint64_t each = program_gate ? CountAtDepth(context, *defined->second, depth + 1, scope.settled) : 1;
  return SaturatingProduct(each, ConstantPowers(context, call, scope));
}

// The gates of the subroutines the statement's own expressions call whenever it runs.
uint64_t CountCertainCalls(ExecutionContext& context, const syntax::Statement& statement, CountScope& scope,
                           uint32_t depth) {
  if (context.definitions->subroutines.empty()) return 0;  // the common case, without a walk
  std::vector<const syntax::SubroutineDefinition*> called;
  AppendCertainCalls(statement, *context.definitions, called);
  uint64_t gates = 0;
  for (const syntax::SubroutineDefinition* callee : called) {
    gates = SaturatingSum(gates, CountSubroutine(context, *callee, depth + 1, scope.settled));
  }
  return gates;
}

// Whether the statement calls a subroutine that may not come back to it.
bool CallsSubroutineThatMayNotReturn(const ProgramDefinitions& definitions, const syntax::Statement& statement) {
  if (definitions.may_not_return.empty()) return false;
  std::vector<const syntax::SubroutineDefinition*> called;
  AppendCalledSubroutines(statement, definitions, called);
  return std::ranges::any_of(called, [&](const auto* callee) { return definitions.may_not_return.contains(callee); });
}

// A while loop is no reason to stop a count: it ends, or the program never
// does and builds nothing past it. Only its body is not certain to run.
bool Leaves(const ProgramDefinitions& definitions, const syntax::Statement& statement) {
  return statement.As<syntax::JumpStatement>() != nullptr || statement.As<syntax::ReturnStatement>() != nullptr ||
         CallsSubroutineThatMayNotReturn(definitions, statement);
}

// Whether a statement of the block may leave the run it stands in (break,
// continue, end, return, a call that may not return).
bool BlockMayLeaveEarly(const ProgramDefinitions& definitions, const syntax::Block& block) {
  return !WalkStatements(block.statements,
                         [&](const syntax::Statement& inner) { return !Leaves(definitions, inner); });
}

// Whether running the statement may leave its run early (break, continue,
// end, return, a call that may not return): what follows it is not certain
// to run.
bool MayLeaveEarly(const ProgramDefinitions& definitions, const syntax::Statement& statement) {
  // The common case, without a walk.
  if (statement.As<syntax::GateCall>() != nullptr && definitions.may_not_return.empty()) return false;
  // A definition's body runs where it is called, not where it stands.
  if (statement.As<syntax::GateDefinition>() != nullptr || statement.As<syntax::SubroutineDefinition>() != nullptr) {
    return false;
  }
  if (Leaves(definitions, statement)) return true;
  std::vector<syntax::TreeChild> children;
  syntax::AppendChildren(statement, children);
  for (const syntax::TreeChild& child : children) {
    const auto* block = std::get_if<const syntax::Block*>(&child);
    if (block != nullptr && BlockMayLeaveEarly(definitions, **block)) return true;
  }
  return false;
}

// The passes of a for loop over a range with constant bounds, or over a set
// of constant integers; 0 otherwise.
uint64_t ConstantPasses(ExecutionContext& context, const syntax::ForStatement& loop, CountScope& scope) {
  if (const auto* set = loop.iterable->As<syntax::BraceList>()) {
    for (const syntax::ExpressionPtr& element : set->elements) {
      if (!ConstantInteger(context, *element, scope)) return 0;
    }
    return set->elements.size();
  }
  const auto* range = loop.iterable->As<syntax::RangeExpression>();
  if (range == nullptr || !range->start || !range->end) return 0;
  const std::optional<int64_t> start = ConstantInteger(context, *range->start, scope);
  const std::optional<int64_t> end = ConstantInteger(context, *range->end, scope);
  const std::optional<int64_t> step =
      range->step ? ConstantInteger(context, *range->step, scope) : std::optional<int64_t>(1);
  if (!start || !end || !step || *step == 0) return 0;
  const __int128 span = static_cast<__int128>(*end) - *start;
  if ((span < 0) != (*step < 0) && span != 0) return 0;
  return static_cast<uint64_t>(span / *step) + 1;
}

// The gates of `passes` passes over body, whose names are read in inner (scope
// with the names the body's statement adds).
uint64_t CountPasses(ExecutionContext& context, const syntax::Block& body, uint64_t passes, CountScope& scope,
                     CountScope inner, uint32_t depth) {
  if (passes == 0 || depth >= syntax::kMaxSyntaxNesting) return 0;
  // Names a block declares may hide the program's constants in it.
  inner.names_read = scope.names_read && DeclaresNothing(body);
  const uint64_t each = CountStatements(context, body.statements, inner, depth + 1, nullptr);
  scope.settled = scope.settled && inner.settled;
  return SaturatingProduct(each, passes);
}

uint64_t CountLoop(ExecutionContext& context, const syntax::ForStatement& loop, CountScope& scope, uint32_t depth) {
  CountScope inner = scope;
  inner.shadowed.push_back(loop.variable.text);
  const uint64_t passes = ConstantPasses(context, loop, scope);
  return CountPasses(context, loop.body, passes, scope, std::move(inner), depth);
}

// A loop counted as a statement of a run, where nothing hides the program's
// constants, counts as it would where it starts (LoopPastBudget): kept for it
// once settled, so that it is not counted again there.
uint64_t CountLoopInRun(ExecutionContext& context, const syntax::ForStatement& loop, CountScope& scope,
                        uint32_t depth) {
  const bool plain = depth == 0 && scope.names_read && scope.shadowed.empty();
  if (!plain) return CountLoop(context, loop, scope, depth);
  if (const auto known = Counts(context).runs.find(&loop); known != Counts(context).runs.end()) {
    return known->second;
  }
  CountScope own;
  const uint64_t gates = CountLoop(context, loop, own, depth);
  if (own.settled) {
    Counts(context).runs[&loop] = gates;
  } else {
    scope.settled = false;
  }
  return gates;
}

uint64_t CountStatement(ExecutionContext& context, const syntax::Statement& statement, CountScope& scope,
                        uint32_t depth) {
  if (const auto* call = statement.As<syntax::GateCall>()) return CountCall(context, *call, scope, depth);
  if (const auto* loop = statement.As<syntax::ForStatement>()) return CountLoopInRun(context, *loop, scope, depth);
  if (const auto* block = statement.As<syntax::BlockStatement>()) {
    return CountPasses(context, block->block, 1, scope, scope, depth);
  }
  return 0;
}

// The gates of the statements up to the first that may leave the run early,
// the calls that one makes before it may leave (a return's value, a
// condition) included; `passed`, when given, is told each running sum and
// stops the count when it returns true.
uint64_t CountStatements(ExecutionContext& context, const std::vector<syntax::StatementPtr>& statements,
                         CountScope& scope, uint32_t depth, const std::function<bool(uint64_t, size_t)>& passed) {
  uint64_t gates = 0;
  for (size_t k = 0; k < statements.size(); ++k) {
    const syntax::Statement& statement = *statements[k];
    // Of a statement calling a subroutine that may not come back, no call is counted.
    if (CallsSubroutineThatMayNotReturn(*context.definitions, statement)) break;
    const bool leaves = MayLeaveEarly(*context.definitions, statement);
    gates = SaturatingSum(gates, CountCertainCalls(context, statement, scope, depth));
    if (!leaves) gates = SaturatingSum(gates, CountStatement(context, statement, scope, depth));
    if ((passed && passed(gates, k)) || leaves) break;
  }
  return gates;
}

// The gates one run of a definition's body appends for certain, its
// parameters' names in `scope`; kept in `known` by key once settled.
template <class Key>
uint64_t CountBody(ExecutionContext& context, std::unordered_map<Key, uint64_t>& known, Key key,
                   const syntax::Block& body, CountScope scope, uint32_t depth, bool& settled) {
  if (const auto found = known.find(key); found != known.end()) return found->second;
  // Deeper than a run may nest, the expansion or call is refused anyway: nothing is counted there.
  if (depth >= syntax::kMaxSyntaxNesting) return 0;
  // A definition met again on its own path (a cycle, refused or held by the depth bound) counts nothing meanwhile.
  known.emplace(key, 0);
  scope.names_read = DeclaresNothing(body);
  const uint64_t gates = CountStatements(context, body.statements, scope, depth, nullptr);
  if (scope.settled) {
    known[key] = gates;
  } else {
    known.erase(key);
    settled = false;
  }
  return gates;
}

uint64_t CountAtDepth(ExecutionContext& context, const syntax::GateDefinition& gate, uint32_t depth, bool& settled) {
  CountScope scope;
  for (const syntax::Name& name : gate.parameters) scope.shadowed.push_back(name.text);
  for (const syntax::Name& name : gate.qubits) scope.shadowed.push_back(name.text);
  return CountBody(context, Counts(context).expansions, &gate, gate.body, std::move(scope), depth, settled);
}

// A call's body sees the global constants and its parameters; it counts up to
// the first statement that may return early.
uint64_t CountSubroutine(ExecutionContext& context, const syntax::SubroutineDefinition& subroutine, uint32_t depth,
                         bool& settled) {
  CountScope scope;
  for (const syntax::Parameter& parameter : subroutine.signature.parameters) {
    scope.shadowed.push_back(parameter.name.text);
  }
  const void* key = &subroutine;
  return CountBody(context, Counts(context).runs, key, subroutine.body, std::move(scope), depth, settled);
}

// The span a refusal of the statement names: a call's name, else the statement.
SourceSpan RefusedAt(const syntax::Statement& statement) {
  const auto* call = statement.As<syntax::GateCall>();
  return call != nullptr ? call->name.span : statement.span;
}

}  // namespace

uint64_t ExpandedGateCount(ExecutionContext& context, const syntax::GateDefinition& gate) {
  bool settled = true;
  return CountAtDepth(context, gate, 0, settled);
}

std::optional<Diagnostic> GatesPastBounds(const ExecutionContext& context, uint64_t gates, SourceSpan span) {
  if (gates > QASMCommon::kMaxProgramElements) return Fail(code::kNumberOutOfRange, span);
  const ExecutionOptions& options = context.options;
  return options.refuse_gates ? options.refuse_gates(gates, span) : std::nullopt;
}

std::optional<Diagnostic> RunPastBudget(ExecutionContext& context,
                                        const std::vector<syntax::StatementPtr>& statements, bool names_read) {
  const auto known = Counts(context).runs.find(&statements);
  const SourceSpan nowhere;
  if (known != Counts(context).runs.end() && !GatesPastBounds(context, known->second, nowhere)) return std::nullopt;
  CountScope scope;
  scope.names_read = names_read;
  std::optional<Diagnostic> refusal;
  const uint64_t gates = CountStatements(context, statements, scope, 0, [&](uint64_t sum, size_t k) {
    // A long run takes as long to count as its program to read.
    if ((k + 1) % syntax::kInterruptPollStatements == 0) syntax::PollInterrupt(context.options.interrupt_check);
    refusal = GatesPastBounds(context, sum, RefusedAt(*statements[k]));
    return refusal.has_value();
  });
  if (refusal) return refusal;
  if (scope.settled) Counts(context).runs[&statements] = gates;
  return std::nullopt;
}

std::optional<Diagnostic> LoopPastBudget(ExecutionContext& context, const syntax::ForStatement& loop,
                                         SourceSpan span) {
  const auto known = Counts(context).runs.find(&loop);
  if (known != Counts(context).runs.end()) return GatesPastBounds(context, known->second, span);
  // A loop that may be left early makes nothing for certain past its first pass.
  if (BlockMayLeaveEarly(*context.definitions, loop.body)) return std::nullopt;
  CountScope scope;
  const uint64_t gates = CountLoop(context, loop, scope, 0);
  if (scope.settled) Counts(context).runs[&loop] = gates;
  return GatesPastBounds(context, gates, span);
}

}  // namespace zentrix::qasm_execution
