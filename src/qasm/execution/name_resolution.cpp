#include "qasm/execution/name_resolution.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "qasm/execution/compound_assignment_operators.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/resolve_scopes.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/syntax/duration_rules.hpp"
#include "qasm/syntax/tree_walk.hpp"
#include "qasm/values/builtin_functions.hpp"

namespace zentrix::qasm_execution {

namespace {

using syntax::Expression;
using syntax::TypeKind;

bool IsBuiltinConstant(const std::string& name) { return qasm::FindBuiltinConstant(name) != nullptr; }

// The language's own constants, which no declaration may take as its name.
bool IsLanguageConstant(const std::string& name) {
  static constexpr std::string_view kNames[] = {"pi", "π", "tau", "τ", "euler", "ℇ"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The name an operand or an assignment's target stands on: q of q[1][2].
const Expression* RootName(const Expression& expression) {
  const Expression* at = &expression;
  while (const auto* index = at->As<syntax::IndexExpression>()) at = index->target.get();
  return at->As<syntax::Identifier>() != nullptr ? at : nullptr;
}

TypeKind KindOf(const Bound* bound) {
  return bound != nullptr && bound->type != nullptr ? bound->type->kind : TypeKind::Qubit;
}

std::optional<int64_t> LiteralValue(const syntax::IntegerLiteral& literal) {
  const qasm::Outcome<qasm::ClassicalValue> value = IntegerLiteralNodeValue(literal);
  if (!value || value->Type().kind != qasm::ScalarKind::Int) return std::nullopt;
  return value->AsInt();
}

// The size of a bit or qubit register whose declaration writes it as a
// literal (bit[2], qubit[3], qreg q[3]); nothing for any other name.
std::optional<int64_t> LiteralRegisterSize(const Bound* bound) {
  if (bound == nullptr || bound->type == nullptr || !bound->type->designator) return std::nullopt;
  static constexpr TypeKind kRegisters[] = {TypeKind::Bit, TypeKind::Creg, TypeKind::Qubit, TypeKind::Qreg};
  if (std::find(std::begin(kRegisters), std::end(kRegisters), bound->type->kind) == std::end(kRegisters)) {
    return std::nullopt;
  }
  const auto* literal = bound->type->designator->As<syntax::IntegerLiteral>();
  return literal != nullptr ? LiteralValue(*literal) : std::nullopt;
}


// Two operands written alike, as `a, a` or `q[1], q[1]`, name the same qubits.
bool NamesOneQubitTwice(const std::vector<syntax::ExpressionPtr>& operands,
                        std::vector<std::pair<const std::string*, const std::string*>>& seen) {
  seen.clear();
  for (const syntax::ExpressionPtr& operand : operands) {
    const auto* index = operand->As<syntax::IndexExpression>();
    const Expression* named = index != nullptr ? index->target.get() : operand.get();
    const auto* name = named->As<syntax::Identifier>();
    const auto* position = index != nullptr && index->indices.size() == 1
                               ? index->indices[0]->As<syntax::IntegerLiteral>()
                               : nullptr;
    if (name == nullptr || (index != nullptr && position == nullptr)) continue;
    const std::pair key{&name->name, position != nullptr ? &position->digits : nullptr};
    const auto same = [&](const auto& other) {
      return *other.first == *key.first && (other.second == nullptr) == (key.second == nullptr) &&
             (key.second == nullptr || *other.second == *key.second);
    };
    if (std::any_of(seen.begin(), seen.end(), same)) return true;
    seen.push_back(key);
  }
  return false;
}

class Resolver final : public syntax::TreeVisitor {
 public:
  Resolver(const syntax::SyntaxTree& tree, const ProgramDefinitions& definitions)
      : slots(std::make_shared<NameSlots>(tree.identifier_count + 1)), definitions_(definitions) {
    for (const syntax::StatementPtr& statement : tree.statements) {
      const auto* declaration = statement->As<syntax::Declaration>();
      if (declaration != nullptr) scopes_.DeclareSeenByBodies(declaration->name.text, BindingOf(*declaration));
    }
  }

  std::optional<Diagnostic> failure;
  std::optional<Diagnostic> after_run;
  std::shared_ptr<NameSlots> slots;

  bool Stopped() const override { return failure.has_value(); }

  bool Enter(const syntax::Statement& statement) override {
    checked_.clear();
    if (scopes_.Inside(ScopeKind::Gate)) CheckGateStatement(statement);
    if (!failure) CheckPlace(statement);
    if (!failure) std::visit([&](const auto& node) { Check(node, statement.span); }, statement.node);
    return !failure;
  }

  void Leave(const syntax::Statement& statement) override {
    if (const auto* declaration = statement.As<syntax::Declaration>()) {
      if (DeclaredGlobally(*declaration)) {
        return scopes_.DeclareGlobal(declaration->name.text, BindingOf(*declaration), declaration);
      }
      scopes_.Declare(declaration->name.text, BindingOf(*declaration), declaration);
    } else if (const auto* alias = statement.As<syntax::AliasStatement>()) {
      scopes_.Declare(alias->name.text, Bound{BoundKind::Alias}, &alias->name);
    } else if (const auto* gate = statement.As<syntax::GateDefinition>()) {
      GateNamed(gate->name.text).defined_above = true;
    }
  }

  void EnterBlock(const syntax::Block& block, const syntax::Statement& owner) override {
    owners_.push_back(&owner);
    // As in a run, an else body that only holds the next arm of a chain has no
    // scope of its own: a chain of any length stays one scope deep.
    scoped_.push_back(!IsNextArm(block, owner));
    if (!scoped_.back()) return;
    if (const auto* gate = owner.As<syntax::GateDefinition>()) return EnterGate(*gate);
    if (const auto* subroutine = owner.As<syntax::SubroutineDefinition>()) return EnterSubroutine(*subroutine);
    scopes_.Enter(ScopeKind::Block);
    if (const auto* loop = owner.As<syntax::ForStatement>()) {
      scopes_.Declare(loop->variable.text, Bound{BoundKind::Value, false, loop->variable_type.get(), true},
                      &loop->variable.text);
    }
  }

  void LeaveBlock(const syntax::Block&) override {
    owners_.pop_back();
    if (scoped_.back()) scopes_.Leave();
    scoped_.pop_back();
  }

  static bool IsNextArm(const syntax::Block& block, const syntax::Statement& owner) {
    const auto* branch = owner.As<syntax::IfStatement>();
    if (branch == nullptr || !branch->else_body || &*branch->else_body != &block) return false;
    return !block.braced && block.statements.size() == 1 && block.statements[0]->annotations.empty() &&
           block.statements[0]->As<syntax::IfStatement>() != nullptr;
  }

  bool Visit(const Expression& expression) override {
    if (const auto* name = expression.As<syntax::Identifier>()) {
      if (const Bound* bound = scopes_.Find(name->name)) {
        Bind(*name, *bound);
      } else if (!IsChecked(expression) && !IsBuiltinConstant(name->name)) {
        Refuse(code::kUndefinedOrInvalidParameter, expression.span);
      }
    } else if (const auto* call = expression.As<syntax::CallExpression>()) {
      CheckCall(*call, expression.span);
    } else if (const auto* measure = expression.As<syntax::MeasureExpression>()) {
      RequireDeclared(*measure->operand, code::kQuantumRegisterExpected);
    } else if (const auto* unread = expression.As<syntax::UnreadableExpression>()) {
      if (!after_run && !IsChecked(expression)) after_run = unread->failure;
    } else if (const auto* index = expression.As<syntax::IndexExpression>()) {
      CheckLiteralIndex(*index);
    } else if (const auto* binary = expression.As<syntax::BinaryExpression>();
               binary != nullptr && binary->op != qasm::BinaryOperator::Concatenate) {
      // ++ joins registers, qubits among them (let a = q ++ r).
      RequireValue(*binary->left);
      RequireValue(*binary->right);
    } else if (const auto* unary = expression.As<syntax::UnaryExpression>()) {
      RequireValue(*unary->operand);
    }
    return !failure;
  }

  // An operator computes with values: qubits hold none.
  void RequireValue(const Expression& operand) {
    const Expression* root = RootName(operand);
    const Bound* bound = root != nullptr ? scopes_.Find(root->As<syntax::Identifier>()->name) : nullptr;
    if (bound != nullptr && (bound->kind == BoundKind::Qubit || bound->kind == BoundKind::GateQubit)) {
      Refuse(code::kNumericalValueExpected, root->span);
    }
  }

  // A literal index past a register of literal size is known from the text.
  void CheckLiteralIndex(const syntax::IndexExpression& index) {
    const auto* name = index.target->As<syntax::Identifier>();
    const auto* position = index.indices.size() == 1 ? index.indices[0]->As<syntax::IntegerLiteral>() : nullptr;
    if (name == nullptr || position == nullptr) return;
    const std::optional<int64_t> size = LiteralRegisterSize(scopes_.Find(name->name));
    const std::optional<int64_t> value = LiteralValue(*position);
    // bit[0] holds no bits: the run refuses any use of it with its own code.
    if (size && value && *size > 0 && *value >= *size) Refuse(code::kInvalidArrayIndex, index.indices[0]->span);
  }

  // A built-in word given as many operands as it takes qubits: the run checks
  // the count first, and a program's own gates refuse mixed sizes by count.
  bool TakesItsOperandCount(const syntax::GateCall& call) const {
    if (definitions_.gates.contains(call.name.text)) return false;
    const GateWord* word = FindGateWord(call.name.text);
    return word != nullptr && WordQubitCount(*word) == call.operands.size();
  }

  // Whole registers broadcast over one application have one size.
  bool MixesRegisterSizes(const std::vector<syntax::ExpressionPtr>& operands) const {
    std::optional<int64_t> first;
    for (const syntax::ExpressionPtr& operand : operands) {
      const auto* name = operand->As<syntax::Identifier>();
      const Bound* bound = name != nullptr ? scopes_.Find(name->name) : nullptr;
      const std::optional<int64_t> size =
          bound != nullptr && bound->kind == BoundKind::Qubit ? LiteralRegisterSize(bound) : std::nullopt;
      if (!size) continue;
      if (first && *first != *size) return true;
      first = size;
    }
    return false;
  }

  // Sizes and widths are fixed when the program is read.
  // A loop variable's width is refused as a value of the wrong type.
  bool Visit(const syntax::TypeNode& type) override {
    const int32_t refusal = &type == loop_type_ ? code::kInvalidDataType : code::kNonNegativeIntegerExpected;
    if (type.designator) RefuseUnlessConstant(*type.designator, refusal, Constness::Size);
    for (const syntax::ExpressionPtr& dimension : type.dimensions) {
      RefuseUnlessConstant(*dimension, refusal, Constness::Size);
    }
    return !failure;
  }

 private:
  static Bound BindingOf(const syntax::Declaration& declaration) {
    const TypeKind kind = declaration.type->kind;
    if (kind == TypeKind::Qubit || kind == TypeKind::Qreg) return Bound{BoundKind::Qubit, false, declaration.type.get()};
    return Bound{BoundKind::Value, declaration.modifier == syntax::DeclarationModifier::Const, declaration.type.get()};
  }

  // The slot a run reads the name through.
  void Bind(const syntax::Identifier& name, const Bound& bound) {
    if (bound.slot.origin != nullptr && name.id < slots->size()) (*slots)[name.id] = bound.slot;
  }

  bool IsChecked(const Expression& expression) const {
    return std::find(checked_.begin(), checked_.end(), &expression) != checked_.end();
  }

  void Refuse(int32_t code, SourceSpan span) {
    if (!failure) failure = Fail(code, span);
  }

  void EnterGate(const syntax::GateDefinition& gate) {
    scopes_.Enter(ScopeKind::Gate);
    for (const syntax::Name& parameter : gate.parameters) {
      scopes_.Declare(parameter.text, Bound{BoundKind::GateParameter}, &parameter);
    }
    for (const syntax::Name& qubit : gate.qubits) scopes_.Declare(qubit.text, Bound{BoundKind::GateQubit}, &qubit);
  }

  void EnterSubroutine(const syntax::SubroutineDefinition& subroutine) {
    scopes_.Enter(ScopeKind::Subroutine);
    for (const syntax::Parameter& parameter : subroutine.signature.parameters) {
      const bool qubit = parameter.type->kind == TypeKind::Qubit || parameter.type->kind == TypeKind::Qreg;
      scopes_.Declare(parameter.name.text, Bound{qubit ? BoundKind::Qubit : BoundKind::Value, false, parameter.type.get()},
                      &parameter);
    }
  }

  // A gate body applies gates to its arguments: nothing else stands in it.
  void CheckGateStatement(const syntax::Statement& statement) {
    if (const auto* jump = statement.As<syntax::JumpStatement>(); jump != nullptr && jump->kind != syntax::JumpKind::End) {
      Refuse(code::kMissingArguments, statement.span);
    } else if (statement.As<syntax::ReturnStatement>() != nullptr) {
      Refuse(code::kReturnNotExpected, statement.span);
    } else if (statement.As<syntax::Declaration>() != nullptr) {
      Refuse(code::kInvalidInstruction, statement.span);
    } else if (const auto* call = statement.As<syntax::GateCall>()) {
      const Bound* bound = scopes_.Find(call->name.text);
      if (bound != nullptr && (bound->kind == BoundKind::GateParameter || bound->kind == BoundKind::GateQubit)) {
        Refuse(code::kInvalidOperator, call->name.span);
      }
    }
  }

  // An array declared in a block of the program outlives the block; in a gate
  // or subroutine body it stays the body's own.
  bool DeclaredGlobally(const syntax::Declaration& declaration) const {
    return declaration.type->kind == TypeKind::Array && !scopes_.InGlobalScope() &&
           !scopes_.Inside(ScopeKind::Gate) && !scopes_.Inside(ScopeKind::Subroutine);
  }

  // Gates, subroutines and qubits are declared at the global level only.
  void CheckPlace(const syntax::Statement& statement) {
    if (scopes_.InGlobalScope()) return;
    const auto* declaration = statement.As<syntax::Declaration>();
    const bool global = statement.As<syntax::GateDefinition>() != nullptr ||
                        statement.As<syntax::SubroutineDefinition>() != nullptr ||
                        (declaration != nullptr &&
                         (declaration->type->kind == TypeKind::Qubit || declaration->type->kind == TypeKind::Qreg));
    if (global) Refuse(code::kMissingArguments, statement.span);
  }

  // The built-in constants keep their values: no declaration takes their names.
  void RefuseBuiltinName(const syntax::Name& name, int32_t code) {
    if (IsLanguageConstant(name.text)) Refuse(code, name.span);
  }

  void Check(const syntax::Declaration& declaration, SourceSpan) {
    RefuseBuiltinName(declaration.name, code::kIdentifierOrLeftSquareBracketExpected);
    if (!declaration.initializer) return;
    CheckStoredValue(*declaration.type, *declaration.initializer);
    if (declaration.type->kind == TypeKind::Duration) RequireDuration(declaration.initializer);
    if (declaration.modifier == syntax::DeclarationModifier::Const) {
      RefuseUnlessConstant(*declaration.initializer, code::kUndefinedOrInvalidParameter, Constness::Value);
    }
  }
  void Check(const syntax::AliasStatement& alias, SourceSpan) {
    RefuseBuiltinName(alias.name, code::kIdentifierOrLeftSquareBracketExpected);
    RequireDeclared(*alias.value, code::kQuantumRegisterExpected);
  }
  // A delay waits on qubits, for no less than no time.
  void Check(const syntax::PassedOverStatement& passed, SourceSpan) {
    RequireLasting(passed.duration);
    for (const syntax::ExpressionPtr& operand : passed.operands) RequireQubit(*operand);
  }
  void Check(const syntax::BoxStatement& box, SourceSpan) { RequireLasting(box.duration); }
  void Check(const syntax::ResetStatement& reset, SourceSpan) {
    RequireDeclared(*reset.operand, code::kQuantumRegisterExpected);
  }
  void Check(const syntax::ForStatement& loop, SourceSpan) {
    RefuseBuiltinName(loop.variable, code::kIdentifierOrLeftSquareBracketExpected);
    loop_type_ = loop.variable_type.get();
  }
  // A name print does not know is printed as written.
  void Check(const syntax::PrintStatement& print, SourceSpan) {
    for (const syntax::ExpressionPtr& argument : print.arguments) {
      if (argument->As<syntax::Identifier>() != nullptr) checked_.push_back(argument.get());
    }
  }
  void Check(const syntax::MeasureStatement& measure, SourceSpan) {
    RequireDeclared(*measure.operand, code::kQuantumRegisterExpected);
    if (measure.target) RequireDeclared(*measure.target, code::kClassicalRegisterExpected);
  }
  void Check(const syntax::GateDefinition& gate, SourceSpan) { RefuseBuiltinName(gate.name, code::kIdentifierExpected); }
  void Check(const syntax::SubroutineDefinition& subroutine, SourceSpan) {
    RefuseBuiltinName(subroutine.signature.name, code::kIdentifierExpected);
  }
  void Check(const syntax::ExternDeclaration& external, SourceSpan) {
    RefuseBuiltinName(external.signature.name, code::kIdentifierExpected);
  }
  void Check(const syntax::AssignmentStatement& assignment, SourceSpan);
  void Check(const syntax::GateCall& call, SourceSpan);
  void Check(const syntax::ReturnStatement& statement, SourceSpan);
  void Check(const syntax::SwitchStatement& statement, SourceSpan);
  template <class Other>
  void Check(const Other&, SourceSpan) {}

  void CheckAngleOperand(qasm::BinaryOperator op, const Expression& value);
  // A measurement gives bits: a float does not take them, nor an angle
  // without the width of the bits. An integer does not become an angle.
  void CheckStoredValue(const syntax::TypeNode& target, const Expression& value) {
    const bool bitsTaken = target.kind != TypeKind::Float && (target.kind != TypeKind::Angle || target.designator);
    if (value.As<syntax::MeasureExpression>() != nullptr && !bitsTaken) Refuse(code::kInvalidDataType, value.span);
    const auto* name = value.As<syntax::Identifier>();
    const Bound* bound = name != nullptr ? scopes_.Find(name->name) : nullptr;
    const TypeKind kind = KindOf(bound);
    if (target.kind == TypeKind::Angle && bound != nullptr && (kind == TypeKind::Int || kind == TypeKind::Uint)) {
      Refuse(code::kInvalidDataType, value.span);
    }
  }

  // A duration is a duration by the declarations of the names it reads too.
  void RequireDuration(const syntax::ExpressionPtr& duration) {
    if (!duration) return;
    const auto kindOf = [this](const syntax::Identifier& name) {
      const Bound* bound = scopes_.Find(name.name);
      if (bound == nullptr || bound->kind != BoundKind::Value || bound->type == nullptr) {
        return syntax::TimingKind::Unknown;
      }
      const TypeKind kind = bound->type->kind;
      if (kind == TypeKind::Duration || kind == TypeKind::Stretch) return syntax::TimingKind::Duration;
      return kind == TypeKind::Array ? syntax::TimingKind::Unknown : syntax::TimingKind::Number;
    };
    if (const std::optional<SourceSpan> fault = syntax::FindNonDuration(*duration, kindOf)) {
      Refuse(code::kInvalidDataType, *fault);
    }
  }

  // What a delay or a box lasts.
  void RequireLasting(const syntax::ExpressionPtr& duration) {
    RequireDuration(duration);
    if (duration && syntax::IsNegativeTimingLiteral(*duration)) Refuse(code::kNumberOutOfRange, duration->span);
  }

  // A declared name of qubits: a register, a gate's qubit argument or an alias.
  void RequireQubit(const Expression& operand) {
    RequireDeclared(operand, code::kQuantumRegisterExpected);
    const Expression* root = RootName(operand);
    const Bound* bound = root != nullptr ? scopes_.Find(root->As<syntax::Identifier>()->name) : nullptr;
    if (bound != nullptr && (bound->kind == BoundKind::Value || bound->kind == BoundKind::GateParameter)) {
      Refuse(code::kQuantumRegisterExpected, root->span);
    }
  }

  // The name an operand stands on is declared, else refused with `refusal`.
  void RequireDeclared(const Expression& operand, int32_t refusal) {
    const Expression* root = RootName(operand);
    if (root == nullptr) return;
    checked_.push_back(root);
    const std::string& name = root->As<syntax::Identifier>()->name;
    if (scopes_.Find(name) == nullptr && !IsBuiltinConstant(name)) Refuse(refusal, root->span);
  }

  void CheckCall(const syntax::CallExpression& call, SourceSpan span);
  void CheckArrayArguments(const syntax::CallExpression& call, const syntax::Signature& signature);
  // What a gate statement's name stands for, found in the program's tables
  // once per name: a gate call costs one lookup.
  enum class GateNameKind : uint8_t { Subroutine, BuiltinWord, UserGate, Unknown };
  struct GateName {
    GateNameKind kind = GateNameKind::Unknown;
    bool defined_above = false;  // its definition stands before the statement met now
  };
  GateName& GateNamed(const std::string& name);
  void CheckGateName(const syntax::Name& name, const GateName& gate);
  // A size is fixed when the program is read; a constant's value when it is declared.
  enum class Constness : uint8_t { Size, Value };
  const Expression* FirstNonConstant(const Expression& expression, Constness constness) const;
  const Expression* FirstUndeclared(const Expression& expression) const;
  void RefuseUnlessConstant(const Expression& expression, int32_t code, Constness constness) {
    if (const Expression* found = FirstNonConstant(expression, constness)) Refuse(code, found->span);
  }

  const ProgramDefinitions& definitions_;
  ResolveScopes scopes_;
  std::vector<const syntax::Statement*> owners_;
  std::vector<bool> scoped_;  // per block entered: whether it opened a scope
  // Keyed by the tree's own names, which outlive the pass.
  std::unordered_map<std::string_view, GateName> gate_names_;
  // Names of the current statement already checked in their role: an
  // operand, a target, a printed name.
  std::vector<const Expression*> checked_;
  std::vector<std::pair<const std::string*, const std::string*>> operand_keys_;
  const syntax::TypeNode* loop_type_ = nullptr;
};

// An undeclared target is refused as a run refuses it (E1), and a value that
// does not parse with the code a run gives for the target's type.
void Resolver::Check(const syntax::AssignmentStatement& assignment, SourceSpan span) {
  const Expression* root = RootName(*assignment.target);
  const Bound* bound = nullptr;
  if (root != nullptr) {
    checked_.push_back(root);
    bound = scopes_.Find(root->As<syntax::Identifier>()->name);
    if (bound == nullptr) return Refuse(code::kIdentifierExpected, root->span);
    Bind(*root->As<syntax::Identifier>(), *bound);
    // Constants and readonly arrays are not written.
    const bool readonly = bound->type != nullptr && bound->type->access == syntax::ArrayAccess::Readonly;
    if (bound->constant || readonly) return Refuse(code::kCannotAssignToConstant, root->span);
  }
  if (assignment.op.compound && !CompoundOperatorTakenByAnyType(*assignment.op.compound)) {
    return Refuse(code::kInvalidOperator, span);
  }
  const bool whole = bound != nullptr && root == assignment.target.get() && bound->kind == BoundKind::Value &&
                     bound->type != nullptr;
  const TypeKind kind = KindOf(bound);
  // An unsigned or angle target refuses a value it cannot read as one of the wrong type.
  const bool typed = whole && (kind == TypeKind::Uint || kind == TypeKind::Angle);
  if (const auto* unread = assignment.value->As<syntax::UnreadableExpression>()) {
    // A target that may select nothing never reads its value: only a whole variable is sure to.
    checked_.push_back(assignment.value.get());
    if (!whole || after_run) return;
    after_run = unread->failure;
    if (typed || (kind == TypeKind::Int && !unread->code_of_its_own)) after_run->code = code::kInvalidDataType;
    return;
  }
  if (const Expression* unknown = typed ? FirstUndeclared(*assignment.value) : nullptr) {
    return Refuse(code::kInvalidDataType, unknown->span);
  }
  if (!whole) return;
  if (assignment.op.compound && kind == TypeKind::Angle) {
    return CheckAngleOperand(*assignment.op.compound, *assignment.value);
  }
  CheckStoredValue(*bound->type, *assignment.value);
}

// An angle is scaled by an unsigned integer (*=, /=) and moved by an angle;
// no integer moves it and no angle scales it.
void Resolver::CheckAngleOperand(qasm::BinaryOperator op, const Expression& value) {
  const auto* name = value.As<syntax::Identifier>();
  const Bound* bound = name != nullptr ? scopes_.Find(name->name) : nullptr;
  if (bound == nullptr || bound->type == nullptr) return;
  const TypeKind kind = bound->type->kind;
  const bool scaling = op == qasm::BinaryOperator::Multiply || op == qasm::BinaryOperator::Divide;
  const bool taken = kind == TypeKind::Uint ? scaling
                     : kind == TypeKind::Angle ? op != qasm::BinaryOperator::Multiply
                                               : kind != TypeKind::Int;
  if (!taken) Refuse(code::kInvalidDataType, value.span);
}

// Each operand names a declared qubit; control counts are constants.
// A subroutine called without parentheses is the run's to read.
void Resolver::Check(const syntax::GateCall& call, SourceSpan span) {
  const GateName& gate = GateNamed(call.name.text);
  if (gate.kind == GateNameKind::Subroutine) return;
  CheckGateName(call.name, gate);
  RequireDuration(call.duration);
  for (const syntax::ExpressionPtr& operand : call.operands) RequireDeclared(*operand, code::kMissingArguments);
  // With modifiers, the run's checks of the modifiers come first.
  if (call.modifiers.empty() && NamesOneQubitTwice(call.operands, operand_keys_)) Refuse(code::kInstructionGenerationError, span);
  if (call.modifiers.empty() && TakesItsOperandCount(call) && MixesRegisterSizes(call.operands)) {
    Refuse(code::kInvalidQubitCount, span);
  }
  for (const syntax::GateModifier& modifier : call.modifiers) {
    const bool counts = modifier.kind == syntax::ModifierKind::Ctrl || modifier.kind == syntax::ModifierKind::Negctrl;
    if (counts && modifier.argument) {
      RefuseUnlessConstant(*modifier.argument, code::kNonNegativeIntegerExpected, Constness::Size);
    }
  }
}

// A gate is defined before it is applied, wherever the application stands.
void Resolver::CheckGateName(const syntax::Name& name, const GateName& gate) {
  if (gate.kind == GateNameKind::BuiltinWord) return;
  if (gate.kind == GateNameKind::Unknown) {
    // Inside a gate body the definition's own check refuses it.
    if (!scopes_.Inside(ScopeKind::Gate)) Refuse(code::kIdentifierExpected, name.span);
    return;
  }
  if (!gate.defined_above) Refuse(code::kUserGateNotFound, name.span);
}

Resolver::GateName& Resolver::GateNamed(const std::string& name) {
  const auto [entry, added] = gate_names_.try_emplace(name);
  if (added) {
    GateNameKind& kind = entry->second.kind;
    if (definitions_.subroutines.contains(name)) {
      kind = GateNameKind::Subroutine;
    } else if (IsBuiltinGateWord(name)) {
      kind = GateNameKind::BuiltinWord;
    } else if (definitions_.gates.contains(name)) {
      kind = GateNameKind::UserGate;
    }
  }
  return entry->second;
}

// A return stands directly in a subroutine's body, not in a block within it;
// a value is returned only from a subroutine that declares a return type.
void Resolver::Check(const syntax::ReturnStatement& statement, SourceSpan span) {
  for (auto owner = owners_.rbegin(); owner != owners_.rend(); ++owner) {
    const auto* subroutine = (*owner)->As<syntax::SubroutineDefinition>();
    if (subroutine == nullptr) continue;
    if (owner != owners_.rbegin()) return Refuse(code::kReturnNotExpected, span);
    if (statement.value && !subroutine->signature.return_type) Refuse(code::kSemicolonExpected, statement.value->span);
    return;
  }
}

// A switch chooses by an integer.
void Resolver::Check(const syntax::SwitchStatement& statement, SourceSpan) {
  const Expression& subject = *statement.subject;
  const auto* name = subject.As<syntax::Identifier>();
  const Bound* bound = name != nullptr ? scopes_.Find(name->name) : nullptr;
  if (subject.As<syntax::FloatLiteral>() != nullptr || (bound != nullptr && KindOf(bound) == TypeKind::Float)) {
    Refuse(code::kInvalidDataType, subject.span);
  }
}

void Resolver::CheckCall(const syntax::CallExpression& call, SourceSpan span) {
  const auto subroutine = definitions_.subroutines.find(call.name);
  if (subroutine != definitions_.subroutines.end()) {
    const syntax::Signature& signature = subroutine->second->signature;
    if (call.arguments.size() > signature.parameters.size()) return Refuse(code::kParameterListMismatch, span);
    return CheckArrayArguments(call, signature);
  }
  // durationof times what it holds: timing is passed over.
  if (definitions_.externs.contains(call.name) || qasm::FindBuiltinFunction(call.name) != nullptr ||
      call.name == "durationof") {
    return;
  }
  Refuse(code::kFunctionNotDefined, span);
}

// An array is passed to a parameter of its own element type.
void Resolver::CheckArrayArguments(const syntax::CallExpression& call, const syntax::Signature& signature) {
  for (std::size_t k = 0; k < call.arguments.size(); ++k) {
    const syntax::TypeNode& parameter = *signature.parameters[k].type;
    const auto* name = call.arguments[k]->As<syntax::Identifier>();
    const Bound* bound = name != nullptr ? scopes_.Find(name->name) : nullptr;
    if (parameter.kind != TypeKind::Array || KindOf(bound) != TypeKind::Array) continue;
    if (parameter.element && bound->type->element && parameter.element->kind != bound->type->element->kind) {
      Refuse(code::kInvalidDataType, call.arguments[k]->span);
    }
  }
}

// Literals, constants and what operators and built-in functions make of
// them are constant (sizeof too: sizes are); the first part that is not, or null.
const Expression* Resolver::FirstNonConstant(const Expression& expression, Constness constness) const {
  const auto notConstant = [&](const Expression& at) {
    if (const auto* name = at.As<syntax::Identifier>()) {
      const Bound* bound = scopes_.Find(name->name);
      const bool fixed = bound != nullptr && (bound->constant || (constness == Constness::Value && bound->loop_variable));
      return !IsBuiltinConstant(name->name) && !fixed;
    }
    const auto* call = at.As<syntax::CallExpression>();
    return (call != nullptr && qasm::FindBuiltinFunction(call->name) == nullptr) ||
           (constness == Constness::Size && at.As<syntax::MeasureExpression>() != nullptr);
  };
  const auto descend = [](const Expression& at) {
    const auto* call = at.As<syntax::CallExpression>();
    return at.As<syntax::MeasureExpression>() == nullptr && (call == nullptr || call->name != "sizeof");
  };
  return syntax::FindExpression(expression, notConstant, descend);
}

const Expression* Resolver::FirstUndeclared(const Expression& expression) const {
  const auto undeclared = [&](const Expression& at) {
    const auto* name = at.As<syntax::Identifier>();
    return name != nullptr && !IsBuiltinConstant(name->name) && scopes_.Find(name->name) == nullptr;
  };
  return syntax::FindExpression(expression, undeclared, [](const Expression&) { return true; });
}

}  // namespace

ResolvedProgram ResolveProgram(const syntax::SyntaxTree& tree, const ProgramDefinitions& definitions,
                               const std::function<bool()>& interrupt_check) {
  ResolvedProgram resolved;
  // An OpenQASM 2 program has its own reader's rules.
  for (const syntax::StatementPtr& statement : tree.statements) {
    const auto* version = statement->As<syntax::VersionStatement>();
    if (version != nullptr && !version->version.empty() && version->version[0] == '2') return resolved;
  }
  Resolver resolver(tree, definitions);
  syntax::WalkTree(tree.statements, resolver, interrupt_check);
  if (resolver.failure) resolved.refusal = *resolver.failure;
  if (resolver.after_run) resolved.after_run = *resolver.after_run;
  resolved.slots = std::move(resolver.slots);
  return resolved;
}

}  // namespace zentrix::qasm_execution
