// Quantum statements as far as the classical executor goes: their values
// and operands are evaluated and checked; the circuit is built by the
// quantum side, which is not attached yet.
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;
namespace code = qasm_code;

}  // namespace

Checked<Flow> ExecuteQubitOperands(ExecutionContext& context, const std::vector<syntax::ExpressionPtr>& operands) {
  for (const syntax::ExpressionPtr& operand : operands) {
    const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *operand);
    if (!qubits) return qubits.failure();
  }
  return Flow::Next;
}

Checked<Flow> ExecuteMeasure(ExecutionContext& context, const syntax::MeasureStatement& statement, SourceSpan) {
  const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *statement.operand);
  if (!qubits) return qubits.failure();
  if (!statement.target) return Flow::Next;
  if (!context.options.measure) return AwaitMeasurement(context, *statement.target);
  const Checked<ClassicalValue> bits = context.options.measure(*qubits, statement.operand->span);
  if (!bits) return bits.failure();
  return StoreValue(context, *statement.target, *bits);
}

Checked<Flow> ExecuteGateCall(ExecutionContext& context, const syntax::GateCall& call, SourceSpan) {
  if (context.definitions.gates.contains(call.name.text) && !context.definedGates.contains(call.name.text)) {
    return Fail(code::kUserGateNotFound, call.name.span);
  }
  for (const syntax::GateModifier& modifier : call.modifiers) {
    if (!modifier.argument) continue;
    const Checked<int64_t> n = EvaluateInteger(context, *modifier.argument);
    if (!n) return n.failure();
  }
  for (const syntax::ExpressionPtr& parameter : call.parameters) {
    const Checked<ClassicalValue> value = Evaluate(context, *parameter);
    if (!value) return value.failure();
    const Checked<ClassicalValue> angle =
        At(qasm::Convert(*value, ClassicalType::Float(64), qasm::ConversionKind::Cast), parameter->span);
    if (!angle) return angle.failure();
  }
  return ExecuteQubitOperands(context, call.operands);
}

}  // namespace zentrix::qasm_execution
