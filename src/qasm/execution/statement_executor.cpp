#include "qasm/execution/statement_executor.hpp"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "qasm/execution/expanded_gate_count.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::qasm_execution {

namespace {

// A name that is no gate word of the library and no gate of the program.
bool NamesNoGate(const ExecutionContext& context, const std::string& name) {
  if (context.definitions->gates.contains(name)) return false;
  const GateWord* word = FindGateWord(name);
  return word == nullptr || word->route == GateRoute::UserGate;
}

struct StatementRunner {
  ExecutionContext& context;
  SourceSpan span;

  // Definitions were collected before the run; version, include and pragma
  // lines change nothing; timing is passed over (delay with a warning),
  // calibration refused.
  Checked<Flow> operator()(const syntax::VersionStatement&) const { return Flow::Next; }
  Checked<Flow> operator()(const syntax::IncludeStatement& s) const {
    if (s.built_in && s.path == "stdgates.inc") context.standard_gates_included = true;
    return Flow::Next;
  }
  Checked<Flow> operator()(const syntax::PragmaStatement&) const { return Flow::Next; }
  Checked<Flow> operator()(const syntax::PassedOverStatement& s) const {
    if (s.kind == syntax::PassedOverKind::Delay) Warn(context, code::kDelayNotSupported, span);
    // Calibration at the global level was refused before the run.
    if (s.kind == syntax::PassedOverKind::Cal || s.kind == syntax::PassedOverKind::Defcal) {
      return Fail(code::kOpenPulseNotSupported, span);
    }
    return Flow::Next;
  }
  Checked<Flow> operator()(const syntax::GateDefinition& s) const {
    context.defined_gates.insert(s.name.text);
    return Flow::Next;
  }
  Checked<Flow> operator()(const syntax::SubroutineDefinition& s) const {
    const Checked<bool> free = CheckGateWordFree(context, s.signature.name, code::kIdentifierExpected);
    if (!free) return free.failure();
    const Checked<bool> parameters = CheckSubroutineParameters(context, s.signature);
    if (!parameters) return parameters.failure();
    return Flow::Next;
  }
  // An extern is declared for the refusal of its call; the declaration itself only warns.
  Checked<Flow> operator()(const syntax::ExternDeclaration&) const {
    Warn(context, code::kExternNotSupported, span);
    return Flow::Next;
  }

  Checked<Flow> operator()(const syntax::Declaration& s) const { return ExecuteDeclaration(context, s, span); }
  Checked<Flow> operator()(const syntax::AliasStatement& s) const { return ExecuteAlias(context, s, span); }
  Checked<Flow> operator()(const syntax::AssignmentStatement& s) const { return ExecuteAssignment(context, s, span); }
  Checked<Flow> operator()(const syntax::IfStatement& s) const { return ExecuteIf(context, s, span); }
  Checked<Flow> operator()(const syntax::WhileStatement& s) const { return ExecuteWhile(context, s); }
  Checked<Flow> operator()(const syntax::ForStatement& s) const { return ExecuteFor(context, s, span); }
  Checked<Flow> operator()(const syntax::SwitchStatement& s) const { return ExecuteSwitch(context, s, span); }
  Checked<Flow> operator()(const syntax::ReturnStatement& s) const { return ExecuteReturn(context, s, span); }
  Checked<Flow> operator()(const syntax::PrintStatement& s) const { return ExecutePrint(context, s, span); }
  Checked<Flow> operator()(const syntax::MeasureStatement& s) const { return ExecuteMeasure(context, s, span); }
  Checked<Flow> operator()(const syntax::GateCall& s) const {
    // A classical name in scope hides any gate of that name: `x q;` then
    // applies no gate.
    const Symbol* named = context.symbols.Find(s.name.text);
    if (named != nullptr && std::holds_alternative<Variable>(*named)) return Fail(code::kInvalidOperator, s.name.span);
    if (s.modifiers.empty() && context.definitions->subroutines.contains(s.name.text) &&
        !context.definitions->gates.contains(s.name.text)) {
      return CallInGateForm(s);
    }
    // A statement that starts with a name known as nothing: the reader wanted an identifier it knows (E1).
    if (s.modifiers.empty() && !context.definitions->subroutines.contains(s.name.text) &&
        named == nullptr && NamesNoGate(context, s.name.text)) {
      return Fail(code::kIdentifierExpected, s.name.span);
    }
    return ExecuteGateCall(context, s, span);
  }

  // `f q, r;` calls the subroutine without parentheses: the operands are its
  // arguments. `f(a) q;` passes what the parentheses hold (too few is E70),
  // and operands after them are no arguments.
  Checked<Flow> CallInGateForm(const syntax::GateCall& s) const {
    std::vector<const syntax::Expression*> arguments;
    for (const syntax::ExpressionPtr& argument : s.parenthesized ? s.parameters : s.operands) {
      arguments.push_back(argument.get());
    }
    const std::size_t wanted = context.definitions->subroutines.at(s.name.text)->signature.parameters.size();
    if (s.parenthesized && !s.operands.empty() && arguments.size() >= wanted) {
      return Fail(code::kIncorrectParameterCount, s.operands.front()->span);
    }
    const Checked<std::optional<qasm::ClassicalValue>> result = CallSubroutine(context, s.name.text, arguments, span);
    if (!result) return result.failure();
    return Flow::Next;
  }
  Checked<Flow> operator()(const syntax::ResetStatement& s) const {
    return ExecuteQubitStatement(context, "reset", {s.operand.get()}, span);
  }
  Checked<Flow> operator()(const syntax::BarrierStatement& s) const {
    std::vector<const syntax::Expression*> operands;
    for (const syntax::ExpressionPtr& operand : s.operands) operands.push_back(operand.get());
    return ExecuteQubitStatement(context, "barrier", operands, span);
  }
  Checked<Flow> operator()(const syntax::BlockStatement& s) const { return ExecuteBlock(context, s.block); }
  Checked<Flow> operator()(const syntax::BoxStatement& s) const {
    return RefuseContinue(ExecuteBlock(context, s.body), span);
  }

  Checked<Flow> operator()(const syntax::ExpressionStatement& s) const {
    if (const auto* call = s.expression->As<syntax::CallExpression>();
        call != nullptr && context.definitions->subroutines.contains(call->name)) {
      const Checked<std::optional<qasm::ClassicalValue>> result = CallSubroutine(context, *call, s.expression->span);
      if (!result) return result.failure();
      return Flow::Next;
    }
    const Checked<qasm::ClassicalValue> value = Evaluate(context, *s.expression);
    if (!value) return value.failure();
    return Flow::Next;
  }

  Checked<Flow> operator()(const syntax::JumpStatement& s) const {
    if (s.kind == syntax::JumpKind::End) return Flow::End;
    // Outside a loop the statement lacks what it would act on; in a
    // subroutine body the call refuses it.
    if (context.loop_depth == 0 && context.current_subroutine == nullptr) return Fail(code::kMissingArguments, span);
    return s.kind == syntax::JumpKind::Break ? Flow::Break : Flow::Continue;
  }
};

}  // namespace

void CountStep(ExecutionContext& context) {
  context.steps += 1;
  if (context.steps % kInterruptInterval == 0 && context.options.interrupt_check && context.options.interrupt_check()) {
    throw QASMInterrupt();
  }
}

Checked<Flow> ExecuteStatement(ExecutionContext& context, const syntax::Statement& statement) {
  const DepthGuard guard(context);
  if (!guard.entered()) return Fail(code::kFeatureNotSupported, statement.span);
  CountStep(context);
  // Left in place by an exception, so that it names where the run stopped.
  const SourceSpan outer = std::exchange(context.current_statement, statement.span);
  Checked<Flow> flow = std::visit(StatementRunner{context, statement.span}, statement.node);
  context.current_statement = outer;
  return flow;
}

Checked<Flow> ExecuteStatements(ExecutionContext& context, const std::vector<syntax::StatementPtr>& statements) {
  for (const syntax::StatementPtr& statement : statements) {
    Checked<Flow> flow = ExecuteStatement(context, *statement);
    if (!flow || *flow != Flow::Next) return flow;
  }
  return Flow::Next;
}

namespace {

// Statements whose running declares nothing in the scope they stand in (the
// blocks they run, and a call's body, are scopes of their own).
template <class Node>
constexpr bool kDeclaresNoName =
    std::is_same_v<Node, syntax::AssignmentStatement> || std::is_same_v<Node, syntax::GateCall> ||
    std::is_same_v<Node, syntax::MeasureStatement> || std::is_same_v<Node, syntax::ResetStatement> ||
    std::is_same_v<Node, syntax::BarrierStatement> || std::is_same_v<Node, syntax::JumpStatement> ||
    std::is_same_v<Node, syntax::IfStatement> || std::is_same_v<Node, syntax::ForStatement> ||
    std::is_same_v<Node, syntax::WhileStatement> || std::is_same_v<Node, syntax::ExpressionStatement> ||
    std::is_same_v<Node, syntax::ReturnStatement> || std::is_same_v<Node, syntax::PrintStatement> ||
    std::is_same_v<Node, syntax::SwitchStatement> || std::is_same_v<Node, syntax::BlockStatement> ||
    std::is_same_v<Node, syntax::BoxStatement>;

template <std::size_t... I>
constexpr std::array<bool, sizeof...(I)> NodesDeclaringNoName(std::index_sequence<I...>) {
  return {kDeclaresNoName<std::variant_alternative_t<I, syntax::Statement::Node>>...};
}

// By the index of the statement's node: asked of a loop body on every pass.
constexpr auto kNodesDeclaringNoName =
    NodesDeclaringNoName(std::make_index_sequence<std::variant_size_v<syntax::Statement::Node>>{});

}  // namespace

bool DeclaresNothing(const syntax::Block& block) {
  return std::all_of(block.statements.begin(), block.statements.end(), [](const syntax::StatementPtr& statement) {
    return kNodesDeclaringNoName[statement->node.index()];
  });
}

Checked<Flow> ExecuteBlock(ExecutionContext& context, const syntax::Block& block) {
  const bool declares_nothing = DeclaresNothing(block);
  if (std::optional<Diagnostic> refusal = RunPastBudget(context, block.statements, declares_nothing)) {
    return *std::move(refusal);
  }
  // A scope left empty would change nothing that a name resolves to.
  if (declares_nothing) return ExecuteStatements(context, block.statements);
  const ScopeGuard scope(context.symbols, ScopeKind::Block);
  return ExecuteStatements(context, block.statements);
}

}  // namespace zentrix::qasm_execution
