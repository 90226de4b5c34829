#include "qasm/execution/program_executor.hpp"

#include <new>
#include <optional>

#include "foundation/instruction_budget.hpp"
#include "foundation/memory_reserve.hpp"
#include "qasm/execution/expanded_gate_count.hpp"
#include "qasm/execution/name_resolution.hpp"
#include "qasm/execution/program_checks.hpp"
#include "qasm/execution/registers_past_measured_reads.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/execution/subroutine_exits.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/gate_vocabulary.hpp"

namespace zentrix::qasm_execution {

namespace {

constexpr std::size_t kRegistersReserved = 4;

// A gate body is unitary: no measure or reset at any depth (E22).
Checked<bool> CheckGateBody(const std::vector<syntax::StatementPtr>& statements) {
  std::optional<SourceSpan> found;
  WalkStatements(statements, [&](const syntax::Statement& statement) {
    const auto* assignment = statement.As<syntax::AssignmentStatement>();
    const auto* declaration = statement.As<syntax::Declaration>();
    const bool measuredValue = (assignment != nullptr && assignment->value->As<syntax::MeasureExpression>()) ||
                               (declaration != nullptr && declaration->initializer &&
                                declaration->initializer->As<syntax::MeasureExpression>());
    if (statement.As<syntax::MeasureStatement>() != nullptr || statement.As<syntax::ResetStatement>() != nullptr ||
        measuredValue) {
      found = statement.span;
    }
    return !found;
  });
  if (found) return Fail(code::kInvalidInstruction, *found);
  return true;
}

// A definition named like a built-in gate with other counts names another
// gate under a name already taken (E1).
Checked<bool> CheckBuiltinSignature(const syntax::GateDefinition& gate) {
  const GateWord* word = FindGateWord(gate.name.text);
  if (word == nullptr || !IsDefinableGateWord(*word)) return true;
  if (MatchesBuiltinGateSignature(*word, gate.parameters.size(), gate.qubits.size())) return true;
  return Fail(code::kIdentifierExpected, gate.name.span);
}

// The program's global statements in order.
Checked<Flow> ExecuteGlobalStatements(ExecutionContext& context, const std::vector<syntax::StatementPtr>& statements) {
  if (std::optional<Diagnostic> refusal = RunPastBudget(context, statements, true)) return *std::move(refusal);
  for (size_t k = 0; k < statements.size(); ++k) {
    Checked<Flow> flow = ExecuteStatement(context, *statements[k]);
    if (!flow && flow.failure().code == code::kNeedsMeasuredValues && context.options.registers_past_measured_read) {
      DeclareRegistersPastMeasuredRead(context, statements, k + 1);
    }
    if (!flow || *flow != Flow::Next) return flow;
  }
  return Flow::Next;
}

// Exhausted memory is the one exception a run turns into a refusal: E3 at
// the statement being executed, with the budget's line as a refusal of the
// budget has it (memory may run out below the budget: the process holds more
// than the program's count); the process and the reader go on.
Checked<Flow> ExecuteWithinMemory(ExecutionContext& context, const std::vector<syntax::StatementPtr>& statements) {
  try {
    return ExecuteGlobalStatements(context, statements);
  } catch (const std::bad_alloc&) {
    ReleaseMemoryReserve();  // room for the report
    Diagnostic exhausted = Fail(code::kInsufficientMemory, context.current_statement);
    if (context.options.spent_bytes) exhausted.note = BudgetReachedText(context.options.spent_bytes());
    return exhausted;
  }
}

template <class Map, class Node>
Checked<bool> Record(Map& map, const syntax::Name& name, const Node* node, int32_t duplicateCode) {
  if (!map.try_emplace(name.text, node).second) return Fail(duplicateCode, name.span);
  return true;
}

// Gates and subroutines share one space of names: the later definition is the duplicate.
Checked<bool> CheckNotDefinedAsOther(const ProgramDefinitions& definitions, const syntax::Name& name) {
  if (definitions.gates.contains(name.text) || definitions.subroutines.contains(name.text)) {
    return Fail(code::kDuplicateDefinition, name.span);
  }
  return true;
}

// Once stdgates.inc is included its gate names are taken: a definition of one
// after the include is refused (E1), and so is the include after one (E2).
Checked<bool> CheckStandardGateNames(const syntax::SyntaxTree& tree) {
  bool included = false;
  const syntax::GateDefinition* defined = nullptr;
  for (const syntax::StatementPtr& statement : tree.statements) {
    const auto* include = statement->As<syntax::IncludeStatement>();
    if (include != nullptr && include->built_in && include->path == "stdgates.inc") {
      if (defined != nullptr) return Fail(code::kDuplicateDefinition, statement->span);
      included = true;
    }
    const auto* gate = statement->As<syntax::GateDefinition>();
    if (gate == nullptr || !IsStdgatesName(gate->name.text)) continue;
    if (included) return Fail(code::kIdentifierExpected, gate->name.span);
    defined = gate;
  }
  return true;
}

// Calibration grammars are refused before anything runs, wherever they stand.
Checked<bool> RefuseCalibrations(const syntax::SyntaxTree& tree, const std::function<bool()>& interrupt_check) {
  using syntax::PassedOverKind;
  std::optional<SourceSpan> found;
  WalkStatements(tree.statements, [&](const syntax::Statement& statement) {
    const auto* passed = statement.As<syntax::PassedOverStatement>();
    if (passed != nullptr && (passed->kind == PassedOverKind::Cal || passed->kind == PassedOverKind::Defcal ||
                              passed->kind == PassedOverKind::Defcalgrammar)) {
      found = statement.span;
    }
    return !found;
  }, interrupt_check);
  if (found) return Fail(code::kOpenPulseNotSupported, *found);
  return true;
}

}  // namespace

const ProgramDefinitions& NoDefinitions() {
  static const ProgramDefinitions none;
  return none;
}

// Shared, so that a run's context makes no empty list of its own before it takes the program's.
const std::shared_ptr<const NameSlots>& NoSlots() {
  static const auto none = std::make_shared<const NameSlots>();
  return none;
}

Checked<ProgramDefinitions> CollectDefinitions(const syntax::SyntaxTree& tree,
                                               const std::function<bool()>& interrupt_check) {
  ProgramDefinitions definitions;
  for (const syntax::StatementPtr& statement : tree.statements) {
    Checked<bool> recorded = true;
    if (const auto* gate = statement->As<syntax::GateDefinition>()) {
      recorded = CheckNotDefinedAsOther(definitions, gate->name);
      if (recorded) recorded = Record(definitions.gates, gate->name, gate, code::kDuplicateDefinition);
      if (recorded) recorded = CheckBuiltinSignature(*gate);
      if (recorded) recorded = CheckGateBody(gate->body.statements);
      if (recorded) recorded = CheckGateQubitOperands(*gate);
    } else if (const auto* subroutine = statement->As<syntax::SubroutineDefinition>()) {
      recorded = CheckNotDefinedAsOther(definitions, subroutine->signature.name);
      if (recorded) recorded = Record(definitions.subroutines, subroutine->signature.name, subroutine, code::kDuplicateDefinition);
    } else if (const auto* external = statement->As<syntax::ExternDeclaration>()) {
      recorded = Record(definitions.externs, external->signature.name, external, code::kDuplicateDefinition);
    }
    if (!recorded) return recorded.failure();
  }
  const Checked<bool> standardNames = CheckStandardGateNames(tree);
  if (!standardNames) return standardNames.failure();
  const Checked<bool> withoutCalibrations = RefuseCalibrations(tree, interrupt_check);
  if (!withoutCalibrations) return withoutCalibrations.failure();
  const Checked<bool> known = CheckGateBodyNames(tree, definitions);
  if (!known) return known.failure();
  definitions.may_not_return = SubroutinesThatMayNotReturn(definitions);
  return definitions;
}

ProgramChecks CheckProgram(const syntax::SyntaxTree& tree, const std::function<bool()>& interrupt_check) {
  ProgramChecks checks{CollectDefinitions(tree, interrupt_check)};
  if (!checks.definitions) return checks;
  const ResolvedProgram resolved = ResolveProgram(tree, checks.definitions.value(), interrupt_check);
  checks.resolved = resolved.refusal;
  checks.slots = resolved.slots;
  checks.statements = CheckProgramStatements(tree, interrupt_check);
  if (checks.statements) checks.statements = resolved.after_run;
  return checks;
}

ExecutionResult ExecuteProgram(std::shared_ptr<const syntax::SyntaxTree> tree, ExecutionOptions options) {
  const ProgramChecks checks = CheckProgram(*tree, options.interrupt_check);
  return ExecuteProgram(std::move(tree), checks, std::move(options));
}

ExecutionResult ExecuteProgram(std::shared_ptr<const syntax::SyntaxTree> tree, const ProgramChecks& checks,
                               ExecutionOptions options) {
  ExecutionResult result;
  if (!checks.definitions) {
    result.diagnostic = checks.definitions.failure();
    return result;
  }
  // What the text alone decides is refused before anything runs.
  if (!checks.resolved) {
    result.diagnostic = checks.resolved.failure();
    return result;
  }
  ExecutionContext context;
  context.tree = tree;
  context.definitions = &checks.definitions.value();
  context.slots = checks.slots;
  context.options = std::move(options);
  // Room for a program's few registers at once, not grown one by one.
  context.qubitRegisters.reserve(kRegistersReserved);
  context.bit_registers.reserve(kRegistersReserved);
  WarnOfMissingQubits(context);
  const Checked<Flow> flow = ExecuteWithinMemory(context, tree->statements);
  // A failure without a code is an `end` inside a subroutine.
  if (!flow && flow.failure().code != code::kNoError) result.diagnostic = flow.failure();
  // Nothing more is copied out of a run that exhausted memory.
  if (!flow && flow.failure().code == code::kInsufficientMemory) return result;
  // Faults the run did not reach are refused as if it had, with their codes;
  // those it reached were reported where the run met them.
  if (!result.diagnostic && !checks.statements) result.diagnostic = checks.statements.failure();
  result.printed = std::move(context.printed);
  for (const auto& [name, symbol] : context.symbols.Globals()) {
    if (const auto* variable = std::get_if<Variable>(&symbol)) result.globals.emplace(name, variable->value);
  }
  result.qubit_count = context.qubit_count;
  result.physical_qubits_only = context.physical_qubits_only;
  result.qubitRegisters = std::move(context.qubitRegisters);
  result.bit_registers = std::move(context.bit_registers);
  return result;
}

}  // namespace zentrix::qasm_execution
