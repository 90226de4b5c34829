// Declarations of classical variables, qubits and aliases.
#include <cctype>
#include <cerrno>
#include <climits>
#include <complex>
#include <cstdlib>
#include <optional>

#include "qasm/complex_input_text.hpp"
#include "qasm/execution/array_initialisers.hpp"
#include "qasm/execution/bit_aliases.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/measurement.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/syntax/parser.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

// A name the innermost scope may take: not a gate or subroutine, not a gate
// word in scope, not declared in this scope already.
Checked<bool> CheckNameFree(ExecutionContext& context, const syntax::Name& name, int32_t gateWordRefusal) {
  if (context.definitions->gates.contains(name.text)) return Fail(code::kGateNameRedeclared, name.span);
  const Checked<bool> notGate = CheckGateWordFree(context, name, gateWordRefusal);
  if (!notGate) return notGate;
  if (context.definitions->subroutines.contains(name.text)) return Fail(code::kSubroutineNameRedeclared, name.span);
  // An inner scope may shadow any name but a gate's or a subroutine's.
  if (const Symbol* here = context.symbols.FindHere(name.text)) {
    const bool qubits = std::holds_alternative<QubitBinding>(*here);
    return Fail(qubits ? code::kQubitRegisterNameRedeclared : code::kDuplicateDefinition, name.span);
  }
  // x___k, k the index of the innermost scope, is refused while that scope
  // declares x: the name would stand for x's copy in that scope.
  // Most names hold no "___": their check makes no suffix.
  if (name.text.find("___") == std::string::npos) return true;
  const std::string suffix = "___" + std::to_string(context.symbols.InnermostIndex());
  if (name.text.size() > suffix.size() && name.text.ends_with(suffix)) {
    const Symbol* base = context.symbols.FindHere(name.text.substr(0, name.text.size() - suffix.size()));
    if (base != nullptr && std::holds_alternative<Variable>(*base)) {
      return Fail(code::kDuplicateDefinition, name.span);
    }
  }
  return true;
}

Checked<Flow> DeclareQubits(ExecutionContext& context, const syntax::Declaration& declaration, SourceSpan span) {
  // Qubits are global: in a block the declaration is no statement the reader
  // knows (a call lacking its operands).
  if (!context.symbols.InGlobalScope()) return Fail(code::kMissingArguments, span);
  const Checked<bool> free = CheckNameFree(context, declaration.name, GateWordRefusal(*declaration.type));
  if (!free) return free.failure();
  // The circuit's bounds: the report is the caller's range error, not a code's text.
  const auto tooMany = [&] {
    return Diagnostic{code::kNumberOutOfRange, declaration.name.span, "Invalid number of qubits passed."};
  };
  int64_t size = 1;
  if (declaration.type->designator) {
    const Checked<int64_t> n = EvaluateInteger(context, *declaration.type->designator);
    if (!n) return n.failure();
    if (*n > QASMCommon::kMaxQubits) return tooMany();
    // qubit[0] is an empty register; a qreg has at least one qubit.
    const bool qreg = declaration.type->kind == syntax::TypeKind::Qreg;
    if (*n < 0 && !qreg) return Fail(code::kNonNegativeIntegerExpected, declaration.type->designator->span);
    if (*n < (qreg ? 1 : 0) || *n > (int64_t{1} << 24)) {
      return Fail(code::kNumberOutOfRange, declaration.type->designator->span);
    }
    size = *n;
  }
  if (context.qubit_count + size > QASMCommon::kMaxQubits) return tooMany();
  QubitBinding binding{{}, !declaration.type->designator};
  binding.qubits.reserve(static_cast<std::size_t>(size));
  for (int64_t k = 0; k < size; ++k) binding.qubits.push_back(context.qubit_count + k);
  context.qubitRegisters.push_back({declaration.name.text, context.qubit_count, size});
  context.qubit_count += size;
  context.symbols.Declare(declaration.name.text, std::move(binding), &declaration);
  return Flow::Next;
}

// A bool input is true only for the text "true", in any case.
bool IsTrueText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == "true";
}

// A bit register input gives one value per bit, lowest first; a bit is set
// only by the value 1.
Checked<ClassicalValue> InputBits(const ClassicalType& type, const InputParam& record, SourceSpan span) {
  const uint64_t width = type.width;
  if (record.values.size() != width) return Fail(code::kInputSizeMismatch, span);
  BitArray bits;
  bits.bits.assign(width, 0);
  for (uint64_t k = 0; k < width; ++k) {
    const std::string& text = record.values[k];
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
      return Fail(code::kNumberFormatError, span);
    }
    bits.bits[k] = value == 1 ? 1 : 0;
  }
  return ClassicalValue::BitRegister(std::move(bits));
}

// The first record of the name holds its values.
Checked<const InputParam*> InputRecord(const ExecutionContext& context, const syntax::Name& name) {
  for (const InputParam& input : context.options.inputs) {
    if (input.param == name.text) return &input;
  }
  // The report names the missing input by the name its span covers.
  return Fail(code::kInputNotProvided, name.span);
}

// An input's values, each text read as an expression and cast to the element type.
Checked<ClassicalValue> InputValue(ExecutionContext& context, const ClassicalType& type, const syntax::Name& name) {
  const Checked<const InputParam*> found = InputRecord(context, name);
  if (!found) return found.failure();
  const InputParam* record = *found;
  if (type.IsBitRegister()) return InputBits(type, *record, name.span);
  if (record->values.size() != type.ElementCount()) return Fail(code::kInputSizeMismatch, name.span);
  std::vector<ClassicalValue> elements;
  for (const std::string& text : record->values) {
    if (type.Element().Category() == qasm::TypeCategory::Bool) {
      elements.push_back(ClassicalValue::Bool(IsTrueText(text)));
      continue;
    }
    // A complex takes Python's own text of a complex too: "(0.5-1.25j)".
    if (type.Element().kind == qasm::ScalarKind::Complex) {
      const std::optional<std::complex<double>> z = ParseComplexInputText(text);
      if (!z) return Fail(code::kNumberFormatError, name.span);
      elements.push_back(ClassicalValue::Complex(*z, type.Element().width));
      continue;
    }
    const syntax::ParsedExpression parsed = syntax::ParseExpressionText(text);
    if (parsed.diagnostic) return Fail(code::kNumberFormatError, name.span);
    const Checked<ClassicalValue> value = Evaluate(context, *parsed.expression);
    if (!value) return Fail(code::kNumberFormatError, name.span);
    const qasm::Outcome<ClassicalValue> element = qasm::Convert(*value, type.Element(), qasm::ConversionKind::Cast);
    if (!element) return Fail(code::kNumberFormatError, name.span);
    elements.push_back(*element);
  }
  if (!type.IsArray()) return elements.front();
  return ClassicalValue::Array(type, std::move(elements));
}

// A bit string of another width initialises a register as C does a narrower
// or wider integer: the low bits kept, zeros above.
Checked<ClassicalValue> BitRegisterInitialValue(ExecutionContext& context, const syntax::Declaration& declaration,
                                                const ClassicalType& type) {
  const Checked<ClassicalValue> value = Evaluate(context, *declaration.initializer);
  if (!value) return value;
  if (!value->Type().IsBitRegister()) return ConvertForAssignment(*value, type, declaration.initializer->span);
  BitArray bits = value->Bits();
  bits.bits.resize(type.width, 0);
  return ClassicalValue::BitRegister(std::move(bits));
}

// An unsigned variable is never declared with a negative number; a sized
// integer converts by its bits, as C's do.
Checked<ClassicalValue> UnsignedInitialValue(ExecutionContext& context, const Expression& initializer,
                                             const ClassicalType& type) {
  const Checked<ClassicalValue> value = Evaluate(context, initializer);
  if (!value) return value;
  const qasm::ScalarKind kind = value->Type().kind;
  const bool negative = value->Type().IsArray() ? false
                        : kind == qasm::ScalarKind::Int ? value->Type().width == 0 && value->AsInt() < 0
                        : kind == qasm::ScalarKind::Float ? value->AsFloat() < 0
                                                           : false;
  if (negative) return Fail(code::kNonNegativeIntegerExpected, initializer.span);
  return ConvertForAssignment(*value, type, initializer.span);
}

Checked<ClassicalValue> InitialValue(ExecutionContext& context, const syntax::Declaration& declaration,
                                     const ClassicalType& type) {
  using syntax::DeclarationModifier;
  if (declaration.modifier == DeclarationModifier::Input) {
    // An input takes its value from the caller only.
    if (declaration.initializer) return Fail(code::kAssignmentToInput, declaration.initializer->span);
    return InputValue(context, type, declaration.name);
  }
  if (declaration.initializer && type.IsArray() && declaration.initializer->As<syntax::BraceList>() == nullptr) {
    return ArrayInitialValue(context, *declaration.initializer, type);
  }
  if (declaration.initializer && type.IsBitRegister()) return BitRegisterInitialValue(context, declaration, type);
  if (declaration.initializer && type == ClassicalType{qasm::ScalarKind::UInt, type.width}) {
    return UnsignedInitialValue(context, *declaration.initializer, type);
  }
  if (declaration.initializer) return EvaluateAs(context, *declaration.initializer, type);
  if (declaration.modifier == DeclarationModifier::Const) {
    // A constant bit is not a type the reader takes as a constant.
    if (declaration.type->kind == syntax::TypeKind::Bit) return Fail(code::kMissingDataType, declaration.type->span);
    return Fail(code::kAssignmentOperatorExpected, declaration.name.span);
  }
  return ZeroValue(type);
}

// bit[0] c; declares a register without bits (no type holds it): a global
// one is kept in the circuit, and the name is taken; a use of its bits is out
// of range (E23). An initialiser is evaluated and has nothing to fill; an
// input takes no values.
Checked<Flow> DeclareRegisterWithoutBits(ExecutionContext& context, const syntax::Declaration& declaration) {
  using syntax::DeclarationModifier;
  const Checked<bool> free = CheckNameFree(context, declaration.name, GateWordRefusal(*declaration.type));
  if (!free) return free.failure();
  const bool input = declaration.modifier == DeclarationModifier::Input;
  if (input && declaration.initializer) return Fail(code::kAssignmentToInput, declaration.initializer->span);
  if (input) {
    const Checked<const InputParam*> record = InputRecord(context, declaration.name);
    if (!record) return record.failure();
    if (!(*record)->values.empty()) return Fail(code::kInputSizeMismatch, declaration.name.span);
  }
  if (declaration.initializer) {
    const Checked<ClassicalValue> value = Evaluate(context, *declaration.initializer);
    if (!value) return value.failure();
  }
  if (context.symbols.InGlobalScope()) {
    context.bit_registers.push_back({declaration.name.text, context.clbit_count, 0,
                                     declaration.modifier == DeclarationModifier::Output});
  }
  // The value is never read: every use of the name is refused first.
  Variable variable{ClassicalValue::Bool(false), declaration.modifier == DeclarationModifier::Const, input};
  variable.without_bits = true;
  context.symbols.Declare(declaration.name.text, std::move(variable), &declaration);
  return Flow::Next;
}

bool DeclaresNoBits(ExecutionContext& context, const syntax::TypeNode& type) {
  if (type.kind != syntax::TypeKind::Bit || !type.designator) return false;
  const Checked<int64_t> width = EvaluateInteger(context, *type.designator);
  return width && *width == 0;
}

}  // namespace

namespace {

// A classical name may be declared here: not a gate word taken, and no
// constant shadowing another constant.
Checked<bool> CheckClassicalNameFree(ExecutionContext& context, const syntax::Declaration& declaration) {
  const Checked<bool> free = CheckNameFree(context, declaration.name, GateWordRefusal(*declaration.type));
  if (!free) return free;
  if (declaration.modifier == syntax::DeclarationModifier::Const) {
    const Symbol* outer = context.symbols.Find(declaration.name.text);
    const Variable* variable = outer ? std::get_if<Variable>(outer) : nullptr;
    if (variable != nullptr && variable->isConst) return Fail(code::kDuplicateDefinition, declaration.name.span);
  }
  return true;
}

// The global bit registers are the circuit's classical bits.
Checked<bool> NoteBitRegister(ExecutionContext& context, const syntax::Declaration& declaration,
                              const ClassicalType& type) {
  if (type.kind != qasm::ScalarKind::Bit || type.IsArray() || !context.symbols.InGlobalScope()) return true;
  const int64_t width = type.IsBitRegister() ? static_cast<int64_t>(type.width) : 1;
  context.bit_registers.push_back({declaration.name.text, context.clbit_count, width,
                                  declaration.modifier == syntax::DeclarationModifier::Output});
  context.clbit_count += width;
  if (context.clbit_count > QASMCommon::kMaxClbits) {
    return Diagnostic{code::kNumberOutOfRange, declaration.name.span, "Invalid number of classical bits passed."};
  }
  return true;
}

// bit b = measure q; without a quantum side: the bits are awaited.
Checked<Flow> DeclareAwaitedBits(ExecutionContext& context, const syntax::Declaration& declaration,
                                 const syntax::MeasureExpression& measure, const ClassicalType& type) {
  const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *measure.operand);
  if (!qubits) return qubits.failure();
  // Only bits can wait for their measured values; any other value needs them now.
  if (type.kind != qasm::ScalarKind::Bit || type.IsArray()) {
    return Fail(code::kNeedsMeasuredValues, declaration.initializer->span);
  }
  Variable awaited{ZeroValue(type), false, false, true};
  context.symbols.Declare(declaration.name.text, std::move(awaited), &declaration);
  context.measurement_pending = true;
  const Checked<bool> measured =
      MeasureIntoRegister(context, *qubits, declaration.name.text, MeasureForm::Assignment, measure.operand->span);
  if (!measured) return measured.failure();
  if (!*measured) return Fail(code::kNeedsMeasuredValues, declaration.initializer->span);
  return Flow::Next;
}

// An array declared in a block of the program is a global name: it outlives
// the block. In a gate or subroutine body it stays the body's own, where the
// body can see it.
bool DeclaredGlobally(const ExecutionContext& context, const syntax::Declaration& declaration) {
  return declaration.type->kind == syntax::TypeKind::Array && !context.symbols.InGlobalScope() &&
         !context.symbols.InDefinition();
}

// The global name such an array takes: free, or an array already, declared
// by this statement on an earlier pass or by another block's.
Checked<bool> CheckGlobalArrayName(ExecutionContext& context, const syntax::Name& name) {
  const Symbol* held = context.symbols.FindIn(0, name.text);
  if (held == nullptr) return true;
  const Variable* variable = std::get_if<Variable>(held);
  if (variable != nullptr && variable->value.Type().IsArray()) return true;
  const bool qubits = std::holds_alternative<QubitBinding>(*held);
  return Fail(qubits ? code::kQubitRegisterNameRedeclared : code::kDuplicateDefinition, name.span);
}

}  // namespace

Checked<Flow> ExecuteDeclaration(ExecutionContext& context, const syntax::Declaration& declaration, SourceSpan span) {
  using syntax::DeclarationModifier;
  const syntax::TypeKind kind = declaration.type->kind;
  if (kind == syntax::TypeKind::Qubit || kind == syntax::TypeKind::Qreg) {
    if (declaration.modifier == DeclarationModifier::Input) return Fail(code::kInputNotSupported, declaration.type->span);
    return DeclareQubits(context, declaration, span);
  }
  if (kind == syntax::TypeKind::Duration || kind == syntax::TypeKind::Stretch) return Flow::Next;
  // Inside a block `output` is no statement the reader knows (a call lacking its operands).
  if (declaration.modifier == DeclarationModifier::Output && !context.symbols.InGlobalScope()) {
    return Fail(code::kMissingArguments, span);
  }
  if (DeclaresNoBits(context, *declaration.type)) return DeclareRegisterWithoutBits(context, declaration);
  const Checked<ClassicalType> type = ResolveDeclaredType(context, *declaration.type);
  if (!type) return type.failure();
  // Outputs are the circuit's classical bits.
  if (declaration.modifier == DeclarationModifier::Output && (type->kind != qasm::ScalarKind::Bit || type->IsArray())) {
    return Fail(code::kOutputNotSupported, declaration.name.span);
  }
  const Checked<bool> free = CheckClassicalNameFree(context, declaration);
  if (!free) return free.failure();
  const Checked<bool> noted = NoteBitRegister(context, declaration, *type);
  if (!noted) return noted.failure();
  const auto* measure = declaration.initializer ? declaration.initializer->As<syntax::MeasureExpression>() : nullptr;
  if (measure != nullptr && !context.options.measure) return DeclareAwaitedBits(context, declaration, *measure, *type);
  Checked<ClassicalValue> value = InitialValue(context, declaration, *type);
  if (!value) return value.failure();
  Variable variable{std::move(value).value(), declaration.modifier == DeclarationModifier::Const,
                    declaration.modifier == DeclarationModifier::Input};
  if (DeclaredGlobally(context, declaration)) {
    const Checked<bool> taken = CheckGlobalArrayName(context, declaration.name);
    if (!taken) return taken.failure();
    context.symbols.DeclareGlobal(declaration.name.text, std::move(variable), &declaration);
    return Flow::Next;
  }
  context.symbols.Declare(declaration.name.text, std::move(variable), &declaration);
  return Flow::Next;
}

void WarnOfMissingQubits(ExecutionContext& context) {
  bool declared = false;
  bool holdsQubits = false;
  for (const syntax::StatementPtr& statement : context.tree->statements) {
    const auto* declaration = statement->As<syntax::Declaration>();
    if (declaration == nullptr) continue;
    const syntax::TypeKind kind = declaration->type->kind;
    if (kind != syntax::TypeKind::Qubit && kind != syntax::TypeKind::Qreg) continue;
    declared = true;
    // A size the run computes from names counts as qubits here.
    const syntax::Expression* size = declaration->type->designator.get();
    const Checked<int64_t> n = size == nullptr ? Checked<int64_t>(1) : EvaluateInteger(context, *size);
    holdsQubits = holdsQubits || !n || *n != 0;
  }
  // Reported once the whole program was read: on the last line of the main
  // source (a final line end opens no line of its own).
  SourceSpan end = context.tree->main_source_end;
  if (end.column == 1 && end.line > 1) end.line -= 1;
  if (!declared) Warn(context, code::kQuantumRegisterExpected, end);
  if (!holdsQubits) Warn(context, code::kAtLeastOneQubitExpected, end);
}

Checked<Flow> ExecuteAlias(ExecutionContext& context, const syntax::AliasStatement& alias, SourceSpan) {
  const Checked<bool> free = CheckNameFree(context, alias.name, code::kIdentifierExpected);
  if (!free) return free.failure();
  // let a = q1 ++ q2[0:1]; joins the qubits of its parts in order.
  std::vector<const syntax::Expression*> parts;
  std::vector<const syntax::Expression*> pending{alias.value.get()};
  while (!pending.empty()) {
    const syntax::Expression* part = pending.back();
    pending.pop_back();
    const auto* join = part->As<syntax::BinaryExpression>();
    if (join != nullptr && join->op == qasm::BinaryOperator::Concatenate) {
      pending.push_back(join->right.get());
      pending.push_back(join->left.get());
    } else {
      parts.push_back(part);
    }
  }
  // The first part decides: bits of classical variables, or qubits.
  const auto* first = parts.front()->As<syntax::IndexExpression>();
  const auto* firstName = (first != nullptr ? *first->target : *parts.front()).As<syntax::Identifier>();
  const Symbol* named = firstName != nullptr ? context.symbols.Find(firstName->name) : nullptr;
  if (named != nullptr && std::holds_alternative<Variable>(*named)) return DeclareBitAlias(context, alias.name, parts);
  QubitBinding binding;
  for (const syntax::Expression* part : parts) {
    const Checked<std::vector<int64_t>> qubits = QubitOperand(context, *part);
    if (!qubits) return qubits.failure();
    binding.qubits.insert(binding.qubits.end(), qubits->begin(), qubits->end());
  }
  context.symbols.Declare(alias.name.text, std::move(binding), &alias.name);
  return Flow::Next;
}

}  // namespace zentrix::qasm_execution
