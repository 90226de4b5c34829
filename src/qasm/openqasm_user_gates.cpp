// User-defined gates: a definition's body is stored as records (parameter texts
// kept as text, formal qubits as argument references); a call evaluates the
// texts with the call's values and dispatches every record.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "circuit/quantum_circuit.hpp"
#include "qasm/builtin_definition_check.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/qasm_source_set_aside.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

bool IsGateKeyword(int32_t kind) { return kind >= TokenBarrier && kind <= TokenR; }

// The leading decimal integer of a number token; false when there is none.
bool LeadingInteger(const std::string& text, int64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > (INT64_MAX - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

QASMUserGate* OpenQASM::FindUserGate(const std::string& name) {
  return userGates.Find(name);
}

bool OpenQASM::DefineGate(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind == TokenCp) return SkipParenthesesAndBlock(token);
  if (token.kind != TokenIdentifier && token.kind != TokenE && !IsBuiltinGateSignatureKind(token.kind)) {
    return Fail(kIdentifierExpected, token.text.size());
  }
  QASMUserGate* gate = FindUserGate(token.text);
  if (gate == nullptr) return Fail(kIdentifierExpected, token.text.size());
  const std::string gateName = gate->name;
  const std::vector<std::string> qubitNames = gate->qubitNames;
  while (token.kind != TokenLeftBrace) {
    if (token.kind == TokenEndOfInput) return Fail(kUnexpectedEndOfFile);
    ReadNext(*this, token);
  }
  std::vector<GateDefinition> body;
  ReadNext(*this, token);
  for (;;) {
    if (token.kind == TokenRightBrace || token.kind == TokenEndOfInput) break;
    if (token.kind == TokenCommentOpen) {
      if (!SkipBlockComment(token)) return false;
      ReadNext(*this, token);
      continue;
    }
    if (token.kind == TokenAt || token.kind == TokenPragma) {
      if (!SkipLine(token)) return false;
      ReadNext(*this, token);
      continue;
    }
    // A gate that names no known gate, or itself, fails the definition.
    const bool userGate = (token.kind == TokenIdentifier || token.kind == TokenE) && token.text != gateName &&
                          FindUserGate(token.text) != nullptr;
    // A gate is unitary: measure and reset have no place in its body.
    const bool nonUnitary = token.kind == TokenMeasure || token.kind == TokenReset;
    if ((!IsGateKeyword(token.kind) && !userGate) || nonUnitary) return Fail(kInvalidInstruction, token.text.size());
    GateDefinition statement;
    statement.kind = CallKind(token.kind, token.text);
    statement.gateName = token.text;
    ReadNext(*this, token);
    if (token.kind == TokenLeftParen) {
      uint64_t depth = 1;
      for (;;) {
        ReadNext(*this, token);
        if (token.kind == TokenEndOfInput) break;
        if (token.kind == TokenLeftParen) ++depth;
        if (token.kind == TokenRightParen && --depth == 0) break;
        statement.parameterText += token.text + " ";
      }
      ReadNext(*this, token);
    }
    while (token.kind != TokenSemicolon && token.kind != TokenEndOfInput) {
      // A formal qubit may carry a gate word's name (gate cswap c, t { ... }).
      const auto formal = std::find(qubitNames.begin(), qubitNames.end(), token.text);
      if (token.kind != TokenNumber && token.kind != TokenDollar && formal != qubitNames.end()) {
        statement.qubits.push_back(-(formal - qubitNames.begin()) - 1);
      } else if (token.kind == TokenDollar || token.kind == TokenNumber) {
        if (token.kind == TokenDollar) {
          ReadNext(*this, token);
          if (token.kind != TokenNumber) return Fail(kPhysicalQubitError, token.text.size());
        }
        int64_t qubit = 0;
        if (!LeadingInteger(token.text, qubit)) return Fail(kNonNegativeIntegerExpected, token.text.size());
        if (static_cast<uint64_t>(qubit) >= circuit.num_qubits) return Fail(kNumberOutOfRange, token.text.size());
        statement.qubits.push_back(qubit);
      } else if ((token.kind == TokenIdentifier || token.kind == TokenE) && IsNameDeclared(token.text)) {
        const std::string registerName = token.text;
        const int64_t size = FindQubitRegisterSize(registerName);
        ReadNext(*this, token);
        int64_t element = 0;
        if (token.kind == TokenLeftBracket) {
          ReadNext(*this, token);
          if (!LeadingInteger(token.text, element)) return Fail(kNonNegativeIntegerExpected, token.text.size());
          if (element >= size) return Fail(kNumberOutOfRange, token.text.size());
          ReadNext(*this, token);
          if (token.kind != TokenRightBracket) return Fail(kRightSquareBracketExpected, token.text.size());
        } else {
          if (size > 1) return Fail(kLeftSquareBracketExpected, token.text.size());
          UngetString(token.text);
        }
        const OperandIndex qubit = ParseQubitOperand(circuit, registerName, static_cast<uint64_t>(element));
        if (!qubit.ok) return false;
        statement.qubits.push_back(qubit.index);
      } else {
        return Fail(kIdentifierExpected, token.text.size());
      }
      ReadNext(*this, token);
      if (token.kind == TokenComma) ReadNext(*this, token);
    }
    body.push_back(std::move(statement));
    if (token.kind == TokenEndOfInput) break;
    ReadNext(*this, token);
  }
  // The body is complete: only now can calls use it.
  gate = FindUserGate(gateName);
  gate->body = std::move(body);
  gate->definition_reached = true;
  if (gate->builtin_kind != TokenNone) DecideBuiltinDefinition(*gate);
  return true;
}

int32_t OpenQASM::CallKind(int32_t kind, const std::string& name) {
  if (kind == TokenIdentifier || kind == TokenE) return kind;
  const QASMUserGate* gate = FindUserGate(name);
  return gate != nullptr && gate->replaces_builtin && gate->definition_reached ? TokenIdentifier : kind;
}

void OpenQASM::DecideBuiltinDefinition(QASMUserGate& gate) {
  const int32_t builtinKind = gate.builtin_kind;
  const std::string name = gate.name;
  const size_t qubits = gate.qubitNames.size();
  const size_t parameters = gate.parameterNames.size();
  const auto application = [&](int32_t kind) {
    return [&, kind](QuantumCircuit& scratch, const std::vector<double>& values) {
      return DispatchGate(scratch, ScratchCall(kind, name, qubits, values));
    };
  };
  const int32_t keptCode = errorCode;
  const uint64_t keptLength = errorTokenLength;
  // The scratch circuits take the gates themselves, never a caller's hook.
  const GateCallHook keptHook = std::exchange(gate_call_hook, GateCallHook{});
  const bool same =
      DefinitionComputesBuiltin(qubits, parameters, application(TokenIdentifier), application(builtinKind));
  gate_call_hook = keptHook;
  errorCode = keptCode;
  errorTokenLength = keptLength;
  // Looked up again: nothing above adds gates, but the reference is not relied on.
  if (QASMUserGate* found = FindUserGate(name)) found->replaces_builtin = !same;
}

bool OpenQASM::HasInverseBody(const QASMUserGate& gate, uint32_t depth) {
  if (depth >= kMaxNestingDepth) return Fail(kRecursiveGateNotSupported);
  for (const GateDefinition& statement : gate.body) {
    if (statement.kind == TokenIdentifier || statement.kind == TokenE) {
      const QASMUserGate* inner = FindUserGate(statement.gateName);
      if (inner != nullptr && !HasInverseBody(*inner, depth + 1)) return false;
      continue;
    }
    const OpenQASMGateWord* word = FindOpenQASMGateWord(statement.kind);
    if (word != nullptr && word->inverse == WordInverse::Refused) return Fail(kInverseNotSupported);
  }
  return true;
}

bool OpenQASM::ExpandUserGate(QuantumCircuit& circuit, const GateDefinition& call, uint64_t position) {
  const QASMUserGate* found = FindUserGate(call.gateName);
  // A gate is known once the statement pass has read its definition.
  if (found == nullptr || !found->definition_reached) return Fail(kUserGateNotFound);
  // No definition runs during an expansion, so the table stays as it is.
  const QASMUserGate& gate = *found;
  if (gate.parameterNames.size() != call.parameters.size()) return Fail(kParameterListMismatch);
  if (gate.qubitNames.size() != call.operandSizes.size()) return Fail(kNumberOutOfRange);
  if (gate.body.empty()) return true;
  // Gates that call each other end at the nesting bound instead of the native stack.
  if (nesting_depth >= kMaxNestingDepth) return Fail(kRecursiveGateNotSupported);
  struct Level {
    uint32_t& depth;
    explicit Level(uint32_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(nesting_depth);
  // An inverse is refused whole, before anything is appended.
  if (call.inverse && position == 0 && !HasInverseBody(gate, nesting_depth)) return false;

  std::vector<std::unique_ptr<QASMVariable>> locals;
  GateParameters parameters;
  for (size_t k = 0; k < gate.parameterNames.size(); ++k) {
    auto local = std::make_unique<QASMVariable>();
    local->Initialize(QASMDataType::Float64, gate.parameterNames[k], false, {1}, 64);
    local->Storage().SetFloat64(0, call.parameters[k]);
    parameters.push_back(local.get());
    locals.push_back(std::move(local));
  }
  // Parameter texts are read through currentToken; the caller's stays.
  struct KeepToken {
    QASMToken& current;
    QASMToken kept;
    ~KeepToken() { current = std::move(kept); }
  } keepToken{currentToken, currentToken};
  const size_t operands = call.operandSizes.size();
  const size_t width = call.qubits.size() / operands;
  const size_t count = gate.body.size();
  for (size_t n = 0; n < count; ++n) {
    if (!circuit_builder.CountGateApplication()) return false;
    const GateDefinition& statement = gate.body[call.inverse ? count - 1 - n : n];
    GateDefinition record;
    record.kind = statement.kind;
    record.gateName = statement.gateName;
    record.inverse = call.inverse;
    if (!statement.parameterText.empty()) {
      SourceSetAside setAside(*this, statement.parameterText);
      // The gate's parameter names read as its parameters, gate words among them.
      struct Shadow {
        std::vector<std::string>& names;
        std::vector<std::string> kept;
        ~Shadow() { names = std::move(kept); }
      } shadow{shadowing_names, std::exchange(shadowing_names, gate.parameterNames)};
      QASMToken token;
      ReadNext(*this, token);
      while (token.kind != TokenEndOfInput) {
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, parameters);
        if (!value.ok) return false;
        record.parameters.push_back(value.value);
        ReadNext(*this, token);
        if (token.kind == TokenComma) ReadNext(*this, token);
      }
    }
    for (int64_t entry : statement.qubits) {
      if (entry >= 0) {
        record.qubits.push_back(entry);
      } else {
        const size_t argument = static_cast<size_t>(-(entry + 1));
        if (argument >= operands) return Fail(kNumberOutOfRange);
        record.qubits.push_back(call.qubits[argument * width + position]);
      }
      record.operandSizes.push_back(1);
    }
    if (record.kind == TokenGphase && statement.qubits.empty()) record.operandSizes = {0};  // no operand
    try {
      if (!DispatchGate(circuit, record)) {
        if (errorCode == 0) Fail(kInvalidInstruction);
        return false;
      }
    } catch (const std::exception&) {
      return Fail(kInstructionGenerationError);
    }
  }
  return true;
}

}  // namespace zentrix
