#include "qasm/execution/expression_evaluator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "qasm/execution/bit_aliases.hpp"
#include "qasm/execution/word_evaluation.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/values/builtin_functions.hpp"
#include "qasm/values/conversion_table.hpp"
#include "qasm/values/literal_values.hpp"
#include "qasm/values/operator_table.hpp"

namespace zentrix::qasm_execution {

namespace {

using qasm::BinaryOperator;
using qasm::ConversionKind;

bool ReadsQasm2(const ExecutionContext& context) { return context.dialect == qasm_syntax::Dialect::OpenQasm2; }

// The built-ins the program's dialect knows.
uint8_t BuiltinDialect(const ExecutionContext& context) {
  return ReadsQasm2(context) ? qasm::kBuiltinInQasm2 : qasm::kBuiltinInOpenQasm3;
}

// OpenQASM 2 takes "%" of reals as the IEEE remainder (5 % 3 is -1), where
// OpenQASM 3 truncates as fmod does.
bool IsQasm2Remainder(const ExecutionContext& context, BinaryOperator op, const ClassicalValue& left,
                      const ClassicalValue& right) {
  const auto real = [](const ClassicalValue& v) {
    return v.Type().kind == qasm::ScalarKind::Float && !v.Type().IsArray();
  };
  return op == BinaryOperator::Modulo && ReadsQasm2(context) && real(left) && real(right);
}

std::string_view BasePrefix(uint8_t base) {
  switch (base) {
    case 2: return "0b";
    case 8: return "0o";
    case 16: return "0x";
    default: return "";
  }
}

// The value a name stands for, read in place in the scope's storage (or the
// built-in constant's), so that reading a variable does not copy it. The span
// by reference: a copy made on every read stalled the read that follows it.
Checked<const ClassicalValue*> ReadName(ExecutionContext& context, const syntax::Identifier& n,
                                        const SourceSpan& span) {
  if (Symbol* symbol = FindName(context, n)) {
    if (Variable* variable = std::get_if<Variable>(symbol)) {
      if (!variable->alias_of.empty() && !GatherAliasedBits(context, *variable)) {
        return Fail(code::kNeedsMeasuredValues, span);
      }
      if (variable->awaiting_measurement) return Fail(code::kNeedsMeasuredValues, span);
      if (variable->without_bits) return Fail(code::kNumberOutOfRange, span);
      return &variable->value;
    }
    return Fail(code::kNumericalValueExpected, span);
  }
  if (const ClassicalValue* constant = qasm::FindBuiltinConstant(n.name, BuiltinDialect(context))) return constant;
  return Fail(code::kUndefinedOrInvalidParameter, span);
}

// An operator's operand: a name's value read where it is stored (inPlace),
// or the value computed for it, held here without further copies.
class Operand {
 public:
  Operand(ExecutionContext& context, const Expression& expression, bool inPlace) {
    const auto* name = inPlace ? expression.As<syntax::Identifier>() : nullptr;
    // A literal's value is read where the parser left it; nothing changes it.
    const auto* literal = expression.As<syntax::IntegerLiteral>();
    if (literal != nullptr && !literal->int_value) literal = nullptr;
    if (name == nullptr && literal == nullptr) {
      held_.emplace(Evaluation{context, expression});
      return;
    }
    // The nesting bound as Evaluate keeps it.
    if (context.depth + 1 > NestingBound(context)) {
      held_.emplace(Fail(code::kFeatureNotSupported, expression.span));
      return;
    }
    if (literal != nullptr) {
      in_place_ = &*literal->int_value;
      return;
    }
    const Checked<const ClassicalValue*> value = ReadName(context, *name, expression.span);
    if (value) {
      in_place_ = *value;
    } else {
      held_.emplace(value.failure());
    }
  }
  // The failure of its evaluation, or null.
  const Diagnostic* Failure() const { return held_ && !*held_ ? &held_->failure() : nullptr; }
  const ClassicalValue& get() const { return in_place_ != nullptr ? *in_place_ : held_->value(); }

 private:
  const ClassicalValue* in_place_ = nullptr;
  std::optional<Checked<ClassicalValue>> held_;  // a value computed, or any failure
};

// A name or a literal: evaluating it runs nothing.
bool IsLeaf(const Expression& expression) {
  return expression.As<syntax::Identifier>() != nullptr || expression.As<syntax::IntegerLiteral>() != nullptr ||
         expression.As<syntax::FloatLiteral>() != nullptr || expression.As<syntax::BoolLiteral>() != nullptr;
}

struct NodeEvaluator {
  ExecutionContext& context;
  SourceSpan span;

  Checked<ClassicalValue> operator()(const syntax::IntegerLiteral& n) const { return At(IntegerLiteralNodeValue(n), span); }
  Checked<ClassicalValue> operator()(const syntax::FloatLiteral& n) const { return ClassicalValue::Float(n.value); }
  Checked<ClassicalValue> operator()(const syntax::ImaginaryLiteral& n) const {
    return ClassicalValue::Complex({0.0, n.value});
  }
  Checked<ClassicalValue> operator()(const syntax::BoolLiteral& n) const { return ClassicalValue::Bool(n.value); }
  Checked<ClassicalValue> operator()(const syntax::BitStringLiteral& n) const {
    return At(qasm::BitStringLiteralValue(n.bits), span);
  }
  // Texts stand only in print statements; durations only in timing, passed over.
  Checked<ClassicalValue> operator()(const syntax::StringLiteral&) const { return Fail(code::kInvalidDataType, span); }
  Checked<ClassicalValue> operator()(const syntax::TimingLiteral&) const {
    return Fail(code::kDelayNotSupported, span);
  }
  Checked<ClassicalValue> operator()(const syntax::HardwareQubit&) const {
    return Fail(code::kNumericalValueExpected, span);
  }
  Checked<ClassicalValue> operator()(const syntax::RangeExpression&) const {
    return Fail(code::kNumericalValueExpected, span);
  }
  Checked<ClassicalValue> operator()(const syntax::BraceList&) const { return Fail(code::kInvalidDataType, span); }

  Checked<ClassicalValue> operator()(const syntax::Identifier& n) const {
    const Checked<const ClassicalValue*> value = ReadName(context, n, span);
    if (!value) return value.failure();
    return **value;
  }

  Checked<ClassicalValue> operator()(const syntax::UnaryExpression& n) const {
    const Operand operand(context, *n.operand, true);
    if (const Diagnostic* failure = operand.Failure()) return *failure;
    return At(qasm::ApplyUnary(n.op, operand.get()), span);
  }

  Checked<ClassicalValue> operator()(const syntax::BinaryExpression& n) const {
    // The left operand is read in place only where evaluating the right one
    // cannot run a subroutine, the one thing that could change it meanwhile.
    const bool leftInPlace = context.definitions->subroutines.empty() || IsLeaf(*n.right);
    const Operand left(context, *n.left, leftInPlace);
    if (const Diagnostic* failure = left.Failure()) return *failure;
    // && and || do not read their right operand once the left decides, as in C.
    // A left operand without a truth value (an array, a complex number) decides
    // nothing: the operator table refuses the pair as any it does not take.
    if (n.op == BinaryOperator::LogicalAnd || n.op == BinaryOperator::LogicalOr) {
      const qasm::Outcome<bool> truth = qasm::Truth(left.get());
      if (truth && *truth == (n.op == BinaryOperator::LogicalOr)) return ClassicalValue::Bool(*truth);
    }
    const Operand right(context, *n.right, true);
    if (const Diagnostic* failure = right.Failure()) return *failure;
    if (IsQasm2Remainder(context, n.op, left.get(), right.get())) {
      return ClassicalValue::Float(std::remainder(left.get().AsFloat(), right.get().AsFloat()));
    }
    return At(qasm::ApplyBinary(n.op, left.get(), right.get()), span);
  }

  Checked<ClassicalValue> operator()(const syntax::IndexExpression& n) const {
    Checked<ClassicalValue> target = Evaluate(context, *n.target);
    if (!target) return target;
    return IndexValue(context, std::move(target).value(), n);
  }

  Checked<ClassicalValue> operator()(const syntax::CallExpression& n) const {
    if (context.definitions->subroutines.contains(n.name)) {
      Checked<std::optional<ClassicalValue>> result = CallSubroutine(context, n, span);
      if (!result) return result.failure();
      if (!result->has_value()) return Fail(code::kWrongReturnType, span);
      return **result;
    }
    if (context.definitions->externs.contains(n.name)) return Fail(code::kExternNotSupported, span);
    const qasm::BuiltinFunction* builtin = qasm::FindBuiltinFunction(n.name, BuiltinDialect(context));
    std::vector<ClassicalValue> arguments;
    for (const syntax::ExpressionPtr& argument : n.arguments) {
      // Once a function's arguments are read, its ")" was due at the next comma.
      if (builtin != nullptr && arguments.size() == builtin->max_arguments) {
        return Fail(code::kRightParenthesisExpected, n.surplus_comma);
      }
      Checked<ClassicalValue> value = Evaluate(context, *argument);
      if (!value) return value;
      arguments.push_back(std::move(value).value());
    }
    if (builtin == nullptr) return Fail(code::kFunctionNotDefined, span);
    return At(qasm::CallBuiltinFunction(*builtin, arguments), span);
  }

  Checked<ClassicalValue> operator()(const syntax::CastExpression& n) const {
    const Checked<ClassicalType> type = ResolveType(context, *n.type);
    if (!type) return type.failure();
    Checked<ClassicalValue> operand = Evaluate(context, *n.operand);
    if (!operand) return operand;
    return At(qasm::Convert(*operand, *type, ConversionKind::Cast), span);
  }

  Checked<ClassicalValue> operator()(const syntax::MeasureExpression& n) const {
    const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *n.operand);
    if (!qubits) return qubits.failure();
    if (!context.options.measure) return Fail(code::kNeedsMeasuredValues, span);
    return context.options.measure(*qubits, span);
  }

  Checked<ClassicalValue> operator()(const syntax::UnreadableExpression& n) const { return n.failure; }
};

}  // namespace

qasm::Outcome<ClassicalValue> IntegerLiteralNodeValue(const syntax::IntegerLiteral& n) {
  if (n.int_value) return *n.int_value;
  // Up to 18 plain decimal digits cannot leave int: read without the text round trip.
  if (n.base == 10 && !n.digits.empty() && n.digits.size() <= 18 &&
      std::all_of(n.digits.begin(), n.digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t value = 0;
    for (const char c : n.digits) value = value * 10 + (c - '0');
    return ClassicalValue::Int(value);
  }
  return qasm::IntegerLiteralValue(std::string(BasePrefix(n.base)) + n.digits);
}

DepthGuard::DepthGuard(ExecutionContext& context) : context_(context) {
  context_.depth += 1;
  entered_ = context_.depth <= NestingBound(context_);
}

Checked<ClassicalValue> Evaluate(ExecutionContext& context, const Expression& expression) {
  const DepthGuard guard(context);
  if (!guard.entered()) return Fail(code::kFeatureNotSupported, expression.span);
  return std::visit(NodeEvaluator{context, expression.span}, expression.node);
}

namespace {

// An array assigned to an array of the same shape and another element type:
// each element converts as a scalar assignment would.
Checked<ClassicalValue> ConvertArrayElements(const ClassicalValue& value, const ClassicalType& type, SourceSpan span) {
  std::vector<ClassicalValue> elements;
  elements.reserve(value.Elements().size());
  for (const ClassicalValue& element : value.Elements()) {
    Checked<ClassicalValue> converted = At(qasm::Convert(element, type.Element(), ConversionKind::Implicit), span);
    if (!converted) return converted;
    elements.push_back(std::move(converted).value());
  }
  return ClassicalValue::Array(type, std::move(elements));
}

}  // namespace

bool IsWrittenInteger(const Expression& expression) {
  if (const auto* unary = expression.As<syntax::UnaryExpression>()) return IsWrittenInteger(*unary->operand);
  if (const auto* binary = expression.As<syntax::BinaryExpression>()) {
    return IsWrittenInteger(*binary->left) && IsWrittenInteger(*binary->right);
  }
  return expression.As<syntax::IntegerLiteral>() != nullptr;
}

ClassicalValue WrittenIntegerAsReal(const ClassicalValue& value, const Expression& expression, const ClassicalType& type) {
  const qasm::TypeCategory category = value.Type().Category();
  const bool integer = category == qasm::TypeCategory::Int || category == qasm::TypeCategory::UInt;
  if (type.kind != qasm::ScalarKind::Angle || type.IsArray() || !integer || !IsWrittenInteger(expression)) return value;
  return ClassicalValue::Float(value.Type().kind == qasm::ScalarKind::Int ? static_cast<double>(value.AsInt())
                                                                          : static_cast<double>(value.Pattern()));
}

Checked<ClassicalValue> ConvertForAssignment(const ClassicalValue& value, const ClassicalType& type, SourceSpan span) {
  const ClassicalType& from = value.Type();
  // A value already of the type is in its range: nothing to convert (the common
  // case of a loop's assignments).
  if (from == type) return value;
  if (from.IsArray() && type.IsArray() && from.rank == type.rank && from.dims == type.dims &&
      from.Element() != type.Element()) {
    return ConvertArrayElements(value, type, span);
  }
  if (!(type.rank == 1 && from.IsBitRegister() && from.width == type.dims[0])) {
    return At(qasm::Convert(value, type, ConversionKind::Implicit), span);
  }
  // Complex and angle arrays read the register in storage order (stored bit i
  // at position i); the others take its highest stored bit first.
  std::vector<uint8_t> bits = value.Bits().bits;
  const qasm::ScalarKind element = type.Element().kind;
  if (element != qasm::ScalarKind::Complex && element != qasm::ScalarKind::Angle) std::reverse(bits.begin(), bits.end());
  std::vector<ClassicalValue> elements;
  for (const uint8_t bit : bits) {
    Checked<ClassicalValue> converted =
        At(qasm::Convert(ClassicalValue::Bit(bit != 0), type.Element(), ConversionKind::Implicit), span);
    if (!converted) return converted;
    elements.push_back(std::move(converted).value());
  }
  return ClassicalValue::Array(type, std::move(elements));
}

Checked<ClassicalValue> EvaluateAs(ExecutionContext& context, const Expression& expression, const ClassicalType& type) {
  const auto* list = expression.As<syntax::BraceList>();
  if (list == nullptr) {
    Checked<ClassicalValue> value = Evaluate(context, expression);
    if (!value) return value;
    return ConvertForAssignment(WrittenIntegerAsReal(*value, expression, type), type, expression.span);
  }
  // An array literal: one brace level per dimension, the last holding elements;
  // a single element may keep braces of its own.
  if (!type.IsArray() && list->elements.size() == 1) return EvaluateAs(context, *list->elements[0], type);
  if (!type.IsArray() || list->elements.size() != type.dims[0]) return Fail(code::kInitializerListError, expression.span);
  ClassicalType inner = type.Element();
  inner.rank = static_cast<uint8_t>(type.rank - 1);
  for (std::size_t d = 0; d < inner.rank; ++d) inner.dims[d] = type.dims[d + 1];
  std::vector<ClassicalValue> elements;
  for (const syntax::ExpressionPtr& element : list->elements) {
    Checked<ClassicalValue> value = EvaluateAs(context, *element, inner);
    if (!value) return value;
    if (inner.IsArray()) {
      for (const ClassicalValue& leaf : value->Elements()) elements.push_back(leaf);
    } else {
      elements.push_back(std::move(value).value());
    }
  }
  return ClassicalValue::Array(type, std::move(elements));
}

Checked<double> EvaluateReal(ExecutionContext& context, const Expression& expression) {
  const Checked<ClassicalValue> value = Evaluate(context, expression);
  if (!value) return value.failure();
  if (value->Type().kind != qasm::ScalarKind::Float || value->Type().IsArray()) {
    return Fail(code::kUndefinedOrInvalidParameter, expression.span);
  }
  return value->AsFloat();
}

Checked<int64_t> EvaluateInteger(ExecutionContext& context, const Expression& expression) {
  const Checked<ClassicalValue> value = Evaluate(context, expression);
  if (!value) return value.failure();
  const auto category = value->Type().Category();
  if (value->Type().IsArray() ||
      (category != qasm::TypeCategory::Int && category != qasm::TypeCategory::UInt)) {
    return Fail(code::kNonNegativeIntegerExpected, expression.span);
  }
  return value->AsInt();
}

Checked<bool> EvaluateCondition(ExecutionContext& context, const Expression& expression) {
  // The truth of an int, a uint or a bool: a pattern other than 0.
  if (const std::optional<qasm::MachineWord> word = EvaluateWord(context, expression)) return word->pattern != 0;
  const Checked<ClassicalValue> value = Evaluate(context, expression);
  if (!value) return value.failure();
  return At(qasm::Truth(*value), expression.span);
}

}  // namespace zentrix::qasm_execution
