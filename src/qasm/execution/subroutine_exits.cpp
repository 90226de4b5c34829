#include "qasm/execution/subroutine_exits.hpp"

#include <unordered_map>

#include "qasm/execution/execution_context.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

using Subroutines = std::vector<const syntax::SubroutineDefinition*>;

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
  if (call != nullptr && !definitions.gates.contains(call->name.text)) named(call->name.text);
  std::vector<syntax::TreeChild> children;
  syntax::AppendChildren(statement, children);
  for (const syntax::TreeChild& child : children) {
    const auto* expression = std::get_if<const syntax::Expression*>(&child);
    if (expression == nullptr) continue;
    syntax::FindExpression(
        **expression,
        [&](const syntax::Expression& node) {
          if (const auto* call = node.As<syntax::CallExpression>()) named(call->name);
          return false;
        },
        [](const syntax::Expression&) { return true; });
  }
}

std::unordered_set<const syntax::SubroutineDefinition*> SubroutinesThatMayNotReturn(
    const ProgramDefinitions& definitions) {
  // Who calls whom, and where the search starts: the bodies that end the program themselves.
  std::unordered_map<const syntax::SubroutineDefinition*, Subroutines> callers;
  Subroutines pending;
  for (const auto& [name, subroutine] : definitions.subroutines) {
    bool itself = false;
    Subroutines called;
    WalkStatements(subroutine->body.statements, [&](const syntax::Statement& statement) {
      itself = itself || Ends(statement);
      AppendCalledSubroutines(statement, definitions, called);
      return true;
    });
    for (const syntax::SubroutineDefinition* callee : called) callers[callee].push_back(subroutine);
    if (itself) pending.push_back(subroutine);
  }
  std::unordered_set<const syntax::SubroutineDefinition*> found(pending.begin(), pending.end());
  while (!pending.empty()) {
    const syntax::SubroutineDefinition* callee = pending.back();
    pending.pop_back();
    for (const syntax::SubroutineDefinition* caller : callers[callee]) {
      if (found.insert(caller).second) pending.push_back(caller);
    }
  }
  return found;
}

}  // namespace zentrix::qasm_execution
