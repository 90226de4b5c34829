// A gate's qubit arguments are single qubits: its body names them whole.
// Indexing one (`a[0]`) is refused where the gate is defined, as the gates
// chapter of the language asks.
#include <algorithm>
#include <optional>

#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/statement_walk.hpp"

namespace zentrix::qasm_execution {

Checked<bool> CheckGateQubitOperands(const syntax::GateDefinition& gate) {
  const auto isQubitArgument = [&](const syntax::Expression& operand) {
    const auto* index = operand.As<syntax::IndexExpression>();
    const auto* name = index != nullptr ? index->target->As<syntax::Identifier>() : nullptr;
    return name != nullptr && std::any_of(gate.qubits.begin(), gate.qubits.end(), [&](const syntax::Name& qubit) {
             return qubit.text == name->name;
           });
  };
  std::optional<Diagnostic> refused;
  WalkStatements(gate.body.statements, [&](const syntax::Statement& statement) {
    const auto* call = statement.As<syntax::GateCall>();
    if (call == nullptr) return true;
    for (const syntax::ExpressionPtr& operand : call->operands) {
      if (isQubitArgument(*operand)) {
        refused = Fail(code::kIdentifierExpected, operand->span);
        return false;
      }
    }
    return true;
  });
  if (refused) return *refused;
  return true;
}

}  // namespace zentrix::qasm_execution
