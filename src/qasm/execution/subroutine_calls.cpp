// Subroutine calls and return. A call runs the body in a subroutine scope
// that sees only the global constants; classical arguments are copied into
// their parameters' types, qubit arguments bound, and a mutable array
// argument written back to the caller's variable when the call returns.
#include <algorithm>
#include <array>
#include <tuple>

#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

bool IsQubitParameter(const syntax::Parameter& parameter) {
  return parameter.type->kind == syntax::TypeKind::Qubit || parameter.type->kind == syntax::TypeKind::Qreg;
}

// A parameter's type; `array[T, #dim = n]` takes the shape of its argument.
Checked<ClassicalType> ParameterType(ExecutionContext& context, const syntax::TypeNode& type,
                                     const ClassicalValue& argument, SourceSpan span) {
  if (type.kind != syntax::TypeKind::Array || !type.dim_count || !type.element) return ResolveType(context, type);
  const Checked<ClassicalType> element = ResolveType(context, *type.element);
  if (!element) return element;
  const Checked<int64_t> rank = EvaluateInteger(context, *type.dim_count);
  if (!rank) return rank.failure();
  if (!argument.Type().IsArray() || argument.Type().rank != *rank) return Fail(code::kDataSizeMismatch, span);
  ClassicalType shaped = argument.Type();
  shaped.kind = element->kind;
  shaped.width = element->width;
  return shaped;
}

// The qubits a qubit parameter binds: a declared name, as many as it declares.
Checked<std::vector<int64_t>> QubitArgument(ExecutionContext& context, const syntax::TypeNode& type,
                                            const Expression& argument) {
  if (const auto* name = argument.As<syntax::Identifier>(); name != nullptr && !FindName(context, *name)) {
    return Fail(code::kUndefinedOrInvalidParameter, argument.span);
  }
  Checked<std::vector<int64_t>> qubits = QubitOperand(context, argument);
  if (!qubits || !type.designator) return qubits;
  const Checked<int64_t> size = EvaluateInteger(context, *type.designator);
  if (!size) return size.failure();
  if (static_cast<int64_t>(qubits->size()) != *size) return Fail(code::kDataSizeMismatch, argument.span);
  return qubits;
}

// A qubit of qubits bound to an earlier parameter, or twice to this one.
bool RepeatsQubit(const std::vector<Symbol>& bound, const std::vector<int64_t>& qubits) {
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    const auto same = [&](int64_t other) { return other == qubits[k]; };
    if (std::any_of(qubits.begin(), qubits.begin() + static_cast<std::ptrdiff_t>(k), same)) return true;
    for (const Symbol& symbol : bound) {
      const auto* binding = std::get_if<QubitBinding>(&symbol);
      if (binding != nullptr && std::ranges::any_of(binding->qubits, same)) return true;
    }
  }
  return false;
}

// The symbols of the parameters, computed in the caller's scope.
Checked<std::vector<Symbol>> BindArguments(ExecutionContext& context, const syntax::Signature& signature,
                                           CallArguments arguments, SourceSpan span) {
  // Too few: the call meets its ")" where an argument should stand.
  if (arguments.size() < signature.parameters.size()) return Fail(code::kInsufficientParameters, span);
  if (arguments.size() > signature.parameters.size()) return Fail(code::kParameterListMismatch, span);
  std::vector<Symbol> symbols;
  symbols.reserve(arguments.size());
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const syntax::Parameter& parameter = signature.parameters[k];
    const Expression& argument = *arguments[k];
    if (IsQubitParameter(parameter)) {
      Checked<std::vector<int64_t>> qubits = QubitArgument(context, *parameter.type, argument);
      if (!qubits) return qubits.failure();
      if (RepeatsQubit(symbols, *qubits)) return Fail(code::kInstructionGenerationError, argument.span);
      symbols.emplace_back(QubitBinding{std::move(qubits).value(), !parameter.type->designator});
      continue;
    }
    const Checked<ClassicalValue> given = Evaluate(context, argument);
    if (!given) return given.failure();
    const Checked<ClassicalType> type = ParameterType(context, *parameter.type, *given, argument.span);
    if (!type) return type.failure();
    Checked<ClassicalValue> value =
        ConvertForAssignment(WrittenIntegerAsReal(*given, argument, *type), *type, argument.span);
    if (!value) return value.failure();
    // A scalar parameter other than bits, or a readonly array, is not assigned in the body.
    const bool bits = parameter.type->kind == syntax::TypeKind::Bit || parameter.type->kind == syntax::TypeKind::Creg;
    const bool readonly = parameter.type->access != syntax::ArrayAccess::Mutable && !bits;
    symbols.emplace_back(Variable{std::move(value).value(), readonly, false});
  }
  return symbols;
}

// Mutable array arguments take the parameter's last value.
Checked<bool> WriteBack(ExecutionContext& context, const syntax::Signature& signature, CallArguments arguments,
                        const std::vector<ClassicalValue>& finals) {
  for (std::size_t k = 0; k < finals.size(); ++k) {
    if (signature.parameters[k].type->access != syntax::ArrayAccess::Mutable) continue;
    const Checked<Flow> stored = StoreValue(context, *arguments[k], finals[k]);
    if (!stored) return stored.failure();
  }
  return true;
}

// The most dimensions an array parameter may declare with `#dim`.
constexpr int64_t kMaxParameterDimensions = 64;

Checked<bool> CheckParameterType(ExecutionContext& context, const syntax::TypeNode& type) {
  if (type.dim_count) {
    const Checked<int64_t> rank = EvaluateInteger(context, *type.dim_count);
    if (!rank) return rank.failure();
    if (*rank == 0) return Fail(code::kArrayWithoutDimension, type.dim_count->span);
    if (*rank < 0 || *rank > kMaxParameterDimensions) {
      return Fail(code::kNonNegativeIntegerExpected, type.dim_count->span);
    }
  }
  const bool isQubit = type.kind == syntax::TypeKind::Qubit || type.kind == syntax::TypeKind::Qreg;
  if (isQubit && type.designator) {
    const Checked<int64_t> size = EvaluateInteger(context, *type.designator);
    if (!size) return size.failure();
    if (*size < 0) return Fail(code::kNonNegativeIntegerExpected, type.designator->span);
  }
  return true;
}

}  // namespace

// The parameter list is checked where the definition stands, before any call.
Checked<bool> CheckSubroutineParameters(ExecutionContext& context, const syntax::Signature& signature) {
  const std::vector<syntax::Parameter>& parameters = signature.parameters;
  for (auto at = parameters.begin(); at != parameters.end(); ++at) {
    const auto sameName = [&](const syntax::Parameter& other) { return other.name.text == at->name.text; };
    if (std::any_of(parameters.begin(), at, sameName)) return Fail(code::kDuplicateDefinition, at->name.span);
    const Checked<bool> type = CheckParameterType(context, *at->type);
    if (!type) return type;
  }
  return true;
}

Checked<std::optional<ClassicalValue>> CallSubroutine(ExecutionContext& context, const syntax::CallExpression& call,
                                                      SourceSpan span) {
  // A call's few arguments are listed on the stack.
  std::array<const Expression*, 8> few{};
  std::vector<const Expression*> many;
  const Expression** arguments = few.data();
  if (call.arguments.size() > few.size()) {
    many.resize(call.arguments.size());
    arguments = many.data();
  }
  for (std::size_t k = 0; k < call.arguments.size(); ++k) arguments[k] = call.arguments[k].get();
  return CallSubroutine(context, call.name, CallArguments(arguments, call.arguments.size()), span);
}

Checked<std::optional<ClassicalValue>> CallSubroutine(ExecutionContext& context, const std::string& name,
                                                      CallArguments arguments, SourceSpan span) {
  const syntax::SubroutineDefinition& definition = *context.definitions->subroutines.at(name);
  Checked<std::vector<Symbol>> symbols = BindArguments(context, definition.signature, arguments, span);
  if (!symbols) return symbols.failure();
  const DepthGuard guard(context);
  if (!guard.entered()) return Fail(code::kFeatureNotSupported, span);
  std::vector<ClassicalValue> finals;
  Checked<Flow> flow = Flow::Next;
  std::optional<ClassicalValue> returned;
  {
    const ScopeGuard scope(context.symbols, ScopeKind::Subroutine);
    for (std::size_t k = 0; k < symbols->size(); ++k) {
      const syntax::Parameter& parameter = definition.signature.parameters[k];
      if (!context.symbols.Declare(parameter.name.text, std::move((*symbols)[k]), &parameter)) {
        return Fail(code::kDuplicateDefinition, definition.signature.parameters[k].name.span);
      }
    }
    const auto outer = std::make_tuple(context.loop_depth, context.current_subroutine, std::move(context.return_value));
    context.loop_depth = 0;
    context.current_subroutine = &definition;
    context.return_value.reset();
    flow = ExecuteStatements(context, definition.body.statements);
    returned = std::move(context.return_value);
    // Only mutable arrays are written back: without one no final value is read.
    const auto mutableArray = [](const syntax::Parameter& parameter) {
      return parameter.type->access == syntax::ArrayAccess::Mutable;
    };
    if (std::ranges::any_of(definition.signature.parameters, mutableArray)) {
      finals.reserve(definition.signature.parameters.size());
      for (const syntax::Parameter& parameter : definition.signature.parameters) {
        const Symbol* symbol = context.symbols.Find(parameter.name.text);
        const Variable* variable = symbol ? std::get_if<Variable>(symbol) : nullptr;
        finals.push_back(variable ? variable->value : ClassicalValue::Bool(false));
      }
    }
    context.loop_depth = std::get<0>(outer);
    context.current_subroutine = std::get<1>(outer);
    context.return_value = std::get<2>(outer);
  }
  if (!flow) return flow.failure();
  if (*flow == Flow::Break) return Fail(code::kBreakNotSupported, span);
  if (*flow == Flow::Continue) return Fail(code::kContinueNotSupported, span);
  // `end` inside a call ends the program: it travels up like a failure
  // without a code, past the expression that made the call.
  if (*flow == Flow::End) return Fail(code::kNoError, span);
  if (definition.signature.return_type && !returned) return Fail(code::kWrongReturnType, span);
  const Checked<bool> written = WriteBack(context, definition.signature, arguments, finals);
  if (!written) return written.failure();
  return returned;
}

namespace {

// The value a return hands back: converted to the return type, except that a
// bit subroutine hands back every bit its value has (the declared width is not
// applied to a bit register).
Checked<ClassicalValue> ReturnedValue(ExecutionContext& context, const Expression& returned, const ClassicalType& type) {
  const bool scalarBit = type.kind == qasm::ScalarKind::Bit && !type.IsSized() && !type.IsArray();
  if (!scalarBit || returned.As<syntax::BraceList>() != nullptr) return EvaluateAs(context, returned, type);
  Checked<ClassicalValue> value = Evaluate(context, returned);
  if (!value || value->Type().IsBitRegister()) return value;
  return ConvertForAssignment(*value, type, returned.span);
}

}  // namespace

Checked<Flow> ExecuteReturn(ExecutionContext& context, const syntax::ReturnStatement& statement, SourceSpan span) {
  const syntax::SubroutineDefinition* definition = context.current_subroutine;
  // Outside a subroutine: at the top level of the program it is no statement
  // the reader knows (a call lacking its operands), in a block a misplaced return.
  if (definition == nullptr) {
    return Fail(context.symbols.InGlobalScope() ? code::kMissingArguments : code::kReturnNotExpected, span);
  }
  // A return stands at the top level of the body, not in a block within it.
  if (context.symbols.Innermost() != ScopeKind::Subroutine) {
    return Fail(code::kReturnNotExpected, span);
  }
  const syntax::TypePtr& returnType = definition->signature.return_type;
  if (!statement.value) {
    if (returnType) return Fail(code::kWrongReturnType, span);
    return Flow::Return;
  }
  // A subroutine without a return type ends its return at the `;`.
  if (!returnType) return Fail(code::kSemicolonExpected, statement.value->span);
  const Checked<ClassicalType> type = ResolveType(context, *returnType);
  if (!type) return type.failure();
  Checked<ClassicalValue> value = ReturnedValue(context, *statement.value, *type);
  if (!value) return value.failure();
  context.return_value = std::move(value).value();
  return Flow::Return;
}

}  // namespace zentrix::qasm_execution
