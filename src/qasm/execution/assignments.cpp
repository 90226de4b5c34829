// Assignments: `x = v`, `x op= v` (the operator of the value layer, then the
// assignment's conversion), and writes into elements and bits.
#include <algorithm>
#include <bit>
#include <optional>

#include "qasm/execution/bit_aliases.hpp"
#include "qasm/execution/brace_list_values.hpp"
#include "qasm/execution/compound_assignment_operators.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/measurement.hpp"
#include "qasm/execution/pinned_target.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/word_evaluation.hpp"
#include "qasm/values/conversion_table.hpp"
#include "qasm/values/numeric_view.hpp"
#include "qasm/values/operator_table.hpp"
#include "qasm/values/value_access.hpp"

namespace zentrix::qasm_execution {

namespace {

using qasm::ConversionKind;

// The variable an assignment target names, with its indices outermost last:
// a[i][j] and a[i, j] both give {i, j}.
struct TargetPath {
  const syntax::Identifier* name = nullptr;
  SourceSpan name_span;
  std::vector<const Expression*> indices;
};

Checked<TargetPath> PathOf(const Expression& target) {
  TargetPath path;
  std::vector<const syntax::IndexExpression*> chain;
  const Expression* at = &target;
  while (const auto* index = at->As<syntax::IndexExpression>()) {
    chain.push_back(index);
    at = index->target.get();
  }
  path.name = at->As<syntax::Identifier>();
  path.name_span = at->span;
  if (path.name == nullptr) return Fail(code::kIdentifierExpected, at->span);
  for (auto index = chain.rbegin(); index != chain.rend(); ++index) {
    for (const syntax::ExpressionPtr& item : (*index)->indices) path.indices.push_back(item.get());
  }
  return path;
}

Checked<ClassicalValue> WriteAt(ExecutionContext& context, const ClassicalValue& current,
                                std::span<const Expression* const> indices, const ClassicalValue& value);

// An element or sub-array of an array given a new value.
Checked<ClassicalValue> WriteElements(ExecutionContext& context, const ClassicalValue& current,
                                      std::span<const Expression* const> indices, const ClassicalValue& value) {
  const Checked<Selection> selection = SelectPositions(context, *indices[0], current.Type().dims[0]);
  if (!selection) return selection.failure();
  ClassicalValue result = current;
  for (std::size_t k = 0; k < selection->positions.size(); ++k) {
    const int64_t at[] = {selection->positions[k]};
    const qasm::Outcome<ClassicalValue> element = qasm::ArrayElement(result, at);
    if (!element) return Fail(element.code(), indices[0]->span);
    ClassicalValue part = value;
    if (!selection->single) {
      const int64_t source[] = {static_cast<int64_t>(k)};
      const qasm::Outcome<ClassicalValue> piece = qasm::ArrayElement(value, source);
      if (!piece) return Fail(code::kDataSizeMismatch, indices[0]->span);
      part = *piece;
    }
    const Checked<ClassicalValue> written = WriteAt(context, *element, indices.subspan(1), part);
    if (!written) return written;
    const qasm::Outcome<ClassicalValue> next = qasm::WithArrayElement(result, at, *written);
    if (!next) return Fail(next.code(), indices[0]->span);
    result = *next;
  }
  return result;
}

// A bit string written into another number of bits than its own.
bool BitCountDiffers(const ClassicalValue& value, std::size_t count) {
  return value.Type().IsBitRegister() && value.Type().width != count;
}

// Several bits of a register take an integer as the bits it is written with:
// at least as many as are selected (r[0:1] = 1 lacks one; the further bits of
// r[0:1] = 7 are dropped).
bool TooFewBitsFor(const ClassicalValue& current, const Selection& selection, const ClassicalValue& value) {
  const qasm::TypeCategory category = value.Type().Category();
  if (!current.Type().IsBitRegister() || selection.single || value.Type().IsArray() ||
      (category != qasm::TypeCategory::Int && category != qasm::TypeCategory::UInt)) {
    return false;
  }
  const auto written = static_cast<std::size_t>(std::max<uint64_t>(1, std::bit_width(qasm::IntegerPattern(value))));
  return written < selection.positions.size();
}

Checked<ClassicalValue> WriteAt(ExecutionContext& context, const ClassicalValue& current,
                                std::span<const Expression* const> indices, const ClassicalValue& value) {
  if (indices.empty()) {
    if (current.Type() == ClassicalType::Bit() && BitCountDiffers(value, 1)) {
      return Fail(code::kInsufficientData, SourceSpan{});
    }
    return ConvertForAssignment(value, current.Type(), SourceSpan{});
  }
  if (current.Type().IsArray()) return WriteElements(context, current, indices, value);
  // Bits of an integer, angle or register: the last index of a target.
  if (indices.size() > 1) return Fail(code::kTooManySliceIndices, indices[1]->span);
  const Checked<Selection> selection = SelectPositions(context, *indices[0], current.Type().Bits());
  if (!selection) return selection.failure();
  const ClassicalType bitsType = selection->single ? ClassicalType::Bit()
                                                   : ClassicalType::BitRegister(
                                                         static_cast<uint32_t>(selection->positions.size()));
  if (BitCountDiffers(value, selection->positions.size()) || TooFewBitsFor(current, *selection, value)) {
    return Fail(code::kInsufficientData, indices[0]->span);
  }
  const qasm::Outcome<ClassicalValue> bits = qasm::Convert(value, bitsType, ConversionKind::Implicit);
  if (!bits) return Fail(bits.code(), indices[0]->span);
  return At(qasm::WithBits(current, selection->positions, *bits), indices[0]->span);
}

// Only a range or a set can select nothing; an integer index selects one.
bool CanSelectNothing(const Expression& index) {
  return index.As<syntax::RangeExpression>() != nullptr || index.As<syntax::BraceList>() != nullptr;
}

// A target whose selection is empty (c[1:0] = ...) writes nothing, and its
// value is not read. The indices run over the dimensions, then over the bits
// of an element.
bool SelectsNothing(ExecutionContext& context, const Expression& target) {
  if (target.As<syntax::IndexExpression>() == nullptr) return false;  // a plain name selects its whole value
  const Checked<TargetPath> path = PathOf(target);
  if (!path || path->indices.empty()) return false;
  Symbol* symbol = FindName(context, *path->name);
  const Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return false;
  const ClassicalType& type = variable->value.Type();
  for (std::size_t k = 0; k < path->indices.size(); ++k) {
    if (!CanSelectNothing(*path->indices[k])) continue;
    const uint64_t n = k < type.rank ? type.dims[k] : type.Element().Bits();
    const Checked<Selection> selection = SelectPositions(context, *path->indices[k], n);
    if (selection && selection->positions.empty()) return true;
  }
  return false;
}

// A value that cannot be read (it does not parse, or names nothing): an
// unsigned or angle target refuses it as a value of the wrong type, and an
// int target too where the value's text gave no code of its own.
Diagnostic UnreadValueFailure(ExecutionContext& context, const syntax::AssignmentStatement& assignment,
                              Diagnostic failure) {
  const auto* unparsed = assignment.value->As<syntax::UnreadableExpression>();
  if (unparsed == nullptr && failure.code != code::kUndefinedOrInvalidParameter) return failure;
  const Checked<TargetPath> path = PathOf(*assignment.target);
  Symbol* symbol = path ? FindName(context, *path->name) : nullptr;
  const Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return failure;
  const qasm::ScalarKind kind = variable->value.Type().kind;
  const bool uncoded = unparsed != nullptr && !unparsed->code_of_its_own;
  if (kind == qasm::ScalarKind::UInt || kind == qasm::ScalarKind::Angle ||
      (kind == qasm::ScalarKind::Int && uncoded)) {
    failure.code = code::kInvalidDataType;
  }
  return failure;
}

// a[i] = v and a[i, j] = v: one element written where the array keeps it, so
// that a loop filling an array takes time in proportion to its length. Empty
// when the target is no single element (slices, sets, bits of an element).
std::optional<Checked<Flow>> StoreElementInPlace(ExecutionContext& context, Variable& variable,
                                                 std::span<const Expression* const> indices,
                                                 const ClassicalValue& value) {
  const ClassicalType type = variable.value.Type();
  if (!type.IsArray() || indices.size() != type.rank) return std::nullopt;
  if (std::any_of(indices.begin(), indices.end(), [](const Expression* index) { return CanSelectNothing(*index); })) {
    return std::nullopt;
  }
  uint64_t offset = 0;
  for (std::size_t d = 0; d < indices.size(); ++d) {
    const Checked<Selection> selection = SelectPositions(context, *indices[d], type.dims[d]);
    if (!selection) return Checked<Flow>(selection.failure());
    offset = offset * type.dims[d] + static_cast<uint64_t>(selection->positions.front());
  }
  Checked<ClassicalValue> element = ConvertForAssignment(value, type.Element(), SourceSpan{});
  if (!element) return Checked<Flow>(element.failure());
  variable.value.SetElement(offset, std::move(element).value());
  return Checked<Flow>(Flow::Next);
}

}  // namespace

Checked<Flow> StoreValue(ExecutionContext& context, const Expression& target, const ClassicalValue& value) {
  const Checked<TargetPath> path = PathOf(target);
  if (!path) return path.failure();
  Symbol* symbol = FindName(context, *path->name);
  if (symbol == nullptr) return Fail(code::kIdentifierExpected, path->name_span);
  Variable* variable = std::get_if<Variable>(symbol);
  if (variable == nullptr) return Fail(code::kQuantumRegisterAssigned, path->name_span);
  if (variable->isConst) return Fail(code::kCannotAssignToConstant, path->name_span);
  if (variable->isInput) return Fail(code::kAssignmentToInput, path->name_span);
  if (variable->without_bits) return Fail(code::kNumberOutOfRange, path->name_span);
  // A whole variable given a value of its own type, as a loop's assignments
  // mostly are: nothing to convert or to write back.
  if (path->indices.empty() && variable->alias_of.empty() && value.Type() == variable->value.Type()) {
    variable->value = value;
    return Flow::Next;
  }
  if (std::optional<Checked<Flow>> stored = StoreElementInPlace(context, *variable, path->indices, value)) {
    if (*stored || stored->failure().span.line != 0) return *stored;
    Diagnostic failure = stored->failure();
    failure.span = target.span;
    return failure;
  }
  // Bits written into part of an alias keep the others as they are.
  if (!variable->alias_of.empty()) GatherAliasedBits(context, *variable);
  Checked<ClassicalValue> written = WriteAt(context, variable->value, path->indices, value);
  if (!written) {
    Diagnostic failure = written.failure();
    if (failure.span.line == 0) failure.span = target.span;
    return failure;
  }
  variable->value = std::move(written).value();
  if (!variable->alias_of.empty()) ScatterAliasedBits(context, *variable);
  return Flow::Next;
}

namespace {

// Whether target op= value may be written, judged from the target's type
// alone (its value may still wait for a measurement).
bool TakesCompoundOperator(ExecutionContext& context, const Expression& target, qasm::BinaryOperator op) {
  const Checked<TargetPath> path = PathOf(target);
  if (!path) return true;  // refused where the target is stored
  Symbol* symbol = FindName(context, *path->name);
  const Variable* variable = symbol ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return true;
  const qasm::ClassicalType type = variable->value.Type();
  // A selection of a register's bits takes what the register takes; an array
  // element is judged where it is stored.
  if (target.As<syntax::IndexExpression>() != nullptr && !type.IsBitRegister()) return true;
  return CompoundOperatorAllowed(op, type, false);
}

// a = 1 or a[i] = 1 into an angle: the integer written out in numbers
// (IsWrittenInteger), as radians.
ClassicalValue WrittenIntoTarget(ExecutionContext& context, const Expression& target, const ClassicalValue& value,
                                 const Expression& written) {
  const Checked<TargetPath> path = PathOf(target);
  const Symbol* symbol = path ? FindName(context, *path->name) : nullptr;
  const Variable* variable = symbol ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return value;
  const ClassicalType& type = variable->value.Type();
  if (path->indices.size() != type.rank) return value;  // bits or a sub-array
  return WrittenIntegerAsReal(value, written, type.Element());
}

// Whether target selects bits of a number (n[0:2]), not of a register.
bool SelectsBitsOfNumber(ExecutionContext& context, const Expression& target) {
  if (target.As<syntax::IndexExpression>() == nullptr) return false;
  const Checked<TargetPath> path = PathOf(target);
  const Symbol* symbol = path ? FindName(context, *path->name) : nullptr;
  const Variable* variable = symbol ? std::get_if<Variable>(symbol) : nullptr;
  return variable != nullptr && !variable->value.Type().IsBitRegister();
}

}  // namespace

Checked<Flow> AwaitMeasurement(ExecutionContext& context, const Expression& target) {
  const Checked<TargetPath> path = PathOf(target);
  if (!path) return path.failure();
  Symbol* symbol = FindName(context, *path->name);
  Variable* variable = symbol ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr) return Fail(code::kClassicalRegisterExpected, path->name_span);
  if (variable->isConst) return Fail(code::kCannotAssignToConstant, path->name_span);
  variable->awaiting_measurement = true;
  AwaitAliasedBits(context, *variable);
  context.measurement_pending = true;
  return Flow::Next;
}

namespace {

// The variable a plain name targets when its value is read and written where
// it is kept, as a loop's counters are: no alias to gather or scatter, and
// nothing that refuses the read or the write. Null for any other target.
Variable* WrittenInPlace(ExecutionContext& context, const Expression& target) {
  const auto* name = target.As<syntax::Identifier>();
  Symbol* symbol = name != nullptr ? FindName(context, *name) : nullptr;
  Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr || !variable->alias_of.empty() || variable->awaiting_measurement ||
      variable->without_bits || variable->isConst || variable->isInput) {
    return nullptr;
  }
  return variable;
}

// variable = word or variable op= word where the variable holds an int or uint
// at the machine width (and op= takes it): the result is the variable's new
// pattern, which the assignment's conversion between such integers keeps.
// False where anything else is due, the refusals of op= included.
bool StoreWord(Variable& variable, const std::optional<qasm::BinaryOperator>& compound, const qasm::MachineWord& word) {
  const std::optional<qasm::MachineWord> current = qasm::IntegerWord(variable.value);
  if (!current) return false;
  if (!compound) {
    variable.value.SetPattern(word.pattern);
    return true;
  }
  if (!qasm::IsIntegerWord(word) || !CompoundOperatorAllowed(*compound, variable.value.Type(), false)) return false;
  const qasm::WordFunction compute = qasm::WordComputation(*compound, current->kind, word.kind);
  if (compute == nullptr) return false;
  const qasm::Outcome<qasm::MachineWord> result = compute(*compound, *current, word);
  if (!result || !qasm::IsIntegerWord(*result)) return false;
  variable.value.SetPattern(result->pattern);
  return true;
}

// target op= value: the operator applied to what the target holds (variable,
// where it is written in place), once op= takes both.
Checked<ClassicalValue> CompoundValue(ExecutionContext& context, const syntax::AssignmentStatement& assignment,
                                      const Expression& target, const Variable* variable, const ClassicalValue& value,
                                      SourceSpan span) {
  const qasm::BinaryOperator op = *assignment.op.compound;
  std::optional<Checked<ClassicalValue>> read;
  if (variable == nullptr) {
    read.emplace(Evaluate(context, target));
    if (!*read) return read->failure();
  }
  const ClassicalValue* current = variable != nullptr ? &variable->value : &**read;
  const bool bits = current->Type().IsBitRegister() && SelectsBitsOfNumber(context, target);
  if (!CompoundOperatorAllowed(op, current->Type(), bits)) return Fail(code::kInvalidOperator, span);
  if (!CompoundOperandAllowed(op, current->Type(), value.Type())) {
    return Fail(code::kInvalidDataType, assignment.value->span);
  }
  // A register's operand is a bit string of its own width. A shift's is a
  // count: an integer, or bits at least as many as the register's.
  const bool shift = op == qasm::BinaryOperator::ShiftLeft || op == qasm::BinaryOperator::ShiftRight;
  const bool count = shift && !(value.Type().IsBitRegister() && value.Type().width < current->Type().width);
  if (current->Type().IsBitRegister() && !count && value.Type() != current->Type()) {
    return Fail(code::kInsufficientData, assignment.value->span);
  }
  return At(qasm::ApplyBinary(op, *current, value), span);
}

// target = value or target op= value, the target's place already pinned.
Checked<Flow> AssignValue(ExecutionContext& context, const syntax::AssignmentStatement& assignment,
                          const Expression& target, SourceSpan span) {
  if (SelectsNothing(context, target)) return Flow::Next;
  // A brace list takes its shape from the target.
  if (assignment.value->As<syntax::BraceList>() != nullptr && !assignment.op.compound) {
    const Checked<ClassicalValue> current = Evaluate(context, target);
    if (!current) return current.failure();
    const Checked<ClassicalValue> listed = ListValueFor(context, *assignment.value, current->Type());
    if (!listed) return listed.failure();
    return StoreValue(context, target, *listed);
  }
  // A value computed on words is written on the target's word where that is an
  // integer at the machine width too; else it goes on as a value.
  const std::optional<qasm::MachineWord> word = EvaluateWord(context, *assignment.value);
  std::optional<Checked<ClassicalValue>> evaluated;
  if (!word) {
    evaluated.emplace(Evaluation{context, *assignment.value});
    if (!*evaluated) return UnreadValueFailure(context, assignment, evaluated->failure());
  }
  Variable* variable = WrittenInPlace(context, target);
  if (word) {
    if (variable != nullptr && StoreWord(*variable, assignment.op.compound, *word)) return Flow::Next;
    evaluated.emplace(qasm::ValueOfWord(*word));
  }
  Checked<ClassicalValue>& value = *evaluated;
  if (assignment.op.compound) {
    value = CompoundValue(context, assignment, target, variable, *value, span);
    if (!value) return value.failure();
  } else if (IsWrittenInteger(*assignment.value)) {
    // Only a written integer may change; any other value is stored as it is, uncopied.
    value = WrittenIntoTarget(context, target, *value, *assignment.value);
  }
  // A value of the variable's own type needs no conversion: stored as it is.
  if (variable != nullptr && value->Type() == variable->value.Type()) {
    variable->value = std::move(value).value();
    return Flow::Next;
  }
  Checked<Flow> stored = StoreValue(context, target, *value);
  // A value of another size than its target is reported as too little data.
  if (!stored && stored.failure().code == code::kDataSizeMismatch) {
    return Fail(code::kInsufficientData, stored.failure().span);
  }
  return stored;
}

}  // namespace

Checked<Flow> ExecuteAssignment(ExecutionContext& context, const syntax::AssignmentStatement& assignment,
                                SourceSpan span) {
  // Without a quantum side a measured value is not known: the operands are
  // checked and the target keeps its value.
  if (const auto* measure = assignment.value->As<syntax::MeasureExpression>();
      measure != nullptr && !context.options.measure) {
    const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *measure->operand);
    if (!qubits) return qubits.failure();
    if (assignment.op.compound && !TakesCompoundOperator(context, *assignment.target, *assignment.op.compound)) {
      return Fail(code::kInvalidOperator, span);
    }
    const Checked<bool> measured = MeasureIntoTarget(context, *qubits, *assignment.target, MeasureForm::Assignment,
                                                         measure->operand->span);
    if (!measured) return measured.failure();
    const Checked<Flow> awaited = AwaitMeasurement(context, *assignment.target);
    if (!awaited || *measured) return awaited;
    // A value the circuit holds no bits for (an int, a float, an angle, ...)
    // is converted from the measured bits while the program runs; the
    // circuit alone would lose the measurement.
    return Fail(code::kNeedsMeasuredValues, assignment.value->span);
  }
  // The target is read and written as one place: its indices are evaluated once.
  const Checked<PinnedTarget> pinned = PinTarget(context, *assignment.target);
  if (!pinned) return pinned.failure();
  return AssignValue(context, assignment, *pinned->target, span);
}

}  // namespace zentrix::qasm_execution
