// Operands, parameter values and conditions of the statements the walker applies.
#include <algorithm>
#include <bit>

#include "circuit/classical_condition.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/finite_gate_argument.hpp"
#include "qasm/qasm2/tree_walker.hpp"

namespace zentrix::qasm2_import {

namespace syntax = qasm_syntax;
using qasm_execution::Fail;

// Gives a zero-length span just past the token: a token at column 5 of length 3 gives column 8 on
// the same line.
syntax::SourceSpan After(const syntax::SourceSpan& token) {
  return {token.file, token.line, token.column + token.length, 0};
}

// True when any operand came from a bare register name rather than one qubit.
bool ResolvedCall::HasWholeRegister() const {
  return std::any_of(operands.begin(), operands.end(), [](const Operand& o) { return o.whole_register; });
}

// The target has to be an identifier naming a quantum register, with exactly one index that
// IndexValue reads. An index at or past the register's size is reported just after the index. The
// result is the circuit-wide qubit index.
Checked<int64_t> TreeWalker::ResolveIndexed(const syntax::IndexExpression& indexed, syntax::SourceSpan span) const {
  const auto* name = indexed.target->As<syntax::Identifier>();
  const RegisterEntry* reg = name != nullptr ? declarations_.FindQuantum(name->name) : nullptr;
  if (reg == nullptr) return Fail(qasm_code::kUndefinedOrInvalidParameter, indexed.target->span);
  const std::optional<int64_t> index = indexed.indices.size() == 1 ? IndexValue(*indexed.indices[0]) : std::nullopt;
  if (!index) return Fail(qasm_code::kNonNegativeIntegerExpected, span);
  if (*index >= reg->size) return Fail(qasm_code::kNumberOutOfRange, After(indexed.indices[0]->span));
  return circuit_.GetQubitIndex(reg->name, *index);
}

// Three forms are accepted: an indexed register, a bare identifier, and, inside a gate body only,
// a bare number. The operand's run starts at the list's size before anything is appended.
Checked<Operand> TreeWalker::ResolveOperand(const syntax::Expression& operand, const GateFrame* frame,
                                            std::vector<int64_t>& into) const {
  const Operand one{into.size(), 1, false};
  if (const auto* indexed = operand.As<syntax::IndexExpression>()) {
    Checked<int64_t> qubit = ResolveIndexed(*indexed, operand.span);
    if (!qubit) return qubit.failure();
    into.push_back(*qubit);
    return one;
  }
  if (const auto* name = operand.As<syntax::Identifier>()) {
    // Inside a body an identifier can only be a formal qubit, mapped by its position to the call's
    // qubit at that position. A call with fewer qubits than formals fails where the call stands.
    if (frame != nullptr) {
      // A formal qubit of the gate being expanded: the call's qubit at its position.
      const auto& formals = frame->gate->qubits;
      const auto formal = std::find_if(formals.begin(), formals.end(),
                                       [name](const syntax::Name& f) { return f.text == name->name; });
      if (formal != formals.end()) {
        const auto position = static_cast<size_t>(formal - formals.begin());
        if (position >= frame->qubits.size()) return Fail(qasm_code::kNumberOutOfRange, frame->end);
        into.push_back(frame->qubits[position]);
        return one;
      }
      return Fail(qasm_code::kIdentifierExpected, frame->end);
    }
    // At the top level a bare name is a whole quantum register, appended in index order: q of size
    // 3 adds q[0], q[1] and q[2] and yields count 3 with whole_register set.
    const RegisterEntry* reg = declarations_.FindQuantum(name->name);
    if (reg == nullptr) return Fail(qasm_code::kUndefinedOrInvalidParameter, operand.span);
    for (int64_t i = 0; i < reg->size; ++i) into.push_back(circuit_.GetQubitIndex(reg->name, i));
    return Operand{one.first, static_cast<size_t>(reg->size), true};
  }
  // A bare number in a gate body names that qubit of the circuit.
  const std::optional<int64_t> qubit = frame != nullptr ? IndexValue(operand) : std::nullopt;
  if (!qubit) return Fail(qasm_code::kUndefinedOrInvalidParameter, operand.span);
  if (static_cast<uint64_t>(*qubit) >= circuit_.num_qubits) return Fail(qasm_code::kNumberOutOfRange, frame->end);
  into.push_back(*qubit);
  return one;
}

// values_ evaluates each expression, and it holds the formal parameters of the gates being
// expanded. Where an error is reported depends on whether a frame is given.
Failure TreeWalker::EvaluateParameters(const syntax::GateCall& call, const GateFrame* frame, std::vector<double>& into) {
  for (const syntax::ExpressionPtr& parameter : call.parameters) {
    // A body's parameter list that does not read fails where the call stands.
    if (const auto* unreadable = parameter->As<syntax::UnreadableExpression>(); unreadable && frame) {
      return Fail(unreadable->failure.code, frame->end);
    }
    Checked<double> value = qasm_execution::EvaluateReal(values_, *parameter);
    // A call's own parameter that fails is an arithmetic error after the word it
    // fails at; a body's fails with its own code where the call stands.
    if (!value && frame == nullptr) return Fail(qasm_code::kArithmeticExpressionError, After(value.failure().span));
    if (!value) return Fail(value.failure().code, frame->end);
    // Refused as the call's own failing parameters are, or where the expanded call stands.
    const syntax::SourceSpan at = frame == nullptr ? After(parameter->span) : frame->end;
    // Infinite or NaN results are refused, at the same place as the other parameter errors of this
    // call.
    if (Failure refused = qasm_execution::RefuseNonFiniteArgument(*value, at)) return refused;
    into.push_back(*value);
  }
  return std::nullopt;
}

// Only "c == n" or "c[i] == n" is accepted, with c a declared classical register and n a base-10
// integer literal.
Checked<Condition> TreeWalker::ResolveCondition(const syntax::Expression& condition) const {
  const auto* comparison = condition.As<syntax::BinaryExpression>();
  if (comparison == nullptr || comparison->op != qasm::BinaryOperator::Equal) {
    return Fail(qasm_code::kEqualityCheckExpected, condition.span);
  }
  const syntax::Expression& subject = *comparison->left;
  const auto [name, indexed, name_span] = RegisterOperandOf(subject);
  if (name == nullptr) return Fail(qasm_code::kIdentifierExpected, subject.span);
  const RegisterEntry* reg = declarations_.FindClassical(name->name);
  if (reg == nullptr) return Fail(qasm_code::kClassicalRegisterExpected, After(name_span));
  int64_t bit = -1;
  if (indexed != nullptr) {
    const std::optional<int64_t> index = indexed->indices.size() == 1 ? IndexValue(*indexed->indices[0]) : std::nullopt;
    if (!index) return Fail(qasm_code::kNonNegativeIntegerExpected, subject.span);
    if (*index >= reg->size) return Fail(qasm_code::kNumberOutOfRange, After(indexed->indices[0]->span));
    bit = *index;
  }
  const auto* literal = comparison->right->As<syntax::IntegerLiteral>();
  std::vector<uint64_t> words;
  if (literal == nullptr || literal->base != 10 || !ParseDecimalWords(literal->digits, words)) {
    return Fail(qasm_code::kNonNegativeIntegerExpected, After(comparison->right->span));
  }
  // A value beyond 64 bits is compared bit for bit with a register at least as wide.
  if (words.size() > 1) {
    // The words run from low to high, so 2^64 parses as {0, 1}, whose length is 64 + bit_width(1)
    // = 65; it then needs a whole register of at least 65 bits.
    const auto length = static_cast<int64_t>((words.size() - 1) * 64 + std::bit_width(words.back()));
    if (bit != -1 || length > reg->size) {
      return Fail(qasm_code::kNonNegativeIntegerExpected, After(comparison->right->span));
    }
  }
  // The first word is the value; the rest go to high_words. A single bit's index is made
  // circuit-wide by GetClbitIndex.
  Condition resolved{reg->name, circuit_.GetClbitIndex(reg->name, bit), words.front(), {}};
  resolved.high_words.assign(words.begin() + 1, words.end());
  return resolved;
}

}  // namespace zentrix::qasm2_import
