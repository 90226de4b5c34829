// Quantum statements: values and operands are evaluated here; a built-in
// gate goes to the quantum side as one application, a gate of the program
// is expanded by walking its body in a gate scope, once per broadcast
// position.
#include <algorithm>
#include <complex>
#include <iterator>
#include <span>
#include <utility>

#include "circuit/quantum_circuit.hpp"
#include "qasm/builtin_definition_check.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/expanded_gate_count.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/finite_gate_argument.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/execution/measurement.hpp"
#include "qasm/execution/pinned_target.hpp"
#include "qasm/execution/reused_stack.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/user_gate_expansion.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

using Modifier = GateApplication::Modifier;

// A gate call's or a measurement's working lists, kept for the thread's later calls (see ReusedStack).
struct GateCallStorage {
  std::vector<int64_t> measured;  // a measurement's qubits
  std::vector<Modifier> modifiers;
  std::vector<ClassicalValue> angles;
  GateApplication application;
  std::vector<std::vector<int64_t>> spare_lists;  // operand lists a call with fewer operands set aside
};

thread_local ReusedStack<GateCallStorage> gateCallStorage;

// lists made count long: lists it no longer needs are set aside in spare, and
// taken back from there, with their storage.
void SizeKeepingStorage(std::vector<std::vector<int64_t>>& lists, std::vector<std::vector<int64_t>>& spare,
                        std::size_t count) {
  while (lists.size() > count) {
    spare.push_back(std::move(lists.back()));
    lists.pop_back();
  }
  while (lists.size() < count) {
    if (spare.empty()) {
      lists.emplace_back();
      continue;
    }
    lists.push_back(std::move(spare.back()));
    spare.pop_back();
  }
}

Checked<bool> ModifierValues(ExecutionContext& context, const syntax::GateCall& call,
                             std::vector<Modifier>& modifiers) {
  modifiers.clear();
  for (const syntax::GateModifier& modifier : call.modifiers) {
    Modifier value{modifier.kind, 1};
    if (modifier.argument) {
      const Checked<int64_t> n = EvaluateInteger(context, *modifier.argument);
      if (!n) return n.failure();
      value.count = *n;
    }
    modifiers.push_back(value);
  }
  return true;
}

// A gate reads a complex argument's real part and a bit register's unsigned value.
Checked<ClassicalValue> AngleOf(const ClassicalValue& value, SourceSpan span) {
  const qasm::TypeCategory category = value.Type().Category();
  if (!value.Type().IsArray() && category == qasm::TypeCategory::Complex) {
    return ClassicalValue::Float(value.AsComplex().real());
  }
  if (!value.Type().IsArray() && category == qasm::TypeCategory::BitRegister) {
    const Checked<ClassicalValue> number =
        At(qasm::Convert(value, ClassicalType::UInt(), qasm::ConversionKind::Cast), span);
    if (!number) return number;
    return AngleOf(*number, span);
  }
  return At(qasm::Convert(value, ClassicalType::Float(64), qasm::ConversionKind::Cast), span);
}

// A matrix's entry, a complex value or a real one, as its two parts.
Checked<bool> AddEntryParts(const ClassicalValue& value, SourceSpan span, std::vector<ClassicalValue>& parts) {
  if (!value.Type().IsArray() && value.Type().Category() == qasm::TypeCategory::Complex) {
    const std::complex<double> entry = value.AsComplex();
    for (const double part : {entry.real(), entry.imag()}) {
      if (auto refused = RefuseNonFiniteArgument(part, span)) return *std::move(refused);
      parts.push_back(ClassicalValue::Float(part));
    }
    return true;
  }
  Checked<ClassicalValue> real = AngleOf(value, span);
  if (!real) return real.failure();
  if (auto refused = RefuseNonFiniteArgument(real->AsFloat(), span)) return *std::move(refused);
  parts.push_back(std::move(real).value());
  parts.push_back(ClassicalValue::Float(0.0));
  return true;
}

// The values a built-in gate takes: angles, or with matrix_entries each entry's two parts.
Checked<bool> AngleValues(ExecutionContext& context, const syntax::GateCall& call, bool matrix_entries,
                          std::vector<ClassicalValue>& angles) {
  angles.clear();
  for (const syntax::ExpressionPtr& parameter : call.parameters) {
    const Checked<ClassicalValue> value = Evaluate(context, *parameter);
    if (!value) return value.failure();
    if (matrix_entries) {
      const Checked<bool> added = AddEntryParts(*value, parameter->span, angles);
      if (!added) return added.failure();
      continue;
    }
    Checked<ClassicalValue> angle = AngleOf(*value, parameter->span);
    if (!angle) return angle.failure();
    if (auto refused = RefuseNonFiniteArgument(angle->AsFloat(), parameter->span)) return *std::move(refused);
    angles.push_back(std::move(angle).value());
  }
  return true;
}

// A gate operand naming nothing declared: the reader takes the gate's
// arguments as missing (E76) rather than as a register of the wrong kind.
bool IsUndeclaredName(ExecutionContext& context, const syntax::Expression& operand) {
  const auto* index = operand.As<syntax::IndexExpression>();
  const syntax::Expression& base = index != nullptr ? *index->target : operand;
  const auto* name = base.As<syntax::Identifier>();
  return name != nullptr && FindName(context, *name) == nullptr;
}

bool HasIndexSet(const syntax::Expression& operand) {
  const auto* index = operand.As<syntax::IndexExpression>();
  if (index == nullptr) return false;
  for (const syntax::ExpressionPtr& item : index->indices) {
    if (item->As<syntax::BraceList>() != nullptr) return true;
  }
  return false;
}

// The operands' qubits, a list each, into the storage's application.
Checked<bool> OperandQubits(ExecutionContext& context, const std::vector<syntax::ExpressionPtr>& operands,
                            GateCallStorage& storage) {
  std::vector<std::vector<int64_t>>& qubits = storage.application.operands;
  SizeKeepingStorage(qubits, storage.spare_lists, operands.size());
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const syntax::Expression& operand = *operands[k];
    if (IsUndeclaredName(context, operand)) return Fail(code::kMissingArguments, operand.span);
    const Checked<bool> list = QubitOperandInto(context, operand, qubits[k]);
    // A gate's index set naming no qubit of its register is refused as a bad register, not a bad index.
    if (!list && list.failure().code == code::kInvalidArrayIndex && HasIndexSet(operand)) {
      return Fail(code::kInvalidRegisterName, list.failure().span);
    }
    if (!list) return list.failure();
  }
  return true;
}

// The broadcast of a program gate: every operand of one qubit or of a common size n.
Checked<uint64_t> BroadcastSize(std::span<const std::vector<int64_t>> operands, SourceSpan span) {
  uint64_t size = 1;
  for (const std::vector<int64_t>& operand : operands) {
    if (operand.size() == 1) continue;
    if (size != 1 && operand.size() != size) return Fail(code::kBroadcastSizeNotUniform, span);
    size = operand.size();
  }
  return size;
}

Checked<Flow> ExpandOnce(ExecutionContext& context, const syntax::GateDefinition& gate,
                         const std::vector<ClassicalValue>& angles, const std::vector<int64_t>& qubits,
                         bool inverted);

// While it lives, the gates a run applies go to a scratch circuit: outside
// any modifier of the call being run, each counted (at most
// kMaxComparedGates) and its bytes spent from the program's budget. What the
// run had is back when it ends, however the expansion ends.
class ScratchExpansion {
 public:
  ScratchExpansion(ExecutionContext& context, QuantumCircuit& scratch)
      : context_(context),
        kept_gate_(std::exchange(context.options.gate, [this, &scratch](const GateApplication& application) {
          return ApplyCounted(scratch, application);
        })),
        kept_controls_(std::exchange(context.gate_controls, {})),
        kept_inverting_(std::exchange(context.inverting_gates, false)) {}
  ~ScratchExpansion() {
    context_.options.gate = std::move(kept_gate_);
    context_.gate_controls = std::move(kept_controls_);
    context_.inverting_gates = kept_inverting_;
  }
  ScratchExpansion(const ScratchExpansion&) = delete;
  ScratchExpansion& operator=(const ScratchExpansion&) = delete;

 private:
  Checked<bool> ApplyCounted(QuantumCircuit& scratch, const GateApplication& application) {
    const uint64_t bytes = QASMCommon::kInstructionBytes + QASMCommon::kOperandBytes * application.operands.size();
    const bool within = ++gates_ <= kMaxComparedGates &&
                        (!context_.options.spend_bytes || context_.options.spend_bytes(bytes));
    if (!within) return Fail(code::kNumberOutOfRange, application.span);
    // Exhausted memory passes as std::bad_alloc: it ends the run (E3), not the comparison alone.
    return ApplyGateCall(scratch, *builder_, application);
  }

  ExecutionContext& context_;
  ScratchBuilder builder_;
  uint64_t gates_ = 0;
  GateHook kept_gate_;
  std::vector<std::pair<bool, int64_t>> kept_controls_;
  bool kept_inverting_;
};

// The body once on a scratch circuit whose qubits 0 .. n-1 are the gate's.
bool ExpandOnScratch(ExecutionContext& context, const syntax::GateDefinition& gate, QuantumCircuit& scratch,
                     const std::vector<double>& values) {
  const ScratchExpansion expansion(context, scratch);
  std::vector<ClassicalValue> angles;
  for (const double value : values) angles.push_back(ClassicalValue::Float(value));
  std::vector<int64_t> qubits;
  for (size_t k = 0; k < gate.qubits.size(); ++k) qubits.push_back(static_cast<int64_t>(k));
  return ExpandOnce(context, gate, angles, qubits, false).ok();
}

// One expansion of a program gate's body for one broadcast position.
Checked<Flow> ExpandOnce(ExecutionContext& context, const syntax::GateDefinition& gate,
                         const std::vector<ClassicalValue>& angles, const std::vector<int64_t>& qubits,
                         bool inverted) {
  const ScopeGuard scope(context.symbols, ScopeKind::Gate);
  for (std::size_t k = 0; k < angles.size(); ++k) {
    context.symbols.Declare(gate.parameters[k].text, Variable{angles[k], true, false}, &gate.parameters[k]);
  }
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    if (!context.symbols.Declare(gate.qubits[k].text, QubitBinding{{qubits[k]}, true}, &gate.qubits[k])) {
      return Fail(code::kDuplicateDefinition, gate.qubits[k].span);
    }
  }
  const bool outer = context.inverting_gates;
  context.inverting_gates = inverted;
  Checked<Flow> flow = Flow::Next;
  const auto& body = gate.body.statements;
  for (std::size_t k = 0; k < body.size() && flow && *flow == Flow::Next; ++k) {
    flow = ExecuteStatement(context, *body[inverted ? body.size() - 1 - k : k]);
  }
  context.inverting_gates = outer;
  return flow;
}

// What the modifiers of a call of a program gate ask: controls in order,
// inversion and the number of repetitions.
struct ProgramGateModifiers {
  std::vector<bool> negated_controls;
  bool inverted = false;
  uint64_t repeats = 1;
};

Checked<Flow> ExpandPositions(ExecutionContext& context, const syntax::GateDefinition& gate,
                              const ProgramGateModifiers& modifiers, const std::vector<ClassicalValue>& angles,
                              std::span<const std::vector<int64_t>> operands, uint64_t positions);

Checked<Flow> ExpandProgramGate(ExecutionContext& context, const syntax::GateDefinition& gate,
                                const syntax::GateCall& call, const std::vector<Modifier>& modifiers,
                                const std::vector<ClassicalValue>& angles,
                                std::span<const std::vector<int64_t>> operands) {
  const ModifierTotals totals = TotalModifiers(modifiers);
  if (totals.program_gate_refusal != 0) return Fail(totals.program_gate_refusal, call.name.span);
  const Checked<uint64_t> positions = BroadcastSize(operands, call.name.span);
  const ExpansionCall facts{&gate,
                            true,
                            angles.size(),
                            gate.parameters.size(),
                            operands.size(),
                            gate.qubits.size() + totals.controls,
                            positions.ok(),
                            gate.body.statements.empty()};
  const ExpansionDecision decision = DecideExpansion(kQasm3Expansion, facts, context.expanding_gates);
  if (decision.refusal != 0) return Fail(decision.refusal, call.name.span);
  // The outermost call pays for its whole expansion before the first gate.
  if (context.expanding_gates.Empty()) {
    const uint64_t gates =
        SaturatingProduct(SaturatingProduct(ExpandedGateCount(context, gate), totals.pow_product), *positions);
    if (std::optional<Diagnostic> refusal = GatesPastBounds(context, gates, call.name.span)) return *std::move(refusal);
  }
  const ExpansionStack::Entry on_stack(context.expanding_gates, &gate);
  const ProgramGateModifiers asked{NegatedControls(modifiers), totals.Inverted(), totals.pow_product};
  return ExpandPositions(context, gate, asked, angles, operands, *positions);
}

Checked<Flow> ExpandPositions(ExecutionContext& context, const syntax::GateDefinition& gate,
                              const ProgramGateModifiers& totals, const std::vector<ClassicalValue>& angles,
                              std::span<const std::vector<int64_t>> operands, uint64_t positions) {
  const std::size_t controls = totals.negated_controls.size();
  const bool inverted = context.inverting_gates != totals.inverted;
  const std::size_t outerControls = context.gate_controls.size();
  // Repetitions past the bound are refused before the first.
  const uint64_t repeats = totals.repeats;
  if (repeats > QASMCommon::kMaxProgramElements / std::max<uint64_t>(positions, 1)) {
    return Fail(code::kNumberOutOfRange, gate.name.span);
  }
  for (uint64_t at = 0; at < positions; ++at) {
    std::vector<int64_t> qubits;
    for (const std::vector<int64_t>& operand : operands) qubits.push_back(operand[operand.size() == 1 ? 0 : at]);
    for (std::size_t c = 0; c < controls; ++c) context.gate_controls.emplace_back(totals.negated_controls[c], qubits[c]);
    const std::vector<int64_t> targets(qubits.begin() + static_cast<std::ptrdiff_t>(controls), qubits.end());
    Checked<Flow> flow = Flow::Next;
    for (uint64_t r = 0; r < repeats && flow; ++r) {
      flow = ++context.gate_expansions > QASMCommon::kMaxProgramElements
                 ? Checked<Flow>(Fail(code::kNumberOutOfRange, gate.name.span))
                 : ExpandOnce(context, gate, angles, targets, inverted);
    }
    context.gate_controls.resize(outerControls);
    if (!flow) return flow;
  }
  return Flow::Next;
}

// A program gate named like a built-in that computes the built-in is the
// built-in: its calls take the built-in word, as both QASM readers decide.
// Decided once per definition, by building both on scratch circuits.
bool ComputesBuiltin(ExecutionContext& context, const syntax::GateDefinition& gate) {
  const auto decided = context.builtin_definitions.find(&gate);
  if (decided != context.builtin_definitions.end()) return decided->second;
  const GateWord* word = FindGateWord(gate.name.text);
  bool same = false;
  if (word != nullptr && MatchesBuiltinGateSignature(*word, gate.parameters.size(), gate.qubits.size())) {
    const size_t width = gate.qubits.size();
    const auto builtin = [&](QuantumCircuit& scratch, const std::vector<double>& values) {
      ScratchBuilder builder;
      return builder->DispatchGate(scratch, ScratchGateCall(*word, width, values)).ok();
    };
    const auto definition = [&](QuantumCircuit& scratch, const std::vector<double>& values) {
      return ExpandOnScratch(context, gate, scratch, values);
    };
    same = DefinitionComputesBuiltin(width, gate.parameters.size(), definition, builtin);
  }
  context.builtin_definitions.emplace(&gate, same);
  return same;
}

}  // namespace

Checked<Flow> ExecuteQubitStatement(ExecutionContext& context, const std::string& name,
                                    const std::vector<const Expression*>& operands, SourceSpan span) {
  const ReusedStack<GateCallStorage>::Lease storage(gateCallStorage);
  GateApplication& application = storage->application;
  // A barrier without operands spans every qubit declared.
  SizeKeepingStorage(application.operands, storage->spare_lists, std::max<std::size_t>(operands.size(), 1));
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const Expression& operand = *operands[k];
    if (name == "barrier" && IsUndeclaredName(context, operand)) return Fail(code::kMissingArguments, operand.span);
    const Checked<bool> qubits = QubitOperandInto(context, operand, application.operands[k]);
    if (!qubits) return qubits.failure();
  }
  if (operands.empty()) {
    application.operands.front().clear();
    for (int64_t q = 0; q < context.qubit_count; ++q) application.operands.front().push_back(q);
  }
  application.name = name;
  application.modifiers.clear();
  application.parameters.clear();
  application.span = span;
  if (!context.options.gate) return Flow::Next;
  const Checked<bool> applied = context.options.gate(application);
  if (!applied) return applied.failure();
  return Flow::Next;
}

Checked<Flow> ExecuteMeasure(ExecutionContext& context, const syntax::MeasureStatement& statement,
                             SourceSpan span) {
  const ReusedStack<GateCallStorage>::Lease storage(gateCallStorage);
  const std::vector<int64_t>* qubits = &storage->measured;
  const Checked<bool> found = QubitOperandInto(context, *statement.operand, storage->measured);
  if (!found) return found.failure();
  // A measurement keeps its outcome in a bit: without one its collapse could
  // not be recorded in the circuit, so it is refused rather than dropped.
  if (!statement.target) return Fail(code::kArrowExpected, span);
  // The target is checked and written as one place: its indices are evaluated once.
  const Checked<PinnedTarget> pinned = PinTarget(context, *statement.target);
  if (!pinned) return pinned.failure();
  const Expression& target = *pinned->target;
  const Checked<bool> fits = CheckArrowTargetWidth(context, qubits->size(), target, statement.operand->span);
  if (!fits) return fits.failure();
  if (!context.options.measure) {
    const Checked<bool> measured =
        MeasureIntoTarget(context, *qubits, target, MeasureForm::Arrow, statement.operand->span);
    if (!measured) return measured.failure();
    const Checked<Flow> awaited = AwaitMeasurement(context, target);
    if (!awaited || *measured) return awaited;
    // Bits the circuit does not hold (an array's) can take the value only while the program runs.
    return Fail(code::kNeedsMeasuredValues, statement.operand->span);
  }
  const Checked<ClassicalValue> bits = context.options.measure(*qubits, statement.operand->span);
  if (!bits) return bits.failure();
  return StoreValue(context, target, *bits);
}

Checked<Flow> ExecuteGateCall(ExecutionContext& context, const syntax::GateCall& call, SourceSpan span) {
  auto defined = context.definitions->gates.find(call.name.text);
  if (defined != context.definitions->gates.end() && !context.defined_gates.contains(call.name.text)) {
    return Fail(ExpansionRefusalCode(ExpansionStep::GateKnown), call.name.span);
  }
  if (defined != context.definitions->gates.end() && ComputesBuiltin(context, *defined->second)) {
    defined = context.definitions->gates.end();
  }
  const ReusedStack<GateCallStorage>::Lease storage(gateCallStorage);
  const std::vector<Modifier>& modifiers = storage->modifiers;
  const Checked<bool> modified = ModifierValues(context, call, storage->modifiers);
  if (!modified) return modified.failure();
  // Only a call's values are read as matrix entries: a call without values looks up no word.
  const GateWord* word = call.parameters.empty() ? nullptr : FindGateWord(call.name.text);
  const bool matrix_entries =
      defined == context.definitions->gates.end() && word != nullptr && word->route == GateRoute::Matrix;
  const std::vector<ClassicalValue>& angles = storage->angles;
  const Checked<bool> valued = AngleValues(context, call, matrix_entries, storage->angles);
  if (!valued) return valued.failure();
  const Checked<bool> operated = OperandQubits(context, call.operands, *storage);
  if (!operated) return operated.failure();
  GateApplication& application = storage->application;
  if (defined != context.definitions->gates.end()) {
    return ExpandProgramGate(context, *defined->second, call, modifiers, angles, application.operands);
  }
  if (!context.options.gate) return Flow::Next;
  // The controls' lists go first, the operands' after them.
  const std::size_t controls = context.gate_controls.size();
  const std::size_t operandCount = application.operands.size();
  SizeKeepingStorage(application.operands, storage->spare_lists, operandCount + controls);
  std::rotate(application.operands.begin(), application.operands.begin() + static_cast<std::ptrdiff_t>(operandCount),
              application.operands.end());
  application.modifiers.clear();
  for (std::size_t c = 0; c < controls; ++c) {
    const auto& [negated, qubit] = context.gate_controls[c];
    application.modifiers.push_back({negated ? syntax::ModifierKind::Negctrl : syntax::ModifierKind::Ctrl, 1});
    application.operands[c].assign(1, qubit);
  }
  if (context.inverting_gates) application.modifiers.push_back({syntax::ModifierKind::Inv, 1});
  application.modifiers.insert(application.modifiers.end(), modifiers.begin(), modifiers.end());
  application.parameters.clear();
  for (const ClassicalValue& angle : angles) application.parameters.push_back(angle.AsFloat());
  application.name = call.name.text;
  application.span = span;
  const Checked<bool> applied = context.options.gate(application);
  if (!applied) return applied.failure();
  return Flow::Next;
}

}  // namespace zentrix::qasm_execution
