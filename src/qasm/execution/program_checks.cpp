#include "qasm/execution/program_checks.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "qasm/execution/statement_executor.hpp"
#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace program_checks {

// Where a statement stands: inside how many loops, inside which subroutine.
struct Place {
  int loops = 0;
  const syntax::SubroutineDefinition* subroutine = nullptr;
};

// Outside a loop a jump has nothing to act on: at the program's level the
// statement lacks its arguments (E76), in a subroutine the call refuses it.
Checked<bool> CheckJump(const syntax::JumpStatement& jump, SourceSpan span, Place place) {
  if (jump.kind == syntax::JumpKind::End || place.loops > 0) return true;
  if (place.subroutine == nullptr) return Fail(code::kMissingArguments, span);
  return Fail(jump.kind == syntax::JumpKind::Break ? code::kBreakNotSupported : code::kContinueNotSupported, span);
}

// A parameter is a name of the body's own scope: declaring it again there is a duplicate.
Checked<bool> CheckSubroutine(const syntax::SubroutineDefinition& definition) {
  for (const syntax::StatementPtr& statement : definition.body.statements) {
    const auto* declaration = statement->As<syntax::Declaration>();
    if (declaration == nullptr) continue;
    const std::vector<syntax::Parameter>& parameters = definition.signature.parameters;
    const auto sameName = [&](const syntax::Parameter& p) { return p.name.text == declaration->name.text; };
    if (std::any_of(parameters.begin(), parameters.end(), sameName)) {
      return Fail(code::kDuplicateDefinition, declaration->name.span);
    }
  }
  return true;
}

Checked<bool> CheckStatement(const syntax::Statement& statement, Place place) {
  if (const auto* jump = statement.As<syntax::JumpStatement>()) return CheckJump(*jump, statement.span, place);
  if (const auto* measure = statement.As<syntax::MeasureStatement>(); measure != nullptr && !measure->target) {
    return Fail(code::kArrowExpected, statement.span);
  }
  if (const auto* definition = statement.As<syntax::SubroutineDefinition>()) return CheckSubroutine(*definition);
  if (const auto* choice = statement.As<syntax::SwitchStatement>()) return CheckSwitchCases(*choice, statement.span);
  return true;
}

// Statements only, on the tree's one walk: every block of every form is
// visited, with the loops and the subroutine around it.
class StatementChecks final : public syntax::TreeVisitor {
 public:
  std::optional<Diagnostic> failure;

  bool Enter(const syntax::Statement& statement) override {
    const Checked<bool> checked = CheckStatement(statement, places_.back());
    if (!checked) failure = checked.failure();
    return !failure;
  }
  void EnterBlock(const syntax::Block&, const syntax::Statement& owner) override {
    Place place = places_.back();
    if (owner.As<syntax::ForStatement>() != nullptr || owner.As<syntax::WhileStatement>() != nullptr) place.loops += 1;
    if (const auto* subroutine = owner.As<syntax::SubroutineDefinition>()) place = Place{0, subroutine};
    places_.push_back(place);
  }
  void LeaveBlock(const syntax::Block&) override { places_.pop_back(); }
  bool Visit(const syntax::Expression&) override { return false; }
  bool Visit(const syntax::TypeNode&) override { return false; }
  bool Stopped() const override { return failure.has_value(); }

 private:
  std::vector<Place> places_{Place{}};
};

}  // namespace program_checks

Checked<bool> CheckProgramStatements(const syntax::SyntaxTree& tree, const std::function<bool()>& interrupt_check) {
  program_checks::StatementChecks checks;
  syntax::WalkTree(tree.statements, checks, interrupt_check);
  if (checks.failure) return *checks.failure;
  return true;
}

}  // namespace zentrix::qasm_execution
