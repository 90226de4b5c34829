/*
 * Walks the top-level statements of an OpenQASM 2 program in order, appending their gates to the
 * circuit and returning the first failure with its source place. WalkStatement dispatches on the
 * statement kind. Calls, measures, resets and barriers resolve their operands into lists of qubit
 * or bit indices and then append one gate word per application. An if resolves its Condition and
 * passes it down to the one statement it guards. Gate definitions, already gathered before the
 * walk, are checked and marked reached when the walk meets them.
 */
#include "qasm/qasm2/tree_walker.hpp"

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/qasm2/gate_word_application.hpp"

namespace zentrix::qasm2_import {

namespace syntax = qasm_syntax;
using qasm_execution::Fail;

Failure TreeWalker::Walk(const std::vector<syntax::StatementPtr>& statements) {
  for (const syntax::StatementPtr& statement : statements) {
    // Each top-level statement counts one step toward the periodic interrupt check.
    CheckInterrupt();
    // Top-level statements carry no condition, and each reports its failures at its own end.
    if (Failure failure = WalkStatement(*statement, Condition{}, statement->end)) return failure;
  }
  return std::nullopt;
}

void TreeWalker::CheckInterrupt() {
  // The counter advances on every call, but the callback is asked only every kInterruptInterval-th
  // step and only when one is set. A true answer throws QASMInterrupt rather than returning a
  // Failure, ending the walk.
  if (++steps_ % qasm_execution::kInterruptInterval == 0 && interrupt_check && interrupt_check()) {
    throw QASMInterrupt();
  }
}

Failure TreeWalker::WalkStatement(const syntax::Statement& statement, const Condition& condition,
                                  syntax::SourceSpan end) {
  // A gate method that refuses its operands is a statement that cannot be made.
  try {
    if (const auto* call = statement.As<syntax::GateCall>()) return WalkCall(*call, condition, nullptr, end);
    if (const auto* measure = statement.As<syntax::MeasureStatement>()) return WalkMeasure(*measure, condition, end);
    if (const auto* reset = statement.As<syntax::ResetStatement>()) return WalkReset(*reset, condition, end);
    if (const auto* barrier = statement.As<syntax::BarrierStatement>()) return WalkBarrier(*barrier, nullptr, end);
    if (const auto* branch = statement.As<syntax::IfStatement>()) return WalkIf(*branch, statement);
    if (const auto* gate = statement.As<syntax::GateDefinition>()) return WalkGateDefinition(*gate);
    if (const auto* held = statement.As<syntax::ExpressionStatement>()) return HeldFault(*held);
  } catch (const RunTimeError&) {
    return Fail(qasm_code::kInstructionGenerationError, end);
  }
  return std::nullopt;  // header, include and register declarations were read before the walk
}

// A statement that did not read fails in its turn, as it was found.
Failure TreeWalker::HeldFault(const syntax::ExpressionStatement& held) {
  if (const auto* fault = held.expression->As<syntax::UnreadableExpression>()) return fault->failure;
  // Any other expression standing as a statement is not an OpenQASM 2 instruction.
  return Fail(qasm_code::kInvalidInstruction, held.expression->span);
}

Failure TreeWalker::WalkIf(const syntax::IfStatement& branch, const syntax::Statement& statement) {
  // The condition is resolved first, so a bad condition is reported before a wrong body shape.
  Checked<Condition> condition = ResolveCondition(*branch.condition);
  if (!condition) return condition.failure();
  // An OpenQASM 2 if guards exactly one statement. A body of zero or several statements, or any
  // else, fails at the end of the whole if.
  if (branch.then_body.statements.size() != 1 || branch.else_body) {
    return Fail(qasm_code::kInvalidInstruction, statement.end);
  }
  // The guarded statement reports its failures at the if's end, not at its own.
  return WalkStatement(*branch.then_body.statements.front(), *condition, statement.end);
}

Failure TreeWalker::WalkGateDefinition(const syntax::GateDefinition& definition) {
  DeclaredGate* gate = declarations_.FindGate(definition.name.text);
  // Only the definition recorded for that name in the declarations is handled; any other
  // definition of the name passes without effect or failure.
  if (gate == nullptr || gate->definition != &definition) return std::nullopt;
  // An opaque gate has no body to check.
  if (!definition.opaque) {
    if (Failure failure = CheckBody(definition)) return failure;
  }
  gate->reached = true;
  charges_.clear();  // charges that counted an unknown gate as nothing are stale
  if (gate->builtin != nullptr && !definition.opaque) DecideBuiltin(*gate);
  return std::nullopt;
}

Failure TreeWalker::WalkCall(const syntax::GateCall& call, const Condition& condition, const GateFrame* frame,
                             syntax::SourceSpan end) {
  // One ResolvedCall buffer is kept per nesting depth and reused across calls. A buffer is added
  // only the first time a depth is reached.
  if (call_depth_ == call_buffers_.size()) call_buffers_.emplace_back();
  ResolvedCall& resolved = call_buffers_[call_depth_];
  resolved.name = &call.name;
  resolved.end = end;
  resolved.params.clear();
  resolved.qubits.clear();
  resolved.operands.clear();
  // Parameters are evaluated before any operand, so a bad parameter is reported ahead of a bad
  // operand.
  if (Failure failure = EvaluateParameters(call, frame, resolved.params)) return failure;
  for (const syntax::ExpressionPtr& operand : call.operands) {
    // Each operand appends its qubits to the shared resolved.qubits list, and the returned Operand
    // records its slice of that list.
    Checked<Operand> resolved_operand = ResolveOperand(*operand, frame, resolved.qubits);
    if (!resolved_operand) return resolved_operand.failure();
    resolved.operands.push_back(*resolved_operand);
  }
  // The calls of an expanded body take the next depth's buffer.
  struct Deeper {
    size_t& depth;
    // The depth is restored on scope exit, even when Apply throws.
    explicit Deeper(size_t& d) : depth(++d) {}
    ~Deeper() { --depth; }
  } deeper(call_depth_);
  // Apply runs at the next depth, so calls inside an expanded body do not reuse this buffer.
  return Apply(resolved, condition);
}

Failure TreeWalker::WalkMeasure(const syntax::MeasureStatement& measure, const Condition& condition,
                                syntax::SourceSpan end) {
  // A measured register must be declared as such: another name is a wrong register name.
  const syntax::Expression& operand = *measure.operand;
  const RegisterOperand measured = RegisterOperandOf(operand);
  if (measured.name == nullptr || declarations_.FindQuantum(measured.name->name) == nullptr) {
    // A missing or undeclared quantum register name fails at the place given by After on the
    // name's span.
    return Fail(qasm_code::kInvalidRegisterName, After(measured.name_span));
  }
  std::vector<int64_t> qubits;
  const Checked<Operand> measured_qubits = ResolveOperand(operand, nullptr, qubits);
  if (!measured_qubits) return measured_qubits.failure();
  // A missing target is checked only after the measured qubits resolve.
  if (measure.target == nullptr) return Fail(qasm_code::kInvalidOperator, end);
  std::vector<int64_t> clbits;
  // The measured operand's form, whole register or single qubit, decides the form the target must
  // take.
  const Checked<Operand> written = ResolveClbits(*measure.target, measured_qubits->whole_register, clbits);
  if (!written) return written.failure();
  // For example, measuring a 3-qubit register into a 2-bit register gives lists of 3 and 2 entries
  // and fails here.
  if (qubits.size() != clbits.size()) return Fail(qasm_code::kRegisterSizeMismatch, end);
  const GateWord& word = *FindGateWord("measure");
  for (size_t i = 0; i < clbits.size(); ++i) {
    // Qubit first, then classical bit, the order the Measure application expects.
    const int64_t bits[] = {qubits[i], clbits[i]};
    // One measure per pair. A failure stops the loop, leaving the earlier measures appended.
    if (Failure failure = Append(word, bits, {}, condition, end)) return failure;
  }
  return std::nullopt;
}

Checked<Operand> TreeWalker::ResolveClbits(const syntax::Expression& target, bool whole_register,
                                           std::vector<int64_t>& into) const {
  const auto [name, indexed, name_span] = RegisterOperandOf(target);
  if (name == nullptr) return Fail(qasm_code::kClassicalRegisterExpected, target.span);
  const RegisterEntry* reg = declarations_.FindClassical(name->name);
  if (reg == nullptr) return Fail(qasm_code::kInvalidRegisterName, After(name_span));
  // A whole register is measured into a whole register, one qubit into one bit.
  if (whole_register && indexed != nullptr) return Fail(qasm_code::kSemicolonExpected, After(name_span));
  if (!whole_register && indexed == nullptr) return Fail(qasm_code::kLeftSquareBracketExpected, After(name_span));
  // Where this operand's bits begin in the shared list.
  const size_t first = into.size();
  if (whole_register) {
    // Every bit of the register in order; a register c of size 2 pushes the indices of c[0] and
    // then c[1].
    for (int64_t i = 0; i < reg->size; ++i) into.push_back(circuit_.GetClbitIndex(reg->name, i));
    return Operand{first, static_cast<size_t>(reg->size), true};
  }
  // Exactly one index, with a value IndexValue accepts, is required; c[0,1] fails.
  const std::optional<int64_t> index = indexed->indices.size() == 1 ? IndexValue(*indexed->indices[0]) : std::nullopt;
  if (!index) return Fail(qasm_code::kNonNegativeIntegerExpected, target.span);
  // An index equal to the size is out of range: c[2] fails for a register of size 2.
  if (*index >= reg->size) return Fail(qasm_code::kNumberOutOfRange, After(indexed->indices[0]->span));
  into.push_back(circuit_.GetClbitIndex(reg->name, *index));
  return Operand{first, 1, false};
}

Failure TreeWalker::WalkReset(const syntax::ResetStatement& reset, const Condition& condition,
                              syntax::SourceSpan end) {
  std::vector<int64_t> qubits;
  const Checked<Operand> operand = ResolveOperand(*reset.operand, nullptr, qubits);
  if (!operand) return operand.failure();
  const GateWord& word = *FindGateWord("reset");
  // One reset per qubit, so resetting a whole register gives one gate for each of its qubits.
  for (const int64_t qubit : qubits) {
    if (Failure failure = Append(word, std::span(&qubit, 1), {}, condition, end)) return failure;
  }
  return std::nullopt;
}

Failure TreeWalker::WalkBarrier(const syntax::BarrierStatement& barrier, const GateFrame* frame,
                                syntax::SourceSpan end) {
  std::vector<int64_t> qubits;
  // All operands are merged into one list in operand order, so a barrier over q and r[0] gives a
  // single gate over q's qubits followed by r[0].
  for (const syntax::ExpressionPtr& operand : barrier.operands) {
    const Checked<Operand> resolved = ResolveOperand(*operand, frame, qubits);
    if (!resolved) return resolved.failure();
  }
  // A barrier takes no condition.
  return Append(*FindGateWord("barrier"), qubits, {}, Condition{}, end);
}

}  // namespace zentrix::qasm2_import
