#pragma once
// The level walk every typed evaluator shares: a left-associative loop over the
// operators of one level, and the refusal of an operator after its right
// operand has been read (side effects of that operand included).
#include <algorithm>
#include <initializer_list>

#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {

template <typename T>
using LevelFunction = T (*)(OpenQASM&, QuantumCircuit*, const GateParameters&);

// left = next; while the current token is one of kinds: advance, right = next,
// left = combine(kind, left, right).
template <typename T, typename Combine>
T LeftAssociative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                  LevelFunction<T> next, std::initializer_list<int32_t> kinds, Combine combine) {
  T left = next(reader, circuit, parameters);
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) return left;
    reader.NextToken();
    T right = next(reader, circuit, parameters);
    left = combine(kind, std::move(left), std::move(right));
  }
}

// Advances past the refused operator, reads its right operand with operand
// (its value is dropped), then raises code and text.
template <typename Operand>
[[noreturn]] void RefuseAfterOperand(OpenQASM& reader, Operand operand, int32_t code, const char* text) {
  reader.NextToken();
  operand();
  RaiseEvaluationError(reader, code, text);
}

inline bool IsOneOf(int32_t kind, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace zentrix
