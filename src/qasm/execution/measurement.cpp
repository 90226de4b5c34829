#include "qasm/execution/measurement.hpp"

#include <vector>

#include "qasm/execution/expression_evaluator.hpp"

namespace zentrix::qasm_execution {

namespace {

// The global bit register the name stands for where it is written, or null
// (a local variable, or one that hides the register).
const RegisterRecord* VisibleRegister(ExecutionContext& context, const std::string& name) {
  const auto global = context.symbols.Globals().find(name);
  if (global == context.symbols.Globals().end() || context.symbols.Find(name) != &global->second) return nullptr;
  for (const RegisterRecord& record : context.bit_registers) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

Checked<bool> HandOn(ExecutionContext& context, std::span<const int64_t> qubits, const std::vector<int64_t>& clbits,
                     int32_t mismatch, SourceSpan span) {
  if (qubits.size() != clbits.size()) return Fail(mismatch, span);
  return context.options.measure_into(qubits, clbits, span);
}

std::vector<int64_t> AllBits(const RegisterRecord& record) {
  std::vector<int64_t> bits;
  for (int64_t k = 0; k < record.size; ++k) bits.push_back(record.start + k);
  return bits;
}

int32_t MismatchCode(MeasureForm form) {
  return form == MeasureForm::Arrow ? code::kRegisterSizeMismatch : code::kInsufficientData;
}

}  // namespace

Checked<bool> MeasureIntoRegister(ExecutionContext& context, std::span<const int64_t> qubits, const std::string& name,
                                  MeasureForm form, SourceSpan span) {
  if (!context.options.measure_into) return true;
  const RegisterRecord* record = VisibleRegister(context, name);
  if (record == nullptr) return true;
  return HandOn(context, qubits, AllBits(*record), MismatchCode(form), span);
}

Checked<bool> MeasureIntoTarget(ExecutionContext& context, std::span<const int64_t> qubits,
                                const qasm_syntax::Expression& target, MeasureForm form, SourceSpan span) {
  if (!context.options.measure_into) return true;
  if (const auto* name = target.As<qasm_syntax::Identifier>()) {
    return MeasureIntoRegister(context, qubits, name->name, form, span);
  }
  const auto* indexed = target.As<qasm_syntax::IndexExpression>();
  const auto* name = indexed != nullptr ? indexed->target->As<qasm_syntax::Identifier>() : nullptr;
  const RegisterRecord* record = name != nullptr ? VisibleRegister(context, name->name) : nullptr;
  if (record == nullptr) return true;
  std::vector<int64_t> bits = AllBits(*record);
  bool single = false;
  for (const qasm_syntax::ExpressionPtr& index : indexed->indices) {
    const Checked<Selection> selection = SelectPositions(context, *index, bits.size());
    if (!selection) return selection.failure();
    single = selection->single;
    std::vector<int64_t> picked;
    for (const int64_t at : selection->positions) picked.push_back(bits[static_cast<std::size_t>(at)]);
    bits = std::move(picked);
  }
  const bool oneBit = single && form == MeasureForm::Assignment;
  return HandOn(context, qubits, bits, oneBit ? code::kUndefinedOrInvalidParameter : MismatchCode(form), span);
}

}  // namespace zentrix::qasm_execution
