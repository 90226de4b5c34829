// The statement pass: reads the program again from its start and applies every
// statement to the circuit; gate calls are parsed by a table-driven grammar.
#include <algorithm>
#include <bit>
#include <charconv>

#include "circuit/classical_condition.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

namespace {

// States and token classes of the gate-call grammar.
enum class CallState : uint8_t {
  // The grammar's states. A call's word is read before the Start state.
  Start, AfterFirstOperand, OpenParameters, AfterParameter, NextParameter,
  Operand, AfterOperand, Index, CloseIndex, AfterIndex, End,
};
// Kind matches one exact token kind. Register matches a declared quantum register name. Expression
// evaluates an expression. IndexNumber matches a register index within range.
enum class CallClass : uint8_t { Kind, Register, Expression, IndexNumber };

// One transition: from state, a token of token_class leads to next.
struct CallAlternative {
  CallState state;
  CallClass token_class;
  // Used only with CallClass::Kind; the other classes leave it 0.
  int32_t kind;  // for CallClass::Kind
  CallState next;
};

// Alternatives in the order they are tried. The accepted statement: the word, an
// optional parenthesised list of expressions, then register operands, each
// optionally indexed, separated by "," and ended by ";".
constexpr CallAlternative kGateStatementGrammar[] = {
    {CallState::Start, CallClass::Register, 0, CallState::AfterFirstOperand},
    {CallState::Start, CallClass::Kind, TokenLeftParen, CallState::OpenParameters},
    {CallState::AfterFirstOperand, CallClass::Kind, TokenSemicolon, CallState::End},
    {CallState::AfterFirstOperand, CallClass::Kind, TokenComma, CallState::Operand},
    {CallState::AfterFirstOperand, CallClass::Kind, TokenLeftBracket, CallState::Index},
    {CallState::OpenParameters, CallClass::Kind, TokenRightParen, CallState::Operand},
    {CallState::OpenParameters, CallClass::Expression, 0, CallState::AfterParameter},
    {CallState::AfterParameter, CallClass::Kind, TokenRightParen, CallState::Operand},
    {CallState::AfterParameter, CallClass::Kind, TokenComma, CallState::NextParameter},
    {CallState::NextParameter, CallClass::Expression, 0, CallState::AfterParameter},
    {CallState::Operand, CallClass::Register, 0, CallState::AfterOperand},
    {CallState::AfterOperand, CallClass::Kind, TokenLeftBracket, CallState::Index},
    {CallState::AfterOperand, CallClass::Kind, TokenSemicolon, CallState::End},
    {CallState::AfterOperand, CallClass::Kind, TokenComma, CallState::Operand},
    {CallState::Index, CallClass::IndexNumber, 0, CallState::CloseIndex},
    {CallState::CloseIndex, CallClass::Kind, TokenRightBracket, CallState::AfterIndex},
    {CallState::AfterIndex, CallClass::Kind, TokenSemicolon, CallState::End},
    {CallState::AfterIndex, CallClass::Kind, TokenComma, CallState::Operand},
};

}  // namespace

// Accepts only a number token whose whole text fits int32_t. Number tokens are all digits, so the
// value is never negative. A text such as "3000000000" overflows and gives false, which callers
// report as kNonNegativeIntegerExpected.
bool qasm2::ParseIndexToken(const QASMToken& t, int64_t& value) {
  if (t.kind != TokenNumber) return false;
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), parsed);
  if (error != std::errc() || end != t.text.data() + t.text.size()) return false;
  value = parsed;
  return true;
}

// Fills words, lowest word first as ExecuteConditional reads them, for a number token's decimal
// text of any length.
bool qasm2::ParseConditionValue(const QASMToken& t, std::vector<uint64_t>& words) {
  return t.kind == TokenNumber && ParseDecimalWords(t.text, words);
}

// Linear search by name that returns the first match. The pointer stays valid only while
// quantum_registers is unchanged.
const QuantumRegisterDeclaration* qasm2::FindQuantumRegister(const std::string& name) const {
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) {
    if (declaration.name == name) return &declaration;
  }
  return nullptr;
}

const ClassicalRegisterDeclaration* qasm2::FindClassicalRegister(const std::string& name) const {
  for (const ClassicalRegisterDeclaration& declaration : classical_registers) {
    if (declaration.name == name) return &declaration;
  }
  return nullptr;
}

// Returns a definition that the caller may change, as StoreGateBody does to fill its body.
UserGateDefinition* qasm2::FindGateDefinition(const std::string& name) {
  for (UserGateDefinition& definition : gate_definitions) {
    if (definition.name == name) return &definition;
  }
  return nullptr;
}

// Statement pass: it rewinds to the first token and applies statements until end of input,
// returning true. On failure it returns false with error_code set. RunImport then reports at the
// cursor's position, so each handler stops at the token to blame.
bool qasm2::ExecuteStatements(QuantumCircuit& circuit) {
  cursor_.Rewind();
  for (;;) {
    QASMToken t = ReadSignificantToken(false);
    bool ok = true;
    switch (t.kind) {
      case TokenEndOfInput:
        return true;
      // A lone ";" is an empty statement.
      case TokenSemicolon:
        break;
      case TokenOpenQasm:
        ok = SkipHeaderStatement();
        break;
      case TokenQreg:
      case TokenCreg:
      case TokenOpaque:
        ok = SkipToSemicolon();  // the declaration pass has read these
        break;
      case TokenInclude:
        ok = ProcessInclude();
        break;
      case TokenCommentOpen:
        ok = SkipBlockComment(t);
        break;
      case TokenGate:
        ok = StoreGateBody(circuit);
        break;
      case TokenIf:
        ok = ExecuteConditional(circuit);
        break;
      // The token after "measure" is the quantum register that ExecuteMeasure starts from. A
      // RunTimeError from the circuit becomes an instruction error instead of escaping.
      case TokenMeasure: {
        QASMToken first = ReadSignificantToken(false);
        try {
          ok = ExecuteMeasure(circuit, first);
        } catch (const RunTimeError&) {  // the circuit refused the instruction
          error_code = qasm_code::kInstructionGenerationError;
          ok = false;
        }
        break;
      }
      // Any other first word, known or not, is read as a gate call. ParseGateStatement and
      // ExecuteStatement decide whether it is valid.
      default:
        ok = ParseGateStatement(circuit, t.kind, t.text, GateCondition{});
        break;
    }
    if (!ok) return false;
  }
}

// Only steps past the header, which the declaration pass has already checked, so it never fails.
bool qasm2::SkipHeaderStatement() {
  // As the declaration pass reads it: the version, then its ";".
  const QASMToken first = ReadToken(false);
  if (first.kind == TokenEndOfInput) return true;
  ReadNumberText(first);
  const QASMToken t = ReadSignificantToken(false);
  // The token is left unread so the statement loop starts from it.
  if (t.kind != TokenSemicolon) cursor_.PushBack();
  return true;
}

// Stops after the ";", or at end of input, without ever failing.
bool qasm2::SkipToSemicolon() {
  for (QASMToken t = ReadSignificantToken(false); t.kind != TokenSemicolon && t.kind != TokenEndOfInput;
       t = ReadSignificantToken(false)) {
  }
  return true;
}

// Re-reads a declared gate and stores its body as statements. The header up to "{" is skipped,
// because the declaration pass recorded its parameters and qubit names.
bool qasm2::StoreGateBody(QuantumCircuit& circuit) {
  QASMToken t = ReadSignificantToken(false);
  // A declared built-in word has a definition too; its body is expanded only when it is another gate.
  UserGateDefinition* gate = IsNameToken(t) || IsGateWord(t) ? FindGateDefinition(t.text) : nullptr;
  if (gate == nullptr) {
    error_code = qasm_code::kIdentifierExpected;
    return false;
  }
  // Parameters and qubit names were recorded by the declaration pass.
  do {
    t = ReadSignificantToken(false);
    if (t.kind == TokenEndOfInput) {
      error_code = qasm_code::kUnexpectedEndOfFile;
      return false;
    }
  } while (t.kind != TokenLeftBrace);

  // Clearing first means that a body read again replaces the old statements instead of adding to
  // them.
  gate->body.clear();
  expansion_charges_.clear();  // charges that included the old body are stale
  t = ReadSignificantToken(false);
  // ReadBodyStatement moves t to the start of the next body statement, so this loop ends at "}" or
  // at end of input.
  while (t.kind != TokenRightBrace && t.kind != TokenEndOfInput) {
    if (!ReadBodyStatement(circuit, *gate, t)) return false;
  }
  gate->definition_reached = true;
  if (gate->builtin_kind != 0) DecideBuiltinDefinition(*gate);
  return true;
}

bool qasm2::ReadBodyStatement(QuantumCircuit& circuit, UserGateDefinition& gate, QASMToken& t) {
  // Every token kind from TokenBarrier through TokenR counts as a built-in gate word, which relies
  // on the order of those token kinds.
  const bool gate_keyword = t.kind >= TokenBarrier && t.kind <= TokenR;
  const UserGateDefinition* callee = IsNameToken(t) ? FindGateDefinition(t.text) : nullptr;
  // A body may call only built-in words and other known gates. A call to the gate being defined is
  // refused.
  if (!gate_keyword && (callee == nullptr || callee == &gate)) {
    error_code = qasm_code::kInvalidInstruction;
    return false;
  }
  GateDefinition statement;
  statement.kind = t.kind;
  statement.gateName = t.text;
  t = ReadSignificantToken(false);

  if (t.kind == TokenLeftParen) {
    // Kept as text: it is evaluated at every call, with the call's values bound.
    int depth = 1;
    for (t = ReadSignificantToken(false); t.kind != TokenEndOfInput; t = ReadSignificantToken(false)) {
      if (t.kind == TokenLeftParen) ++depth;
      if (t.kind == TokenRightParen && --depth == 0) break;
      statement.parameterText += t.text + " ";
    }
    if (t.kind == TokenRightParen) t = ReadSignificantToken(false);
  }

  while (t.kind != TokenSemicolon && t.kind != TokenEndOfInput) {
    const auto formal = std::find(gate.qubit_names.begin(), gate.qubit_names.end(), t.text);
    int64_t index = 0;
    if (formal != gate.qubit_names.end()) {
      // A formal qubit is stored as the bitwise complement of its position, so the first formal
      // gives -1 and the second -2. Negative entries are formals and non-negative ones are
      // absolute circuit qubits.
      statement.qubits.push_back(~static_cast<int64_t>(formal - gate.qubit_names.begin()));
    } else if (t.kind == TokenNumber) {
      if (!ParseIndexToken(t, index)) {
        error_code = qasm_code::kNonNegativeIntegerExpected;
        return false;
      }
      if (static_cast<uint64_t>(index) >= circuit.num_qubits) {
        error_code = qasm_code::kNumberOutOfRange;
        return false;
      }
      statement.qubits.push_back(index);
    } else {
      const QuantumRegisterDeclaration* reg = IsRegisterNameToken(t) ? FindQuantumRegister(t.text) : nullptr;
      if (reg == nullptr) {
        error_code = qasm_code::kIdentifierExpected;
        return false;
      }
      t = ReadSignificantToken(false);
      if (t.kind != TokenLeftBracket) {
        error_code = qasm_code::kLeftSquareBracketExpected;
        return false;
      }
      t = ReadSignificantToken(true);
      if (!ParseIndexToken(t, index)) {
        error_code = qasm_code::kNonNegativeIntegerExpected;
        return false;
      }
      if (index >= reg->size) {
        error_code = qasm_code::kNumberOutOfRange;
        return false;
      }
      t = ReadSignificantToken(true);
      if (t.kind != TokenRightBracket) {
        error_code = qasm_code::kRightSquareBracketExpected;
        return false;
      }
      // A register qubit is resolved to its circuit index now, when the body is stored.
      statement.qubits.push_back(circuit.GetQubitIndex(reg->name, index));
    }
    t = ReadSignificantToken(false);
    // A "," between operands is skipped, and one that is left out is not required.
    if (t.kind == TokenComma) t = ReadSignificantToken(false);
  }
  gate.body.push_back(std::move(statement));
  // Consumes the ";" so t starts the next body statement.
  t = ReadSignificantToken(false);
  return true;
}

// Reads "if (c==value)" or "if (c[i]==value)", followed by a gate call or a measure that is
// appended under that condition.
bool qasm2::ExecuteConditional(QuantumCircuit& circuit) {
  QASMToken t = ReadSignificantToken(false);
  if (t.kind != TokenLeftParen) return Fail(qasm_code::kLeftParenthesisExpected);
  t = ReadSignificantToken(false);
  if (!IsRegisterNameToken(t)) return Fail(qasm_code::kIdentifierExpected);
  const ClassicalRegisterDeclaration* reg = FindClassicalRegister(t.text);
  if (reg == nullptr) return Fail(qasm_code::kClassicalRegisterExpected);

  // -1 means the whole register is compared, not a single bit.
  int64_t bit = -1;
  t = ReadSignificantToken(false);
  if (t.kind == TokenLeftBracket) {
    t = ReadSignificantToken(true);
    if (!ParseIndexToken(t, bit)) return Fail(qasm_code::kNonNegativeIntegerExpected);
    if (bit >= reg->size) return Fail(qasm_code::kNumberOutOfRange);
    t = ReadSignificantToken(true);
    if (t.kind != TokenRightBracket) return Fail(qasm_code::kRightSquareBracketExpected);
    t = ReadSignificantToken(false);
    // "==" arrives as two "=" tokens: the first is checked here, or in the branch below for an
    // unindexed register, and the second after.
    if (t.kind != TokenEquals) return Fail(qasm_code::kEqualityCheckExpected);
  } else if (t.kind != TokenEquals) {
    return Fail(qasm_code::kLeftSquareBracketExpected);
  }
  t = ReadSignificantToken(true);
  if (t.kind != TokenEquals) return Fail(qasm_code::kEqualityCheckExpected);
  t = ReadSignificantToken(true);
  std::vector<uint64_t> words;
  if (!ParseConditionValue(t, words)) return Fail(qasm_code::kNonNegativeIntegerExpected);
  // A value beyond 64 bits is compared bit for bit with a register at least as wide;
  // with a narrower register, or one bit, it is refused as before.
  if (words.size() > 1) {
    // Bit length of the value. For example, two words whose high word is 1 give 64 + 1 = 65 bits,
    // so this needs an unindexed register at least 65 bits wide.
    const auto length = static_cast<int64_t>((words.size() - 1) * 64 + std::bit_width(words.back()));
    if (bit != -1 || length > reg->size) return Fail(qasm_code::kNonNegativeIntegerExpected);
  }
  t = ReadSignificantToken(false);
  if (t.kind != TokenRightParen) return Fail(qasm_code::kRightParenthesisExpected);

  // The lowest word is the condition's value, and any higher words follow in high_words.
  GateCondition condition{reg->name, circuit.GetClbitIndex(reg->name, bit), words.front(), {}};
  condition.high_words.assign(words.begin() + 1, words.end());
  const QASMToken word = ReadSignificantToken(false);
  if (word.kind == TokenMeasure) {
    QASMToken first = ReadSignificantToken(false);
    try {
      return ExecuteMeasure(circuit, first, condition);
    } catch (const RunTimeError&) {  // the circuit refused the instruction
      return Fail(qasm_code::kInstructionGenerationError);
    }
  }
  return ParseGateStatement(circuit, word.kind, word.text, condition);
}

// Parses the call's operands and parameters with kGateStatementGrammar, then executes the
// statement under condition. The caller has already read the word.
bool qasm2::ParseGateStatement(QuantumCircuit& circuit, int32_t kind, const std::string& word,
                               const GateCondition& condition) {
  // A line break right after the word does not fit the grammar.
  QASMToken t = ReadToken(false);
  if (t.kind == TokenEndOfInput) {
    error_code = qasm_code::kUnexpectedEndOfFile;
    return false;
  }
  GateDefinition statement;
  CallState state = CallState::Start;
  // Each pass takes the first alternative of the current state that matches t. For example, "cx
  // q[0],r[1];" goes Start, AfterFirstOperand, Index, CloseIndex, AfterIndex, Operand,
  // AfterOperand, Index, CloseIndex, AfterIndex, End. Order matters: in OpenParameters ")" is
  // tried before Expression, so "()" is accepted empty.
  for (;;) {
    const CallAlternative* match = nullptr;
    for (const CallAlternative& alternative : kGateStatementGrammar) {
      if (alternative.state != state) continue;
      switch (alternative.token_class) {
        case CallClass::Kind:
          if (t.kind == alternative.kind) match = &alternative;
          break;
        case CallClass::Register:
          if (IsRegisterNameToken(t) && FindQuantumRegister(t.text) != nullptr) {
            statement.registerName = t.text;
            statement.operands.push_back(OperandRef{t.text, -1, false});
            match = &alternative;
          }
          break;
        case CallClass::Expression: {
          // An expression that does not evaluate fails the statement at once, because no later
          // alternative could take it.
          const ExpressionResult result = EvaluateExpression(t, {}, {});
          if (!result.ok) {
            error_code = qasm_code::kArithmeticExpressionError;
            return false;
          }
          statement.parameters.push_back(result.value);
          match = &alternative;
          break;
        }
        case CallClass::IndexNumber: {
          if (t.kind != TokenNumber) break;
          int64_t index = 0;
          if (!ParseIndexToken(t, index)) {
            error_code = qasm_code::kNonNegativeIntegerExpected;
            return false;
          }
          if (index >= circuit.GetQuantumRegisterSize(statement.registerName)) {
            error_code = qasm_code::kNumberOutOfRange;
            return false;
          }
          // An indexed operand resolves to one circuit qubit. An operand left unindexed keeps
          // index -1, and later stands for its whole register.
          statement.qubits.push_back(circuit.GetQubitIndex(statement.registerName, index));
          statement.operands.back().index = index;
          statement.operands.back().indexed = true;
          match = &alternative;
          break;
        }
      }
      if (match != nullptr) break;
    }
    if (match == nullptr) {
      error_code = qasm_code::kUndefinedOrInvalidParameter;
      // Pushed back so the error position falls on the token that matched nothing.
      cursor_.PushBack();
      return false;
    }
    if (match->next == CallState::End) break;
    state = match->next;
    t = ReadSignificantToken(false);
  }

  // Cleared so that any error code seen after this comes from executing the statement.
  error_code = 0;
  statement.kind = kind;
  statement.gateName = word;
  try {
    return ExecuteStatement(circuit, statement, condition);
  } catch (const RunTimeError&) {  // the circuit refused the instruction
    error_code = qasm_code::kInstructionGenerationError;
    return false;
  }
}

}  // namespace zentrix
