// Every gate a gate body applies is known where the program is read: a
// built-in gate word or a gate the program defines, before or after the
// body. An unknown name, or the gate's own, is refused at the definition
// (E22), even when the gate is never called.
#include <optional>

#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/gate_vocabulary.hpp"

namespace zentrix::qasm_execution {

bool IsBuiltinGateWord(const std::string& name) {
  const GateWord* word = FindGateWord(name);
  return word != nullptr && word->route != GateRoute::UserGate;
}

Checked<bool> CheckGateBodyNames(const syntax::SyntaxTree& tree, const ProgramDefinitions& definitions) {
  for (const syntax::StatementPtr& statement : tree.statements) {
    const auto* gate = statement->As<syntax::GateDefinition>();
    if (gate == nullptr) continue;
    std::optional<Diagnostic> refused;
    WalkStatements(gate->body.statements, [&](const syntax::Statement& inner) {
      const auto* call = inner.As<syntax::GateCall>();
      if (call == nullptr) return true;
      // A gate never calls itself.
      const bool itself = call->name.text == gate->name.text && !IsBuiltinGateWord(call->name.text);
      if (!itself && (definitions.gates.contains(call->name.text) || IsBuiltinGateWord(call->name.text))) {
        return true;
      }
      refused = Fail(code::kInvalidInstruction, call->name.span);
      return false;
    });
    if (refused) return *refused;
  }
  return true;
}

}  // namespace zentrix::qasm_execution
