// How a resolved call reaches the circuit: the gate word's gates under the
// statement's condition, or the expansion of a user gate.
#include <algorithm>
#include <cmath>
#include <limits>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm/qasm2/tree_walker.hpp"

namespace zentrix::qasm2_import {

namespace syntax = qasm_syntax;
using qasm_execution::Fail;

// Refuses first if the program already holds as many elements as its limit allows. The gate table
// is searched only when some gate was declared. A declared gate is expanded when it has no
// built-in word, or when it replaces one and its definition has been reached. A name that is
// neither a gate word nor a QASM 2 keyword also goes to Expand, which decides what an unknown name
// gets.
Failure TreeWalker::Apply(const ResolvedCall& call, const Condition& condition) {
  const syntax::SourceSpan span = call.end;
  if (!WithinBudget(0)) return RefuseBeyondBudget(span);
  DeclaredGate* gate = declarations_.gates.empty() ? nullptr : declarations_.FindGate(call.name->text);
  const GateWord* word = FindGateWord(call.name->text);
  const bool user_gate = gate != nullptr && (gate->builtin == nullptr || (gate->replaces_builtin && gate->reached));
  if (user_gate || (word == nullptr && FindQASMKeyword(call.name->text, kQASM2Dialect) == nullptr)) {
    return Expand(gate, call, condition);
  }
  if (word == nullptr || (word->needs_declaration && !declarations_.BuiltinDeclared(*word))) {
    // A reserved word the importer cannot apply, or one the source did not declare.
    return Fail(qasm_code::kInvalidInstruction, span);
  }
  return ApplyWord(*word, call, condition);
}

// The word's application kind picks the path; only Fixed, Broadcast, Barrier and Delay reach the
// circuit here.
Failure TreeWalker::ApplyWord(const GateWord& word, const ResolvedCall& call, const Condition& condition) {
  const syntax::SourceSpan span = call.end;
  switch (ApplicationOf(word)) {
    // A barrier takes every qubit of the call in one instruction, with no values, and the
    // statement's condition is not attached to it.
    case QASM2Application::Barrier: return Append(word, call.qubits, {}, Condition{}, span);
    case QASM2Application::Fixed: return ApplyFixed(word, call, condition);
    case QASM2Application::Broadcast: return ApplyBroadcast(word, call, condition);
    // A delay needs exactly one single-qubit operand and one value.
    case QASM2Application::Delay: {
      if (call.HasWholeRegister() || call.operands.size() != 1 || call.params.size() != 1) {
        return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
      }
      // The value is truncated toward zero before the range check, so 2.9 becomes 2 and -2.9
      // becomes -2.
      const double duration = std::trunc(call.params[0]);
      if (!std::isfinite(duration) || duration < std::numeric_limits<int32_t>::min() ||
          duration > std::numeric_limits<int32_t>::max()) {
        return Fail(qasm_code::kNumberOutOfRange, span);
      }
      // The one-value span points at the local duration, which lives until Append returns.
      return Append(word, call.qubits, std::span(&duration, 1), condition, span);
    }
    case QASM2Application::Measure:  // measurements have their own statement
    case QASM2Application::None: break;
  }
  return Fail(qasm_code::kInvalidInstruction, span);
}

// A word of this kind takes exactly its own qubit and value counts: cx, for instance, needs two
// single qubits and no values.
Failure TreeWalker::ApplyFixed(const GateWord& word, const ResolvedCall& call, const Condition& condition) {
  // A whole-register operand would be dropped: these words take single qubits only.
  if (call.HasWholeRegister() || call.operands.size() != WordQubitCount(word) ||
      call.params.size() != WordValueCount(word)) {
    return Fail(qasm_code::kUndefinedOrInvalidParameter, call.end);
  }
  return Append(word, call.qubits, call.params, condition, call.end);
}

Failure TreeWalker::ApplyBroadcast(const GateWord& word, const ResolvedCall& call, const Condition& condition) {
  // One whole register alone, or single qubits only: nothing may be dropped.
  if (call.operands.empty() || (call.HasWholeRegister() && call.operands.size() > 1)) {
    return Fail(qasm_code::kUndefinedOrInvalidParameter, call.end);
  }
  // Each qubit gets its own gate under the same condition, so "h q;" with q of size 3 appends
  // three gates. The first failure stops the loop.
  for (const int64_t qubit : call.qubits) {
    if (Failure failure = Append(word, std::span(&qubit, 1), {}, condition, call.end)) return failure;
  }
  return std::nullopt;
}

Failure TreeWalker::Append(const GateWord& word, std::span<const int64_t> qubits,
                           std::span<const double> params, const Condition& condition, syntax::SourceSpan span) {
  // The budget is checked again for each gate, so a broadcast can be refused partway through.
  if (!WithinBudget(0)) return RefuseBeyondBudget(span);
  // A set hook stands in for ApplyGateWord, and a null gate from either one is refused.
  const std::unique_ptr<Gate> gate =
      gate_word_hook ? gate_word_hook(circuit_, word, qubits, params) : ApplyGateWord(circuit_, word, qubits, params);
  if (!gate) return Fail(qasm_code::kInvalidInstruction, span);
  return ApplyCondition(*gate, condition, span);
}

// The condition is attached to the gate that was just made. A statement without a condition leaves
// the gate as it is.
Failure TreeWalker::ApplyCondition(Gate& gate, const Condition& condition, syntax::SourceSpan end) {
  if (!condition.IsSet()) return std::nullopt;
  const ClassicalRegisterPtr reg = circuit_.FindClassicalRegister(condition.register_name);
  if (!reg) return Fail(qasm_code::kInvalidClassicalRegister, end);
  // The bound counts every classical bit of the circuit, not only the register's.
  if (static_cast<double>(condition.value) > std::pow(2.0, static_cast<double>(circuit_.num_clbits))) {
    return Fail(qasm_code::kInvalidClassicalBit, end);
  }
  // -1 compares the whole register, high words included; any other index compares that single
  // circuit-wide bit with the low word.
  if (condition.clbit == -1) {
    gate.c_if(*reg, condition.value, condition.high_words);
  } else {
    gate.c_if(condition.clbit, condition.value);
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm2_import
