// The barrier and measure statements of the QASM 2 importer.
#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

// Appends the barrier word over the operands' qubits. Whole registers are expanded qubit by qubit,
// so "barrier q, r[1];" with a q of size 2 gives q[0], q[1], r[1]. Without operands it uses the
// stored qubits, and otherwise the whole of registerName.
bool qasm2::ApplyGateToRegisters(QuantumCircuit& circuit, const GateDefinition& definition) {
  std::vector<int64_t> qubits;
  auto add_register = [&](const std::string& name) {
    const int64_t size = circuit.GetQuantumRegisterSize(name);
    for (int64_t i = 0; i < size; ++i) qubits.push_back(circuit.GetQubitIndex(name, i));
    // A negative size fails the operand, which then becomes kGateCreationError.
    return size >= 0;
  };
  if (!definition.operands.empty()) {
    // Every operand in source order, whole registers qubit by qubit.
    for (const OperandRef& operand : definition.operands) {
      if (operand.indexed) {
        qubits.push_back(circuit.GetQubitIndex(operand.registerName, operand.index));
      } else if (!add_register(operand.registerName)) {
        error_code = qasm_code::kGateCreationError;
        return false;
      }
    }
  } else if (!definition.qubits.empty()) {
    qubits = definition.qubits;
  } else if (!add_register(definition.registerName)) {
    error_code = qasm_code::kGateCreationError;
    return false;
  }
  const QASM2GateWord* barrier = FindQASM2GateWord(TokenBarrier);
  if (!AppendGateWord(circuit, *barrier, qubits, {})) {
    error_code = qasm_code::kGateCreationError;
    return false;
  }
  return true;
}

// Reads "q -> c;", which measures each qubit into the clbit of the same position, or "q[i] ->
// c[j];". The "->" arrives as "-" and then ">". Every measure gets the same condition and checks
// the element budget first.
bool qasm2::ExecuteMeasure(QuantumCircuit& circuit, QASMToken& t, const GateCondition& condition) {
  auto read = [this, &t](bool split_digit_runs) { t = ReadSignificantToken(split_digit_runs); };
  const QASM2GateWord* measure = FindQASM2GateWord(TokenMeasure);
  auto measure_one = [&](int64_t qubit, int64_t clbit) {
    if (!WithinElementBudget(circuit, 0)) return false;
    const int64_t bits[] = {qubit, clbit};
    const std::unique_ptr<Gate> gate = AppendGateWord(circuit, *measure, bits, {});
    if (!gate) return Fail(qasm_code::kInvalidInstruction);
    return ApplyCondition(circuit, *gate, condition);
  };

  // With "[" current: reads "index ]", checking the index against the register size.
  auto read_index = [&](int64_t size, int64_t& index) {
    read(true);
    if (!ParseIndexToken(t, index)) return Fail(qasm_code::kNonNegativeIntegerExpected);
    if (index >= size) return Fail(qasm_code::kNumberOutOfRange);
    read(true);
    if (t.kind != TokenRightBracket) return Fail(qasm_code::kRightSquareBracketExpected);
    return true;
  };

  // The target: a word that names no classical register (a gate word such as y included)
  // is a wrong register name; anything else where a register belongs is not one at all.
  auto find_classical = [&](const ClassicalRegisterDeclaration*& c) {
    if (!IsNameToken(t) && !IsGateWord(t) && !IsRegisterNameToken(t)) {
      return Fail(qasm_code::kClassicalRegisterExpected);
    }
    c = FindClassicalRegister(t.text);
    return c != nullptr || Fail(qasm_code::kInvalidRegisterName);
  };

  const QuantumRegisterDeclaration* q = IsRegisterNameToken(t) ? FindQuantumRegister(t.text) : nullptr;
  if (q == nullptr) return Fail(qasm_code::kInvalidRegisterName);
  read(false);
  if (t.kind == TokenMinus) {
    read(false);
    if (t.kind != TokenGreater) return Fail(qasm_code::kInvalidOperator);
    read(false);
    const ClassicalRegisterDeclaration* c = nullptr;
    if (!find_classical(c)) return false;
    read(false);
    if (t.kind != TokenSemicolon) return Fail(qasm_code::kSemicolonExpected);
    // Whole-register measurement pairs the registers position by position, so their sizes must
    // match.
    if (q->size != c->size) return Fail(qasm_code::kRegisterSizeMismatch);
    for (int64_t j = 0; j < q->size; ++j) {
      if (!measure_one(circuit.GetQubitIndex(q->name, j), circuit.GetClbitIndex(c->name, j))) return false;
    }
    return true;
  }
  if (t.kind != TokenLeftBracket) return Fail(qasm_code::kLeftSquareBracketExpected);
  int64_t qubit_index = 0;
  if (!read_index(q->size, qubit_index)) return false;
  read(false);
  if (t.kind != TokenMinus) return Fail(qasm_code::kInvalidOperator);
  read(false);
  if (t.kind != TokenGreater) return Fail(qasm_code::kInvalidOperator);
  read(false);
  const ClassicalRegisterDeclaration* c = nullptr;
  if (!find_classical(c)) return false;
  read(false);
  if (t.kind != TokenLeftBracket) return Fail(qasm_code::kLeftSquareBracketExpected);
  int64_t clbit_index = 0;
  if (!read_index(c->size, clbit_index)) return false;
  // Read with digit runs split, like the index before it.
  read(true);
  if (t.kind != TokenSemicolon) return Fail(qasm_code::kSemicolonExpected);
  return measure_one(circuit.GetQubitIndex(q->name, qubit_index), circuit.GetClbitIndex(c->name, clbit_index));
}

}  // namespace zentrix
