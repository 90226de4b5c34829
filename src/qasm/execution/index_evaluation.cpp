// Indices, slices and ranges: what an index selects from a value or a
// register, and the integers a loop range names.
#include <algorithm>
#include <cstdint>

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/values/value_access.hpp"

namespace zentrix::qasm_execution {

namespace {

// A range's step: 1 when it is not written; 0 names no range (zeroCode).
Checked<int64_t> RangeStep(ExecutionContext& context, const syntax::RangeExpression& range, int32_t zeroCode) {
  // An absent step is 1 for slices and loop ranges alike; an evaluation failure of a written step
  // is passed on unchanged.
  if (!range.step) return int64_t{1};
  const Checked<int64_t> step = EvaluateInteger(context, *range.step);
  if (!step) return step;
  // A zero step would never reach its last value in StepThrough; slices report it as a slice
  // error, loop ranges as number out of range, by zeroCode.
  if (*step == 0) return Fail(zeroCode, range.step->span);
  return step;
}

// first, first + step, ... up to last inclusive, without overflowing; more
// than 2^24 values are refused.
Checked<std::vector<int64_t>> StepThrough(int64_t first, int64_t last, int64_t step, SourceSpan span) {
  std::vector<int64_t> values;
  // The test follows the step's sign: 5:-2:0 gives 5, 3, 1, and a first already past last (3:1:1)
  // gives an empty list.
  for (int64_t at = first; step > 0 ? at <= last : at >= last; at += step) {
    values.push_back(at);
    // Checked after the push, so the list may reach 2^24 values and the next one fails the whole
    // range.
    if (values.size() > (uint64_t{1} << 24)) return Fail(code::kNumberOutOfRange, span);
    // Stops before at += step would overflow, so a range ending near INT64_MAX keeps its last
    // value instead of wrapping negative.
    if ((step > 0 && at > INT64_MAX - step) || (step < 0 && at < INT64_MIN - step)) break;
  }
  return values;
}

// A slice start:step:end of n elements as offsets; open bounds run to the
// ends in the step's direction, given bounds may count from the end.
Checked<std::vector<int64_t>> SlicePositions(ExecutionContext& context, const syntax::RangeExpression& range,
                                             uint64_t n, SourceSpan span) {
  const Checked<int64_t> stepOrFailure = RangeStep(context, range, code::kSliceIndexOutOfRange);
  if (!stepOrFailure) return stepOrFailure.failure();
  const int64_t step = *stepOrFailure;
  // An open bound takes the default given; a written one must resolve through ResolveIndex into
  // the n positions, or is refused as a slice index out of range at that bound.
  const auto bound = [&](const syntax::ExpressionPtr& e, uint64_t open) -> Checked<int64_t> {
    if (!e) return static_cast<int64_t>(open);
    const Checked<int64_t> value = EvaluateInteger(context, *e);
    if (!value) return value;
    const qasm::Outcome<uint64_t> at = qasm::ResolveIndex(*value, n);
    if (!at) return Fail(code::kSliceIndexOutOfRange, e->span);
    return static_cast<int64_t>(*at);
  };
  // Checked after the step but before the bounds: with n = 0 the default n - 1 would wrap in
  // uint64_t, so every slice of nothing is refused.
  if (n == 0) return Fail(code::kSliceIndexOutOfRange, span);
  // Open ends follow the step's direction: over n = 4, ::-1 gives 3, 2, 1, 0 and : gives 0 to 3;
  // the end is inclusive, so 1:2 gives 1 and 2.
  const Checked<int64_t> first = bound(range.start, step > 0 ? 0 : n - 1);
  if (!first) return first.failure();
  const Checked<int64_t> last = bound(range.end, step > 0 ? n - 1 : 0);
  if (!last) return last.failure();
  return StepThrough(*first, *last, step, span);
}

}  // namespace

// Three forms of index: a range gives a slice, never single; a brace list gives each listed
// position in order, duplicates kept; any other expression gives one position marked single, which
// lets callers drop a dimension.
Checked<Selection> SelectPositions(ExecutionContext& context, const Expression& index, uint64_t n) {
  if (const auto* range = index.As<syntax::RangeExpression>()) {
    Checked<std::vector<int64_t>> positions = SlicePositions(context, *range, n, index.span);
    if (!positions) return positions.failure();
    return Selection{std::move(positions).value(), false};
  }
  Selection selection;
  const auto select = [&](const Expression& item) -> Checked<bool> {
    const Checked<int64_t> value = EvaluateInteger(context, item);
    if (!value) return value.failure();
    const qasm::Outcome<uint64_t> at = qasm::ResolveIndex(*value, n);
    // Unlike slice bounds, a plain or listed index that does not resolve is an invalid array
    // index, placed at that item.
    if (!at) return Fail(code::kInvalidArrayIndex, item.span);
    selection.positions.push_back(static_cast<int64_t>(*at));
    return true;
  };
  if (const auto* set = index.As<syntax::BraceList>()) {
    for (const syntax::ExpressionPtr& element : set->elements) {
      const Checked<bool> selected = select(*element);
      if (!selected) return selected.failure();
    }
    return selection;
  }
  selection.single = true;
  const Checked<bool> selected = select(index);
  if (!selected) return selected.failure();
  return selection;
}

namespace {

// A loop bound is an integer; a bit or a bool converts to one (0 or 1).
Checked<int64_t> LoopBound(ExecutionContext& context, const Expression& bound) {
  // Evaluated as a whole value rather than as an integer, which lets a bool bound count as 0 or 1
  // and refuses arrays and non-integer values with a loop code.
  const Checked<ClassicalValue> value = Evaluate(context, bound);
  if (!value) return value.failure();
  const qasm::TypeCategory category = value->Type().Category();
  if (value->Type().IsArray()) return Fail(code::kNonNegativeIntegerExpected, bound.span);
  if (category == qasm::TypeCategory::Bool) return value->AsBool() ? 1 : 0;
  if (category != qasm::TypeCategory::Int && category != qasm::TypeCategory::UInt) {
    return Fail(code::kNonNegativeIntegerExpected, bound.span);
  }
  // Int and UInt are both read through AsInt; a negative bound is not refused here, so -3:0 counts
  // up from -3.
  return value->AsInt();
}

}  // namespace

Checked<std::vector<int64_t>> RangeValues(ExecutionContext& context, const syntax::RangeExpression& range,
                                          SourceSpan span) {
  // A loop range needs both ends; unlike a slice there is no length from which to fill an open
  // one.
  if (!range.start || !range.end) return Fail(code::kNumericalValueExpected, span);
  const Checked<int64_t> first = LoopBound(context, *range.start);
  if (!first) return first.failure();
  // Parts are evaluated as written, start, step, end, so the first failing part is the one
  // reported.
  const Checked<int64_t> step = RangeStep(context, range, code::kNumberOutOfRange);
  if (!step) return step.failure();
  const Checked<int64_t> last = LoopBound(context, *range.end);
  if (!last) return last.failure();
  return StepThrough(*first, *last, *step, span);
}

namespace {

// Declared ahead because SliceOf and SelectFrom call each other.
Checked<ClassicalValue> SelectFrom(ExecutionContext& context, ClassicalValue target,
                                   const std::vector<syntax::ExpressionPtr>& indices, size_t k);

// The elements at positions of an array, each read through the indices after
// the k-th: the slice keeps its dimension, the later indices select within it.
Checked<ClassicalValue> SliceOf(ExecutionContext& context, const ClassicalValue& target,
                                const std::vector<int64_t>& positions,
                                const std::vector<syntax::ExpressionPtr>& indices, size_t k) {
  // Rebuilt from each picked element below; this first form stands only when positions is empty,
  // giving a zero-length first dimension.
  ClassicalType sliced = target.Type();
  sliced.dims[0] = positions.size();
  std::vector<ClassicalValue> elements;
  for (const int64_t at : positions) {
    const int64_t one[] = {at};
    qasm::Outcome<ClassicalValue> part = qasm::ArrayElement(target, one);
    if (!part) return Fail(part.code(), indices[k]->span);
    // Later indices apply inside each element: a[1:2, 0] over a 3x4 array takes entry 0 of rows 1
    // and 2, a length-2 array.
    Checked<ClassicalValue> picked = SelectFrom(context, std::move(part).value(), indices, k + 1);
    if (!picked) return picked;
    const ClassicalType& pickedType = picked->Type();
    sliced = pickedType.Element();
    // The slice's rank is one more than what each element gave, its later dims copied from that
    // element's type.
    sliced.rank = static_cast<uint8_t>(pickedType.rank + 1);
    sliced.dims[0] = positions.size();
    for (size_t d = 0; d < pickedType.rank; ++d) sliced.dims[d + 1] = pickedType.dims[d];
    // Array results are flattened into their leaves, so elements holds scalars in position order
    // matching the rebuilt dims.
    if (pickedType.IsArray()) {
      for (const ClassicalValue& leaf : picked->Elements()) elements.push_back(leaf);
    } else {
      elements.push_back(std::move(picked).value());
    }
  }
  return ClassicalValue::Array(sliced, std::move(elements));
}

// indices[k...] applied to target, each along the next dimension.
Checked<ClassicalValue> SelectFrom(ExecutionContext& context, ClassicalValue target,
                                   const std::vector<syntax::ExpressionPtr>& indices, size_t k) {
  if (k == indices.size()) return target;
  const syntax::Expression& item = *indices[k];
  const ClassicalType& type = target.Type();
  // An array is indexed along its first dimension; a value that is no array is indexed by its
  // Bits() bit positions.
  const Checked<Selection> selection = SelectPositions(context, item, type.IsArray() ? type.dims[0] : type.Bits());
  if (!selection) return selection.failure();
  // Any non-single selection on an array, a brace list included, goes through SliceOf.
  if (type.IsArray() && !selection->single) return SliceOf(context, target, selection->positions, indices, k);
  // A placeholder; each branch below replaces it.
  qasm::Outcome<ClassicalValue> next = qasm::Refuse(code::kNoError);
  if (type.IsArray()) {
    next = qasm::ArrayElement(target, std::span(selection->positions));
  } else if (selection->single) {
    next = qasm::BitAt(target, selection->positions[0]);
  } else {
    // A slice or list of a scalar's bits becomes one value of those bits.
    next = qasm::BitsAt(target, selection->positions);
  }
  if (!next) return Fail(next.code(), item.span);
  return SelectFrom(context, std::move(next).value(), indices, k + 1);
}

}  // namespace

Checked<ClassicalValue> IndexValue(ExecutionContext& context, ClassicalValue target,
                                   const syntax::IndexExpression& index) {
  return SelectFrom(context, std::move(target), index.indices, 0);
}

namespace {

// $n is the circuit's qubit n; a program that declares no qubits has
// as many as the physical qubits it names.
Checked<bool> HardwareQubitInto(ExecutionContext& context, const syntax::HardwareQubit& hardware, SourceSpan span,
                                std::vector<int64_t>& qubits) {
  // Growing is allowed only while no qubits are declared or only $n qubits have been named: with a
  // declared register of 3, $3 is refused and $2 is used as it stands.
  if (hardware.index >= static_cast<uint64_t>(context.qubit_count)) {
    if (context.qubit_count > 0 && !context.physical_qubits_only) return Fail(code::kPhysicalQubitError, span);
    context.physical_qubits_only = true;
    // The count becomes the highest index named plus one, so $5 after $2 raises it from 3 to 6.
    context.qubit_count = static_cast<int64_t>(hardware.index) + 1;
  }
  // assign replaces what the caller's vector held, so a reused vector never keeps qubits from an
  // earlier operand.
  qubits.assign(1, static_cast<int64_t>(hardware.index));
  return true;
}

}  // namespace

Checked<bool> QubitOperandInto(ExecutionContext& context, const Expression& operand, std::vector<int64_t>& qubits) {
  if (const auto* hardware = operand.As<syntax::HardwareQubit>()) {
    return HardwareQubitInto(context, *hardware, operand.span, qubits);
  }
  // q[i], the usual operand: one integer index into a register, picked
  // without the lists of the general walk below (same checks, same order).
  if (const auto* index = operand.As<syntax::IndexExpression>(); index != nullptr && index->indices.size() == 1) {
    // Ranges and brace lists fall through to the general walk below.
    const Expression& item = *index->indices.front();
    const auto* name = index->target->As<syntax::Identifier>();
    if (name != nullptr && item.As<syntax::RangeExpression>() == nullptr && item.As<syntax::BraceList>() == nullptr) {
      const Symbol* symbol = FindName(context, *name);
      const QubitBinding* binding = symbol ? std::get_if<QubitBinding>(symbol) : nullptr;
      // Checked before the index is evaluated, so a name that is not a qubit binding is reported
      // first.
      if (binding == nullptr) return Fail(code::kQuantumRegisterExpected, index->target->span);
      const Checked<int64_t> value = EvaluateInteger(context, item);
      if (!value) return value.failure();
      // The register's circuit qubit at the resolved position is stored, not the position itself.
      const qasm::Outcome<uint64_t> at = qasm::ResolveIndex(*value, binding->qubits.size());
      if (!at) return Fail(code::kInvalidArrayIndex, item.span);
      qubits.assign(1, binding->qubits[*at]);
      return true;
    }
  }
  // q[a][b]: the brackets innermost first.
  const Expression* base = &operand;
  // Brackets are peeled from the outside in, each one's indices pushed reversed, then the whole
  // list reversed: q[a, b][c] gives a, b, c as written.
  std::vector<const syntax::ExpressionPtr*> items;
  while (const auto* index = base->As<syntax::IndexExpression>()) {
    for (auto item = index->indices.rbegin(); item != index->indices.rend(); ++item) items.push_back(&*item);
    base = index->target.get();
  }
  std::reverse(items.begin(), items.end());
  const auto* name = base->As<syntax::Identifier>();
  if (name == nullptr) return Fail(code::kQuantumRegisterExpected, base->span);
  const Symbol* symbol = FindName(context, *name);
  const QubitBinding* binding = symbol ? std::get_if<QubitBinding>(symbol) : nullptr;
  if (binding == nullptr) return Fail(code::kQuantumRegisterExpected, base->span);
  if (items.empty()) {
    qubits.assign(binding->qubits.begin(), binding->qubits.end());
    return true;
  }
  // Each index picks from what the one before picked; the positions become the
  // picked qubits in place, so q[i] costs one list, not copies of the register.
  std::vector<int64_t> picked;
  const std::vector<int64_t>* from = &binding->qubits;
  for (const syntax::ExpressionPtr* entry : items) {
    const syntax::ExpressionPtr& item = *entry;
    // Each selection is sized by what the previous index left, so q[1:3][0] picks the qubit of
    // q[1].
    Checked<Selection> selection = SelectPositions(context, *item, from->size());
    if (!selection) return selection.failure();
    std::vector<int64_t>& positions = (*selection).positions;
    // Positions are overwritten in place by the qubits they select from the current list.
    for (int64_t& at : positions) at = (*from)[static_cast<std::size_t>(at)];
    picked = std::move(positions);
    from = &picked;
  }
  // Even a single index yields a list; whether the selection was single is not passed to the
  // caller.
  qubits = std::move(picked);
  return true;
}

Checked<std::vector<int64_t>> QubitOperand(ExecutionContext& context, const Expression& operand) {
  std::vector<int64_t> qubits;
  const Checked<bool> found = QubitOperandInto(context, operand, qubits);
  if (!found) return found.failure();
  return qubits;
}

}  // namespace zentrix::qasm_execution
