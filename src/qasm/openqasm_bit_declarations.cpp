// Bit and creg declarations: classical bit variables backed by registers of
// the circuit, with their output flags and measurement initialisers.
#include <algorithm>
#include <cmath>

#include "circuit/quantum_circuit.hpp"
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// A register size after "[": the expression, then "]" (read as word tokens).
bool ReadBracketedSize(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token, uint64_t& size) {
  // A size written as a float literal is refused before evaluation, even when its value is whole,
  // because the float64 evaluator below would otherwise accept it.
  if (reader.DesignatorHoldsFloatLiteral()) return reader.Fail(kNonNegativeIntegerExpected, token.text.size());
  // Moves past "[" onto the first token of the size expression.
  ReadWord(reader, token);
  // The size is evaluated as a float64 with no gate parameters; DeclareCreg passes a null circuit
  // here, DeclareBit passes its own.
  const EvaluationResult<double> value = EvaluateFloat64Expression(reader, circuit, token, {});
  // The negated ">=" also catches NaN, which compares false with everything; isfinite rejects
  // infinities, so only finite values of zero or more pass.
  if (!value.ok || !(value.value >= 0.0) || !std::isfinite(value.value)) {
    return reader.Fail(kNonNegativeIntegerExpected, token.text.size());
  }
  // The conversion runs only after the range checks above have passed.
  size = DoubleToUInt64Bits(value.value);
  // After the expression the next word must be the closing "]"; the caller then reads on from it.
  ReadWord(reader, token);
  if (token.kind != TokenRightBracket) return reader.Fail(kRightSquareBracketExpected, token.text.size());
  return true;
}

// Scope level 0 keeps the plain name; deeper levels get a suffix, so "c" declared at level 2 names
// register "c___2" and does not clash with a global "c".
std::string RegisterNameAt(const std::string& name, uint64_t level) {
  return level == 0 ? name : name + "___" + std::to_string(level);
}

// bit c = measure q[...]: one measurement per element, q's positions into c's elements.
bool MeasureIntoBits(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, const std::string& name,
                     uint64_t size, uint64_t scopeLevel) {
  // Errors are reported with the length of whatever token is current when they fire.
  const auto fail = [&](int32_t code) { return reader.Fail(code, token.text.size()); };
  // Reads the operand after "measure": either a "$" physical qubit or a quantum register name.
  ReadNext(reader, token);
  std::string qubits = token.text;
  std::vector<int64_t> positions;
  // A physical qubit gives exactly one position; ReadPhysicalQubit may rewrite the qubit name it
  // is passed, which is then used for every operand lookup below.
  if (token.kind == TokenDollar) {
    int64_t index = 0;
    if (!reader.ReadPhysicalQubit(circuit, token, qubits, index)) return false;
    positions = {index};
    ReadNext(reader, token);
  } else {
    // Any other operand must be an already declared name, and its register size bounds the index
    // selection.
    if (!reader.IsNameDeclared(qubits)) return fail(kQuantumRegisterExpected);
    const int64_t n = reader.FindQubitRegisterSize(qubits);
    ReadNext(reader, token);
    // With "[" only the selected positions are measured, in the order listed; without it every
    // qubit from 0 to n-1 is taken.
    if (token.kind == TokenLeftBracket) {
      IndexOperand selected = reader.ParseIndexOperand(&circuit, token, n);
      if (!selected.ok) return fail(kInvalidArrayIndex);
      positions = std::move(selected.indices);
      ReadNext(reader, token);
    } else {
      for (int64_t i = 0; i < n; ++i) positions.push_back(i);
    }
  }
  // The selection must match the declared width exactly: bit[2] c = measure q with a 3-qubit q
  // fails with kInsufficientData.
  if (positions.size() != size) return fail(kInsufficientData);
  // The register is looked up under the scope-qualified name that DeclareBit created or found.
  const std::string registerName = RegisterNameAt(name, scopeLevel);
  const ClassicalRegisterPtr reg = circuit.FindClassicalRegister(registerName);
  for (uint64_t i = 0; i < size; ++i) {
    const OperandIndex qubit = reader.ParseQubitOperand(circuit, qubits, static_cast<uint64_t>(positions[i]));
    // Fails on an invalid qubit operand, a missing register, or an element beyond the register's
    // size (a negative size counts as 0).
    if (!qubit.ok || !reg || i >= static_cast<uint64_t>(std::max(reg->size, 0))) return fail(kInvalidInstruction);
    // Element i of the variable maps to this circuit-wide classical bit index.
    const int64_t clbit = circuit.GetClbitIndex(registerName, static_cast<int64_t>(i));
    // Position i of the selection goes to element i: measuring q[1,3] into bit[2] c emits q[1]
    // into c[0] and q[3] into c[1].
    if (!reader.circuit_builder.Measure(circuit, qubit.index, clbit)) return fail(kInvalidInstruction);
  }
  return true;
}

}  // namespace

bool OpenQASM::DeclareCreg() {
  // statement_token is shared member state, so it is reset to drop text left over from an earlier
  // statement.
  QASMToken& token = statement_token;
  token = QASMToken{};
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };
  ReadNext(*this, token);
  // A token of kind TokenE is accepted as a name as well as a plain identifier.
  if (token.kind != TokenIdentifier && token.kind != TokenE) return fail(kIdentifierExpected);
  const std::string name = token.text;
  // Any rejection of the name is reported as a duplicate definition.
  if (!ValidateNewIdentifier(name, false, false)) return fail(kDuplicateDefinition);
  ReadNext(*this, token);
  // Without brackets the register holds one bit.
  uint64_t size = 1;
  if (token.kind == TokenLeftBracket) {
    // The size is read with no circuit, so the size expression can refer to nothing that needs
    // one.
    if (!ReadBracketedSize(*this, nullptr, token, size)) return false;
    // creg keeps OpenQASM 2's rule: a register holds at least one bit.
    if (size == 0) return fail(kNumberOutOfRange);
    // After "]" only ";" may follow; without brackets the current token already is ";".
    ReadWord(*this, token);
    if (token.kind != TokenSemicolon) return fail(kSemicolonExpected);
  } else if (token.kind != TokenSemicolon) {
    return fail(kLeftSquareBracketOrSemicolonExpected);
  }
  // The size limit error points at the name rather than the size expression.
  if (size > kMaxProgramElements) return Fail(kNumberOutOfRange, name.size());
  std::unique_ptr<QASMVariable> variable = CreateVariable(QASMDataType::Bit, name, false, {static_cast<int64_t>(size)}, 0);
  if (!variable) return false;
  // A creg always lands in the outermost scope, whatever scope the statement appears in.
  scopes.front().variables.Add(std::move(variable));
  return true;
}

// The evaluator leaves the current token on the last token it consumed; on failure bits is left as
// it was.
bool OpenQASM::ReadBitStringInitializer(QuantumCircuit* circuit, QASMToken& token, std::vector<uint8_t>& bits) {
  const EvaluationResult<BitArray> value = EvaluateBitStringExpression(*this, circuit, token, {});
  if (!value.ok) return false;
  bits = value.value.bits;
  return true;
}

// This runs both in a pre-scan with a null circuit and in a pass with a circuit; register work and
// measure initialisers happen only in the latter.
bool OpenQASM::DeclareBit(QuantumCircuit* circuit, bool isInput, bool isOutput, uint64_t scopeLevel) {
  QASMToken& token = statement_token;
  token = QASMToken{};
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };
  ReadNext(*this, token);
  // After "bit" comes either the name or a "[size]" designator that the name then follows.
  if (token.kind != TokenIdentifier && token.kind != TokenLeftBracket) return fail(kIdentifierOrLeftSquareBracketExpected);
  uint64_t size = 1;
  if (token.kind == TokenLeftBracket) {
    if (!ReadBracketedSize(*this, circuit, token, size)) return false;
    ReadWord(*this, token);
    if (token.kind != TokenIdentifier) return fail(kIdentifierExpected);
  }
  const std::string name = token.text;
  // IsVariableNameFree records its own error, so this returns without calling fail.
  if (!IsVariableNameFree(name)) return false;
  if (size > kMaxProgramElements) return Fail(kNumberOutOfRange, name.size());
  const std::string registerName = RegisterNameAt(name, scopeLevel);
  if (circuit != nullptr) {
    if (isOutput) {
      // An output bit must be global; the existing register with the plain name is only marked as
      // output here, never created.
      if (scopeLevel != 0) return fail(kOutputOnlyGlobal);
      if (const ClassicalRegisterPtr reg = circuit->FindClassicalRegister(name)) reg->is_output = true;
    } else if (scopeLevel != 0 && !circuit->FindClassicalRegister(registerName)) {
      // In a nested scope the register is created once under its scoped name; a later pass over
      // the same declaration finds and reuses it.
      circuit->AddClBits(static_cast<int64_t>(size), registerName);
    }
  }
  ReadNext(*this, token);
  // After the name only "=" or ";" may follow.
  if (token.kind != TokenEquals && token.kind != TokenSemicolon) return fail(kIdentifierOrLeftSquareBracketExpected);
  std::unique_ptr<QASMVariable> variable;
  if (token.kind == TokenEquals) {
    ReadNext(*this, token);
    if (token.kind == TokenMeasure) {
      // A measure initialiser needs the circuit, so with a null circuit the declaration returns
      // false here; measurements are emitted before the variable exists.
      if (circuit == nullptr || !MeasureIntoBits(*this, *circuit, token, name, size, scopeLevel)) return false;
      variable = CreateVariable(QASMDataType::Bit, name, false, {static_cast<int64_t>(size)}, 0);
      if (!variable) return false;
    } else {
      std::vector<uint8_t> bits;
      // Any other initialiser is evaluated as a bit-string expression.
      if (!ReadBitStringInitializer(circuit, token, bits)) {
        // Without a circuit (the pre-scan) an initialiser that needs one declares nothing yet.
        if (errorCode == kQuantumRegisterExpected && circuit == nullptr) {
          errorCode = 0;
          SkipStatement(token);
          return true;
        }
        return false;
      }
      variable = CreateVariable(QASMDataType::Bit, name, false, {static_cast<int64_t>(size)}, 0);
      if (!variable) return false;
      // Value element k goes to variable element k: with bit[4] and a 2-element value only
      // elements 0 and 1 are set, and extra elements of a longer value are dropped.
      for (uint64_t k = 0; k < size && k < bits.size(); ++k) variable->Storage().SetBit(k, bits[k]);
      // Moves past the last consumed token of the expression onto the token that must be ";".
      ReadWord(*this, token);
    }
  } else {
    variable = CreateVariable(QASMDataType::Bit, name, false, {static_cast<int64_t>(size)}, 0);
    if (!variable) return false;
  }
  // In the measure branch the current token is the one MeasureIntoBits read after its operand.
  if (token.kind != TokenSemicolon) return fail(kSemicolonExpected);
  variable->isInput = isInput;
  variable->isOutput = isOutput;
  // The flags are set first so that binding a program input sees a fully set-up variable.
  if (isInput && !BindProgramInput(*variable)) return false;
  // The variable is linked to the register by its scoped name; it stays unlinked when no register
  // of that name exists.
  if (circuit != nullptr) variable->classicalRegister = circuit->FindClassicalRegister(registerName);
  scopes.at(scopeLevel).variables.Add(std::move(variable));
  return true;
}

}  // namespace zentrix
