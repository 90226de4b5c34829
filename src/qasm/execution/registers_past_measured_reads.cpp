/*
 * Runs each qubit, bit and constant declaration from a given statement onward through the
 * statement executor, and skips every other statement.
 */
#include "qasm/execution/registers_past_measured_reads.hpp"

#include "qasm/execution/statement_executor.hpp"

namespace zentrix::qasm_execution {

namespace {

bool DeclaresARegisterOrAConstant(const qasm_syntax::Statement& statement) {
  const auto* declaration = statement.As<qasm_syntax::Declaration>();
  if (declaration == nullptr) return false;
  // A constant of any type counts, since a register's size may be given by it.
  if (declaration->modifier == qasm_syntax::DeclarationModifier::Const) return true;
  using qasm_syntax::TypeKind;
  const TypeKind kind = declaration->type->kind;
  return kind == TypeKind::Qubit || kind == TypeKind::Qreg || kind == TypeKind::Bit || kind == TypeKind::Creg;
}

}  // namespace

void DeclareRegistersPastMeasuredRead(ExecutionContext& context,
                                      const std::vector<qasm_syntax::StatementPtr>& statements, size_t from) {
  for (size_t k = from; k < statements.size(); ++k) {
    // The result is discarded, so a failing declaration does not stop the loop and later
    // declarations still run.
    if (DeclaresARegisterOrAConstant(*statements[k])) static_cast<void>(ExecuteStatement(context, *statements[k]));
  }
}

}  // namespace zentrix::qasm_execution
