#include "qasm/execution/program_checks.hpp"

#include <algorithm>
#include <vector>

#include "qasm/execution/statement_executor.hpp"

namespace zentrix::qasm_execution {

namespace program_checks {

// Where a statement stands: inside how many loops, inside which subroutine.
struct Place {
  int loops = 0;
  const syntax::SubroutineDefinition* subroutine = nullptr;
};

Checked<bool> CheckStatements(const std::vector<syntax::StatementPtr>& statements, Place place);

Checked<bool> CheckBlock(const syntax::Block& block, Place place) { return CheckStatements(block.statements, place); }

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
  return CheckBlock(definition.body, Place{0, &definition});
}

Checked<bool> CheckSwitch(const syntax::SwitchStatement& statement, SourceSpan span, Place place) {
  const Checked<bool> shape = CheckSwitchCases(statement, span);
  if (!shape) return shape;
  for (const syntax::SwitchCase& option : statement.cases) {
    const Checked<bool> body = CheckBlock(option.body, place);
    if (!body) return body;
  }
  return true;
}

// An else-if chain has no bound on its length: it is walked in a loop, as
// the run walks it, so that a long chain does not exhaust the stack.
Checked<bool> CheckIf(const syntax::IfStatement& statement, Place place) {
  for (const syntax::IfStatement* arm = &statement;;) {
    const Checked<bool> taken = CheckBlock(arm->then_body, place);
    if (!taken || !arm->else_body) return taken;
    const syntax::Block& otherwise = *arm->else_body;
    const syntax::IfStatement* next =
        otherwise.statements.size() == 1 ? otherwise.statements[0]->As<syntax::IfStatement>() : nullptr;
    if (next == nullptr) return CheckBlock(otherwise, place);
    arm = next;
  }
}

Checked<bool> CheckStatement(const syntax::Statement& statement, Place place) {
  Place inLoop = place;
  inLoop.loops += 1;
  if (const auto* jump = statement.As<syntax::JumpStatement>()) return CheckJump(*jump, statement.span, place);
  if (const auto* measure = statement.As<syntax::MeasureStatement>(); measure != nullptr && !measure->target) {
    return Fail(code::kArrowExpected, statement.span);
  }
  if (const auto* definition = statement.As<syntax::SubroutineDefinition>()) return CheckSubroutine(*definition);
  if (const auto* branch = statement.As<syntax::IfStatement>()) return CheckIf(*branch, place);
  if (const auto* loop = statement.As<syntax::ForStatement>()) return CheckBlock(loop->body, inLoop);
  if (const auto* loop = statement.As<syntax::WhileStatement>()) return CheckBlock(loop->body, inLoop);
  if (const auto* choice = statement.As<syntax::SwitchStatement>()) return CheckSwitch(*choice, statement.span, place);
  if (const auto* box = statement.As<syntax::BoxStatement>()) return CheckBlock(box->body, place);
  if (const auto* block = statement.As<syntax::BlockStatement>()) return CheckBlock(block->block, place);
  return true;
}

Checked<bool> CheckStatements(const std::vector<syntax::StatementPtr>& statements, Place place) {
  for (const syntax::StatementPtr& statement : statements) {
    const Checked<bool> checked = CheckStatement(*statement, place);
    if (!checked) return checked;
  }
  return true;
}

}  // namespace program_checks

Checked<bool> CheckProgramStatements(const syntax::SyntaxTree& tree) {
  return program_checks::CheckStatements(tree.statements, program_checks::Place{});
}

}  // namespace zentrix::qasm_execution
