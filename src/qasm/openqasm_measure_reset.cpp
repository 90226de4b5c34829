// The statements that end or restart a qubit's state: measure with an arrow,
// the measure form of an assignment, and reset. Measurements only append
// instructions and queue their bits; the values arrive when the circuit runs.
#include <algorithm>
#include <cmath>
#include <exception>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// The assignment operators a Bit target accepts.
constexpr int32_t kBitOperators[] = {TokenEquals,   TokenShiftLeftAssign, TokenShiftRightAssign,
                                     TokenXorAssign, TokenOrAssign,        TokenAndAssign};

std::vector<int64_t> AllPositions(int64_t size) {
  std::vector<int64_t> positions(static_cast<size_t>(std::max<int64_t>(size, 0)));
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int64_t>(i);
  return positions;
}

// The innermost Bit variable of the name, every level searched.
const QASMVariable* FindBitVariable(const OpenQASM& reader, const std::string& name) {
  const std::optional<SymbolRef> at = reader.LocateVariable(name, true);
  return at ? reader.scopes[at->level].variables[at->slot].get() : nullptr;
}

}  // namespace

// A non-finite value, or one beyond 9.0e18 in magnitude, fails before the cast, because converting
// such a double to int64_t would fall outside its range.
bool OpenQASM::ReadPhysicalQubit(QuantumCircuit& circuit, QASMToken& token, std::string& registerName,
                                 int64_t& index) {
  ReadNext(*this, token);
  const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, GateParameters{});
  if (!value.ok || !std::isfinite(value.value) || std::fabs(value.value) > 9.0e18) {
    return Fail(kPhysicalQubitError, token.text.size());
  }
  try {
    // The cast truncates toward zero, so $2.7 names qubit 2; the circuit throws for a position it
    // does not hold, and that throw ends in the same physical-qubit error.
    const BitLocation location = circuit.GetQubitName(static_cast<int64_t>(value.value));
    registerName = location.register_name;
    index = location.index;
  } catch (const std::exception&) {
    return Fail(kPhysicalQubitError, token.text.size());
  }
  return true;
}

// The token is the operand's first token. Every failure path returns with operand.ok still false,
// so callers test ok rather than the indices.
QubitRegisterOperand OpenQASM::ParseQubitRegisterOperand(QuantumCircuit& circuit, QASMToken& token) {
  QubitRegisterOperand operand;
  if (token.kind == TokenDollar) {
    // A physical qubit $n: the circuit's qubit n, in the register that holds it.
    int64_t index = 0;
    if (!ReadPhysicalQubit(circuit, token, operand.registerName, index)) return operand;
    operand.indices = {index};
    operand.indexed = true;
    operand.ok = true;
    return operand;
  }
  // Only identifier or TokenE tokens are looked up as register names; FindQubitRegisterSize gives
  // -1 for an unknown name, so both cases end in the quantum-register error.
  const int64_t size = token.kind == TokenIdentifier || token.kind == TokenE ? FindQubitRegisterSize(token.text) : -1;
  if (size < 0) {
    Fail(kQuantumRegisterExpected, token.text.size());
    return operand;
  }
  operand.registerName = token.text;
  ReadNext(*this, token);
  if (token.kind == TokenLeftBracket) {
    // The selection is checked against the register size; the indices are copied before the ok
    // test, but a failed parse still returns with ok false.
    const IndexOperand selected = ParseIndexOperand(&circuit, token, size);
    operand.indices = selected.indices;
    if (!selected.ok) return operand;
    if (operand.indices.empty()) Fail(kInvalidArrayIndex, token.text.size());
    operand.indexed = true;
  } else {
    // An unbracketed name selects every qubit of the register, and the token read after it is
    // pushed back so the caller's next read sees it again.
    UngetString(token.text);
    operand.indices = AllPositions(size);
  }
  operand.ok = true;
  return operand;
}

// The token must be the reset keyword. Each selected qubit gets its own reset instruction, in
// index order; a failure part-way leaves the resets already applied in the circuit.
bool OpenQASM::ExecuteResetStatement(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenReset) return Fail(kInvalidInstruction, token.text.size());
  ReadNext(*this, token);
  const QubitRegisterOperand operand = ParseQubitRegisterOperand(circuit, token);
  if (!operand.ok) return false;
  ReadNext(*this, token);  // the statement's end, not examined
  if (operand.indices.empty()) return false;
  for (int64_t index : operand.indices) {
    // The register name and position become a circuit-wide qubit index, with aliases followed.
    const OperandIndex qubit = ParseQubitOperand(circuit, operand.registerName, static_cast<uint64_t>(index));
    if (!qubit.ok) return Fail(kInvalidInstruction, token.text.size());
    GateDefinition reset;
    reset.registerName = operand.registerName;
    reset.qubits = {qubit.index};
    reset.kind = TokenReset;
    reset.gateName = "reset";
    if (!ApplyReset(circuit, reset)) return false;
  }
  return true;
}

// qubitPositions[i] is measured into bitPositions[i]; bitPositions must be at least as long, and
// both callers check the counts first. It stops at the first failure, keeping the measurements
// already appended; tokenLength is only for error reporting.
bool OpenQASM::MeasurePairs(QuantumCircuit& circuit, const std::string& registerName,
                            const std::vector<int64_t>& qubitPositions, const std::string& bitName,
                            const std::vector<int64_t>& bitPositions, uint64_t tokenLength) {
  for (size_t i = 0; i < qubitPositions.size(); ++i) {
    const OperandIndex qubit = ParseQubitOperand(circuit, registerName, static_cast<uint64_t>(qubitPositions[i]));
    if (!qubit.ok) return Fail(kInvalidInstruction, tokenLength);
    const OperandIndex clbit = ParseBitOperand(circuit, bitName, static_cast<uint64_t>(bitPositions[i]));
    if (!clbit.ok) return Fail(kInvalidInstruction, tokenLength);
    if (!circuit_builder.Measure(circuit, qubit.index, clbit.index)) return Fail(kInvalidInstruction, tokenLength);
  }
  return true;
}

// The token is the first qubit operand. Reads operand, "->", a bit target, an optional index and
// ";". For example, with q of 2 qubits and c of 2 bits, "q -> c" measures q[0] into c[0] and q[1]
// into c[1], while "q[0:1] -> c[0]" fails with a size mismatch.
bool OpenQASM::ExecuteMeasureStatement(QuantumCircuit& circuit, QASMToken& token) {
  const QubitRegisterOperand operand = ParseQubitRegisterOperand(circuit, token);
  if (!operand.ok) return false;
  ReadNext(*this, token);
  if (token.kind != TokenRightArrow) return Fail(kArrowExpected, token.text.size());
  ReadNext(*this, token);
  if (token.kind != TokenIdentifier && token.kind != TokenE) {
    return Fail(kClassicalRegisterExpected, token.text.size());
  }
  const QASMVariable* target = FindBitVariable(*this, token.text);
  if (target == nullptr) return Fail(kClassicalRegisterExpected, token.text.size());
  // A measurement would change a constant when the circuit runs.
  if (target->isConst) return Fail(kCannotAssignToConstant, token.text.size());
  const std::string bitName = token.text;
  std::vector<int64_t> bits;
  ReadNext(*this, token);
  if (token.kind == TokenLeftBracket) {
    // The bit selection is checked against the target's element count.
    const IndexOperand selected = ParseIndexOperand(&circuit, token, static_cast<int64_t>(target->elementCount));
    if (!selected.ok) return Fail(kInvalidArrayIndex, token.text.size());
    bits = selected.indices;
  } else {
    UngetString(token.text);
    bits = AllPositions(static_cast<int64_t>(target->elementCount));
  }
  if (operand.indices.size() != bits.size()) return Fail(kRegisterSizeMismatch, token.text.size());
  if (bits.empty()) return false;
  // The measurements are appended before the semicolon is checked, so a missing ";" reports
  // failure with the instructions already in the circuit.
  if (!MeasurePairs(circuit, operand.registerName, operand.indices, bitName, bits, token.text.size())) return false;
  ReadNext(*this, token);
  if (token.kind != TokenSemicolon) return Fail(kSemicolonExpected, token.text.size());
  return true;
}

// Called with the target and its operator already read; selected holds the target's chosen
// elements. For example, "c[0:1] = measure q[2:3]" measures q[2] into c[0] and q[3] into c[1].
bool OpenQASM::AssignMeasurement(QuantumCircuit& circuit, QASMToken& token, const std::string& targetName,
                                 const std::vector<int64_t>& selected, bool oneElement) {
  // Nothing: no target element is selected, so the operand is read but not measured. OneElement:
  // one qubit goes to the single selected element. Elements: qubits and elements must pair one to
  // one.
  enum class Mode { Nothing, OneElement, Elements };
  const Mode mode = selected.empty() ? Mode::Nothing : oneElement ? Mode::OneElement : Mode::Elements;
  // The measure form: any accepted operator acts as "=".
  ReadNext(*this, token);
  std::string operandName = token.text;
  std::vector<int64_t> positions;
  if (token.kind == TokenDollar) {
    int64_t index = 0;
    if (!ReadPhysicalQubit(circuit, token, operandName, index)) return false;
    if (FindBitVariable(*this, targetName) == nullptr) return Fail(kClassicalRegisterExpected, token.text.size());
    positions = {index};
    ReadNext(*this, token);
  } else {
    if ((token.kind != TokenIdentifier && token.kind != TokenE) || !IsNameDeclared(operandName)) {
      return Fail(kQuantumRegisterExpected, token.text.size());
    }
    if (FindBitVariable(*this, targetName) == nullptr) return Fail(kClassicalRegisterExpected, token.text.size());
    // A declared name that is not a qubit register gets size -1. Unbracketed, it yields no
    // positions, which fails the count check of the OneElement or Elements mode.
    const int64_t size = FindQubitRegisterSize(operandName);
    ReadNext(*this, token);
    if (token.kind == TokenLeftBracket) {
      const IndexOperand index = ParseIndexOperand(&circuit, token, size);
      if (!index.ok) return Fail(kInvalidArrayIndex, token.text.size());
      positions = index.indices;
      ReadNext(*this, token);
    } else {
      positions = AllPositions(size);
    }
  }
  // The statement's ";" is consumed here; anything else is read again as what follows.
  if (token.kind != TokenSemicolon) UngetString(token.text);
  switch (mode) {
    case Mode::Nothing:
      return true;
    case Mode::OneElement:
      if (positions.size() != 1) return Fail(kUndefinedOrInvalidParameter, token.text.size());
      break;
    case Mode::Elements:
      if (positions.size() != selected.size()) return Fail(kInsufficientData, token.text.size());
      break;
  }
  // The target name is the bit name, paired with selected; in OneElement mode the one position
  // goes to selected[0].
  return MeasurePairs(circuit, operandName, positions, targetName, selected, token.text.size());
}

}  // namespace zentrix
