// The statement executor: one parsed gate statement becomes gates on the
// circuit, chosen by the token kind of its word (the vocabulary is the table of
// qasm2_gate_words.cpp), with the statement's classical condition attached.
#include <algorithm>
#include <cmath>
#include <limits>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

namespace {

// Counts operands written as a bare register name rather than indexed; the appliers below use a
// nonzero count to reject statements whose whole-register operands they would not expand.
size_t CountWholeRegisterOperands(const GateDefinition& statement) {
  return static_cast<size_t>(std::count_if(statement.operands.begin(), statement.operands.end(),
                                           [](const OperandRef& operand) { return !operand.indexed; }));
}

}  // namespace

// Every gate the executor appends goes through here, so a set gate_word_hook takes over appending
// for all words, including each broadcast target and the delay.
std::unique_ptr<Gate> qasm2::AppendGateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                            std::span<const int64_t> qubits, std::span<const double> params) {
  if (gate_word_hook) return gate_word_hook(circuit, word, qubits, params);
  return AppendQASM2GateWord(circuit, word, qubits, params);
}

bool qasm2::ExecuteStatement(QuantumCircuit& circuit, const GateDefinition& statement,
                             const GateCondition& condition) {
  // The zero-element budget check runs before anything is appended, so a circuit already over its
  // budget stops the statement at once.
  if (!WithinElementBudget(circuit, 0)) return false;
  // Identifiers, TokenE and words a user definition replaces are expanded as user gates, so a user
  // gate spelled like a builtin wins over the table row.
  if (statement.kind == TokenIdentifier || statement.kind == TokenE || ReplacesBuiltin(statement.kind)) {
    return ExpandUserGate(circuit, statement, condition);
  }
  const QASM2GateWord* word = FindQASM2GateWord(statement.kind);
  // A needs_declaration word is accepted only after the source declared it; otherwise it fails
  // just like an unknown word.
  if (word == nullptr || (word->needs_declaration && !IsBuiltinDeclared(statement.kind))) {
    // A reserved word the importer cannot apply, or one the source did not declare.
    error_code = qasm_code::kInvalidInstruction;
    return false;
  }
  // Each applier sets its own error_code on failure; only Measure falls through to the
  // invalid-instruction result below.
  switch (word->application) {
    case QASM2Application::Barrier:
      return ApplyGateToRegisters(circuit, statement);  // a barrier takes no condition
    case QASM2Application::Fixed:
      return ApplyFixed(circuit, *word, statement, condition);
    case QASM2Application::Broadcast:
      return ApplyBroadcast(circuit, *word, statement, condition);
    case QASM2Application::Delay:
      return ApplyDelay(circuit, *word, statement, condition);
    case QASM2Application::Measure:
      break;  // measurements have their own statement
  }
  error_code = qasm_code::kInvalidInstruction;
  return false;
}

bool qasm2::ApplyCondition(QuantumCircuit& circuit, Gate& gate, const GateCondition& condition) {
  // An unset condition leaves the gate unconditional and succeeds without looking up any register.
  if (!condition.IsSet()) return true;
  const ClassicalRegisterPtr reg = circuit.FindClassicalRegister(condition.register_name);
  if (!reg) {
    error_code = qasm_code::kInvalidClassicalRegister;
    return false;
  }
  // The bound counts every classical bit of the circuit, not only the register's.
  if (static_cast<double>(condition.value) > std::pow(2.0, static_cast<double>(circuit.num_clbits))) {
    error_code = qasm_code::kInvalidClassicalBit;
    return false;
  }
  // A clbit of -1 conditions on the whole register, with high_words carrying the wider part of the
  // value; otherwise the value is tested against the single classical bit.
  if (condition.clbit == -1) {
    gate.c_if(*reg, condition.value, condition.high_words);
  } else {
    gate.c_if(condition.clbit, condition.value);
  }
  return true;
}

// The counts come from the word: a two-qubit, one-parameter row given three qubits or no parameter
// fails here, before anything is appended.
bool qasm2::ApplyFixed(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                       const GateCondition& condition) {
  // A whole-register operand would be dropped: these words take indexed qubits only.
  if (CountWholeRegisterOperands(statement) > 0 ||
      statement.qubits.size() != static_cast<size_t>(word.qubit_count()) ||
      statement.parameters.size() != static_cast<size_t>(word.param_count())) {
    error_code = qasm_code::kUndefinedOrInvalidParameter;
    return false;
  }
  const std::unique_ptr<Gate> gate = AppendGateWord(circuit, word, statement.qubits, statement.parameters);
  if (!gate) {
    error_code = qasm_code::kInvalidInstruction;
    return false;
  }
  // The condition is attached after appending, so a condition failure returns false with the gate
  // already on the circuit.
  return ApplyCondition(circuit, *gate, condition);
}

bool qasm2::ApplyBroadcast(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                           const GateCondition& condition) {
  // One whole register alone, or indexed qubits only: nothing may be dropped.
  if (CountWholeRegisterOperands(statement) > 0 && statement.operands.size() > 1) {
    error_code = qasm_code::kUndefinedOrInvalidParameter;
    return false;
  }
  // With no indexed qubits the lone whole register is expanded: a register of size 3 gives the
  // targets GetQubitIndex(name, 0), (name, 1) and (name, 2), one gate each.
  std::vector<int64_t> targets = statement.qubits;
  if (targets.empty()) {
    const int64_t size = circuit.GetQuantumRegisterSize(statement.registerName);
    if (size < 0) {
      error_code = qasm_code::kUndefinedOrInvalidParameter;  // a body statement without operands
      return false;
    }
    for (int64_t i = 0; i < size; ++i) targets.push_back(circuit.GetQubitIndex(statement.registerName, i));
  }
  for (const int64_t qubit : targets) {
    // Broadcast words never receive the statement's parameters; each gate is conditioned
    // separately, and the first failure ends the loop with the earlier gates kept.
    const std::unique_ptr<Gate> gate = AppendGateWord(circuit, word, std::span(&qubit, 1), {});
    if (!gate) {
      error_code = qasm_code::kInvalidInstruction;
      return false;
    }
    if (!ApplyCondition(circuit, *gate, condition)) return false;
  }
  return true;
}

bool qasm2::ApplyDelay(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                       const GateCondition& condition) {
  if (CountWholeRegisterOperands(statement) > 0 || statement.qubits.size() != 1 ||
      statement.parameters.size() != 1) {
    error_code = qasm_code::kUndefinedOrInvalidParameter;
    return false;
  }
  // Truncation goes toward zero: 12.9 becomes 12 and -3.7 becomes -3; NaN and infinity stay
  // non-finite and are rejected, like anything outside the int32 range.
  const double duration = std::trunc(statement.parameters[0]);
  if (!std::isfinite(duration) || duration < std::numeric_limits<int32_t>::min() ||
      duration > std::numeric_limits<int32_t>::max()) {
    error_code = qasm_code::kNumberOutOfRange;
    return false;
  }
  // The truncated duration, not the written value, becomes the delay's single parameter.
  const std::unique_ptr<Gate> gate = AppendGateWord(circuit, word, statement.qubits, std::span(&duration, 1));
  if (!gate) {
    error_code = qasm_code::kInvalidInstruction;
    return false;
  }
  return ApplyCondition(circuit, *gate, condition);
}

}  // namespace zentrix
