#include "qasm/execution/measurement.hpp"

#include <optional>
#include <vector>

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix::qasm_execution {

namespace {

const RegisterRecord* GlobalRegister(ExecutionContext& context, const std::string& name) {
  for (const RegisterRecord& record : context.bit_registers) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

// The global bit register the name stands for where it is written, or null
// (a local variable, or one that hides the register).
const RegisterRecord* VisibleRegister(ExecutionContext& context, const std::string& name) {
  const auto global = context.symbols.Globals().find(name);
  if (global == context.symbols.Globals().end() || context.symbols.Find(name) != &global->second) return nullptr;
  return GlobalRegister(context, name);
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

// The circuit bits the name stands for where it is written: those of a
// global bit register, or of an alias whose pieces are all bits of global
// registers; none for local variables, whose bits the circuit does not hold.
std::optional<std::vector<int64_t>> CircuitBitsOf(ExecutionContext& context, const std::string& name) {
  if (const RegisterRecord* record = VisibleRegister(context, name)) return AllBits(*record);
  Symbol* symbol = context.symbols.Find(name);
  const Variable* alias = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (alias == nullptr || alias->alias_of.empty()) return std::nullopt;
  std::vector<int64_t> bits;
  for (const AliasedBits& piece : alias->alias_of) {
    const RegisterRecord* record = piece.scope == 0 ? GlobalRegister(context, piece.name) : nullptr;
    if (record == nullptr) return std::nullopt;
    for (const int64_t at : piece.positions) bits.push_back(record->start + at);
  }
  return bits;
}

// A bit declared in a block is no register of the program, yet measuring it
// collapses the qubit, which the circuit must keep: its measurements go to a
// register of its own, named after it and its scope's depth (`___` cannot be
// written in a name), made at the first and shared by every later one.
Checked<std::optional<std::vector<int64_t>>> LocalBitsOf(ExecutionContext& context, const std::string& name,
                                                        SourceSpan span) {
  std::size_t scope = 0;
  Symbol* symbol = context.symbols.Find(name, scope);
  const Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr || scope == 0 || !variable->alias_of.empty() || variable->without_bits) {
    return std::optional<std::vector<int64_t>>();
  }
  const qasm::ClassicalType& type = variable->value.Type();
  if (type.kind != qasm::ScalarKind::Bit || type.IsArray()) return std::optional<std::vector<int64_t>>();
  const int64_t width = type.IsBitRegister() ? static_cast<int64_t>(type.width) : 1;
  const std::string held = name + "___" + std::to_string(scope);
  const RegisterRecord* record = GlobalRegister(context, held);
  if (record == nullptr || record->size != width) {
    if (context.clbit_count + width > QASMCommon::kMaxClbits) {
      return Diagnostic{code::kNumberOutOfRange, span, "Invalid number of classical bits passed."};
    }
    context.bit_registers.push_back({held, context.clbit_count, width, false, true});
    context.clbit_count += width;
    record = &context.bit_registers.back();
  }
  return std::optional<std::vector<int64_t>>(AllBits(*record));
}

// The circuit bits a measurement into the name writes: its own, or those
// held for a local bit.
Checked<std::optional<std::vector<int64_t>>> MeasuredBitsOf(ExecutionContext& context, const std::string& name,
                                                           SourceSpan span) {
  std::optional<std::vector<int64_t>> bits = CircuitBitsOf(context, name);
  if (bits) return bits;
  return LocalBitsOf(context, name, span);
}

int32_t MismatchCode(MeasureForm form) {
  return form == MeasureForm::Arrow ? code::kRegisterSizeMismatch : code::kInsufficientData;
}

}  // namespace

Checked<bool> MeasureIntoRegister(ExecutionContext& context, std::span<const int64_t> qubits, const std::string& name,
                                  MeasureForm form, SourceSpan span) {
  if (!context.options.measure_into) return true;
  const Checked<std::optional<std::vector<int64_t>>> bits = MeasuredBitsOf(context, name, span);
  if (!bits) return bits.failure();
  if (!*bits) return false;
  return HandOn(context, qubits, **bits, MismatchCode(form), span);
}

Checked<bool> MeasureIntoTarget(ExecutionContext& context, std::span<const int64_t> qubits,
                                const qasm_syntax::Expression& target, MeasureForm form, SourceSpan span) {
  if (!context.options.measure_into) return true;
  if (const auto* name = target.As<qasm_syntax::Identifier>()) {
    return MeasureIntoRegister(context, qubits, name->name, form, span);
  }
  const auto* indexed = target.As<qasm_syntax::IndexExpression>();
  const auto* name = indexed != nullptr ? indexed->target->As<qasm_syntax::Identifier>() : nullptr;
  if (name == nullptr) return false;
  Checked<std::optional<std::vector<int64_t>>> named = MeasuredBitsOf(context, name->name, span);
  if (!named) return named.failure();
  if (!*named) return false;
  std::vector<int64_t> bits = std::move(**named);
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

Checked<bool> CheckArrowTargetWidth(ExecutionContext& context, size_t qubits, const qasm_syntax::Expression& target,
                                    SourceSpan span) {
  const auto* indexed = target.As<qasm_syntax::IndexExpression>();
  const auto* name = indexed != nullptr ? indexed->target->As<qasm_syntax::Identifier>()
                                        : target.As<qasm_syntax::Identifier>();
  Symbol* symbol = name != nullptr ? context.symbols.Find(name->name) : nullptr;
  const Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return Fail(code::kClassicalRegisterExpected, target.span);
  if (variable->without_bits) return qubits == 0 ? Checked<bool>(true) : Fail(code::kRegisterSizeMismatch, span);
  const qasm::ClassicalType type = variable->value.Type();
  // Bits take a measurement by the arrow: a bit variable's, or selected bits of an integer or an angle.
  const bool bitsOfValue = indexed != nullptr && !type.IsArray() &&
                           (type.kind == qasm::ScalarKind::Int || type.kind == qasm::ScalarKind::UInt ||
                            type.kind == qasm::ScalarKind::Angle);
  if (type.kind != qasm::ScalarKind::Bit && !bitsOfValue) return Fail(code::kClassicalRegisterExpected, target.span);
  if (type.IsArray()) return true;
  uint64_t bits = type.kind != qasm::ScalarKind::Bit ? type.Bits() : (type.IsBitRegister() ? type.width : 1);
  if (indexed != nullptr) {
    for (const qasm_syntax::ExpressionPtr& index : indexed->indices) {
      const Checked<Selection> selection = SelectPositions(context, *index, bits);
      if (!selection) return selection.failure();
      bits = selection->positions.size();
    }
  }
  if (bits != qubits) return Fail(code::kRegisterSizeMismatch, span);
  return true;
}

}  // namespace zentrix::qasm_execution
