// Gate call statements: the modifier prefix, the call read by walking a small
// grammar table and register operands expanded; the record then goes to the
// circuit builder.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Grammar actions beside token kinds.
constexpr int32_t kOperand = 109;
// Action codes share the int32 space of token kinds; the walker tests for them before comparing
// with the token, and kIndexExpression counts as an action only at N4.
constexpr int32_t kParameter = 111;
constexpr int32_t kIndexExpression = 36;

// Grammar states; reaching Accept ends the call's token walk.
enum Node : uint8_t { N0, N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, Accept };

// One transition: the token kind or action code to match and the node it leads to.
struct GrammarEntry {
  int32_t code;
  Node next;
};

// Per node, the entries tried in order; TokenNone ends a node.
constexpr GrammarEntry kGateCallGrammar[][4] = {
    /* N0 */ {{kOperand, N1}, {TokenLeftParen, N2}, {TokenSemicolon, Accept}, {TokenNone, Accept}},
    /* N1 */ {{TokenSemicolon, Accept}, {TokenComma, N3}, {TokenLeftBracket, N4}, {TokenNone, Accept}},
    /* N2 */ {{TokenRightParen, N10}, {kParameter, N5}, {TokenNone, Accept}},
    /* N3 */ {{kOperand, N6}, {TokenNone, Accept}},
    /* N4 */ {{kIndexExpression, N8}, {TokenNone, Accept}},
    /* N5 */ {{TokenRightParen, N10}, {TokenComma, N7}, {TokenNone, Accept}},
    /* N6 */ {{TokenLeftBracket, N4}, {TokenSemicolon, Accept}, {TokenComma, N3}, {TokenNone, Accept}},
    /* N7 */ {{kParameter, N5}, {TokenNone, Accept}},
    /* N8 */ {{TokenRightBracket, N9}, {TokenNone, Accept}},
    /* N9 */ {{TokenSemicolon, Accept}, {TokenComma, N3}, {TokenNone, Accept}},
    /* N10 */ {{kOperand, N6}, {TokenSemicolon, Accept}, {TokenNone, Accept}},
};

// Any other word yields TokenNone, which ends the modifier loop.
int32_t ModifierKind(const std::string& word) {
  if (word == "ctrl") return TokenCtrl;
  if (word == "negctrl") return TokenNegctrl;
  if (word == "inv") return TokenInv;
  if (word == "pow") return TokenPow;
  return TokenNone;
}

}  // namespace

// Reads modifier words from firstWord onwards; each may take a parenthesised count, and is
// recorded only when followed by @.
bool OpenQASM::ParseGateModifiers(const std::string& firstWord, QASMToken& token,
                                  std::vector<GateModifier>& modifiers) {
  modifiers.clear();
  bool wordRead = false;
  std::string word = firstWord;
  for (;;) {
    const int32_t kind = ModifierKind(word);
    if (kind == TokenNone) {
      // Only a word read here is pushed back; the caller's own first word was never consumed.
      if (wordRead) UngetString(token.text);
      return true;
    }
    ReadNext(*this, token);
    uint64_t count = 1;
    if (token.kind == TokenLeftParen) {
      ReadNext(*this, token);
      // The count is evaluated without circuit or gate parameters.
      const EvaluationResult<double> value = EvaluateFloat64Expression(*this, nullptr, token, GateParameters{});
      if (!value.ok) return Fail(kUndefinedOrInvalidParameter, token.text.size());
      // The count must be a whole number from 0 to below 2^64; the negated >= also refuses NaN, so
      // pow(3) gives 3 and pow(2.5) fails.
      if (!(value.value >= 0) || std::floor(value.value) != value.value || value.value >= 18446744073709551615.0) {
        return Fail(kNonNegativeIntegerExpected, token.text.size());
      }
      count = static_cast<uint64_t>(value.value);
      ReadNext(*this, token);
      if (token.kind != TokenRightParen) return Fail(kRightParenthesisExpected, token.text.size());
      ReadNext(*this, token);
    }
    if (token.kind == TokenAt) modifiers.push_back({kind, count});
    ReadNext(*this, token);
    wordRead = true;
    word = token.text;
  }
}

// Copies currentToken, reads modifiers and the call's operands and parameters into a
// GateDefinition, then hands it to circuit_builder.
bool OpenQASM::ExecuteGateCall(QuantumCircuit& circuit, int32_t kind, std::string& gateName) {
  QASMToken token = currentToken;
  std::vector<GateModifier> modifiers;
  if (!ParseGateModifiers(gateName, token, modifiers)) return false;
  if (!modifiers.empty()) {
    // After modifiers, token holds the word that followed the last @, which becomes the gate's
    // name and kind.
    gateName = token.text;
    kind = token.kind;
    ReadNext(*this, token);  // the gate name again
  }
  // token now holds the first token after the gate name.
  ReadNext(*this, token);
  if (token.kind == TokenEndOfInput) return false;

  GateDefinition call;
  const GateParameters none;
  // In each node, entries are tried in order; a match moves to its node and reads the next token,
  // so for cx q[0], r; the path is N0, N1, N4, N8, N9, N3, N6, Accept.
  Node node = N0;
  for (;;) {
    const GrammarEntry* matched = nullptr;
    for (const GrammarEntry& entry : kGateCallGrammar[node]) {
      // A TokenNone entry ends the node without a match, so the call fails.
      if (entry.code == TokenNone) break;
      if (entry.code == kOperand) {
        // A declared name, including one lexed as TokenE, starts as one unindexed operand of size
        // 1; an index that follows replaces it.
        if ((token.kind == TokenIdentifier || token.kind == TokenE) && IsNameDeclared(token.text)) {
          call.registerName = token.text;
          call.operands.push_back({token.text, 0, false});
          call.operandSizes.push_back(1);
          call.operandIndexed.push_back(0);
          matched = &entry;
        } else if (token.kind == TokenDollar) {
          ReadNext(*this, token);
          const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, none);
          // The physical index must be finite and within 9e18 so the int64 cast fits; the cast
          // drops any fraction, so a value of 1.7 names qubit 1.
          if (!value.ok || !std::isfinite(value.value) || std::fabs(value.value) > 9.0e18) {
            return Fail(kPhysicalQubitError, token.text.size());
          }
          BitLocation location;
          try {
            location = circuit.GetQubitName(static_cast<int64_t>(value.value));
          } catch (const std::exception&) {
            return Fail(kPhysicalQubitError, token.text.size());
          }
          call.registerName = location.register_name;
          call.operands.push_back({location.register_name, location.index, true});
          call.operandSizes.push_back(1);
          call.operandIndexed.push_back(1);
          matched = &entry;
        }
      } else if (entry.code == kParameter) {
        // Each parameter is evaluated with the circuit but no gate parameters.
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, none);
        if (!value.ok) return Fail(kArithmeticExpressionError, token.text.size());
        call.parameters.push_back(value.value);
        matched = &entry;
      } else if (entry.code == kIndexExpression && node == N4) {
        // An index set's "{" starts an index too, and so does a range without its start.
        if (token.kind != TokenLeftBrace && token.kind != TokenColon &&
            std::find(expressionStartKinds.begin(), expressionStartKinds.end(), token.kind) ==
                expressionStartKinds.end()) {
          // This entry does not match; the next one, TokenNone, ends N4 without a match.
          continue;
        }
        // The index's first token is pushed back and a made-up [ token is handed to
        // ParseIndexOperand, which reads the index afresh with the register's size.
        UngetString(token.text);
        QASMToken bracket{"[", TokenLeftBracket, 0};
        const IndexOperand selected = ParseIndexOperand(&circuit, bracket, FindQubitRegisterSize(call.registerName));
        if (!selected.ok) {
          return Fail(selected.refused_index ? kInvalidArrayIndex : kNonNegativeIntegerExpected, bracket.text.size());
        }
        // The bare-name placeholder gives way to one indexed reference per selected index: q[{0,
        // 2}] becomes two references with size 2.
        call.operands.pop_back();
        call.operandSizes.pop_back();
        call.operandIndexed.pop_back();
        for (int64_t index : selected.indices) call.operands.push_back({call.registerName, index, true});
        call.operandSizes.push_back(static_cast<int64_t>(selected.indices.size()));
        call.operandIndexed.push_back(1);
        // Pushing ] back lets the walker's next read match N8's TokenRightBracket.
        UngetString("]");
        matched = &entry;
      } else if (token.kind == entry.code) {
        matched = &entry;
      }
      if (matched != nullptr) break;
    }
    if (matched == nullptr) {
      // The unmatched token is pushed back before the failure is reported.
      UngetString(token.text);
      return Fail(kMissingArguments, token.text.size());
    }
    if (matched->next == Accept) break;
    node = matched->next;
    ReadNext(*this, token);
    if (token.kind == TokenEndOfInput) return Fail(kUnexpectedEndOfFile);
  }
  // errorCode is cleared once the walk reaches Accept.
  errorCode = 0;
  call.kind = CallKind(kind, gateName);
  // Without operands: barrier on every qubit, gphase on none; any other gate needs its qubits.
  if (call.operandSizes.empty()) {
    const OpenQASMGateWord* word = FindOpenQASMGateWord(call.kind);
    if (word != nullptr && word->route == GateRoute::Barrier && call.parameters.empty()) {
      // A barrier with no operands or parameters covers qubits 0 to num_qubits - 1 and goes to
      // DispatchGuarded rather than ApplyGateModifiers.
      for (uint64_t q = 0; q < circuit.num_qubits; ++q) call.qubits.push_back(static_cast<int64_t>(q));
      call.operandSizes = {static_cast<int64_t>(circuit.num_qubits)};
      return circuit_builder.DispatchGuarded(circuit, call);
    }
    if (word == nullptr || word->route != GateRoute::GlobalPhase) {
      UngetString(";");
      return Fail(kMissingArguments, 1);
    }
    // The global-phase gate keeps a single operand entry of size 0 and no qubits.
    call.operandSizes = {0};
    return circuit_builder.ApplyGateModifiers(circuit, call);
  }
  call.gateName = gateName;
  call.modifiers = modifiers;

  // Whole registers become one reference per element.
  std::vector<OperandRef> expanded;
  // at indexes the first reference of operand n, since entry n of operandSizes covers that many
  // consecutive references.
  size_t at = 0;
  for (size_t n = 0; n < call.operandSizes.size(); ++n) {
    const OperandRef& first = call.operands[at];
    const int64_t size = FindQubitRegisterSize(first.registerName);
    // An unindexed name of a register wider than one expands to every element: q of size 3 gives
    // q[0], q[1], q[2].
    if (call.operandSizes[n] == 1 && call.operandIndexed[n] == 0 && size > 1) {
      for (int64_t k = 0; k < size; ++k) expanded.push_back({first.registerName, k, true});
      call.operandSizes[n] = size;
      call.operandIndexed[n] = 1;
      at += 1;
      continue;
    }
    for (int64_t k = 0; k < call.operandSizes[n]; ++k) expanded.push_back(call.operands[at + k]);
    at += static_cast<size_t>(call.operandSizes[n]);
  }
  call.operands = std::move(expanded);
  for (const OperandRef& operand : call.operands) {
    const OperandIndex qubit =
        ParseQubitOperand(circuit, operand.registerName, static_cast<uint64_t>(operand.indexed ? operand.index : 0));
    if (!qubit.ok) return false;
    call.qubits.push_back(qubit.index);
  }
  return circuit_builder.ApplyGateModifiers(circuit, call);
}

}  // namespace zentrix
