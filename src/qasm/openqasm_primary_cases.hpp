#pragma once
// The cases that every typed primary reads alike (casts, "sizeof", the argument
// lists of built-in functions); each primary decides what the value becomes.
#include <cstdint>

#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {

// Raises code and text unless the current token is of kind.
void ExpectToken(OpenQASM& reader, int32_t kind, int32_t code, const char* text);

// From a cast keyword to its "(" (current on return): the optional width
// designator, read and ignored, or complex's "[float[n]]".
void ReadCastType(OpenQASM& reader, QuantumCircuit* circuit);

// A number literal's value (E21 when it does not convert); the token after it
// becomes current.
double ReadNumberLiteral(OpenQASM& reader);

// "sizeof" "(" name [index list] [, dimension] ")": the size of the chosen
// dimension (a qubit register's size for a register name); the token after ")"
// becomes current.
uint64_t ReadSizeOf(OpenQASM& reader, QuantumCircuit* circuit);

// The evaluation of a nested expression at the current token with a copy of the
// gate parameters, through evaluate(reader, circuit, token, parameters).
template <typename T>
using EvaluatorEntry = EvaluationResult<T> (*)(OpenQASM&, QuantumCircuit*, QASMToken&, const GateParameters&);

// At "(": advance, evaluate, then ")" (E7 "Missing )"); the token after ")"
// becomes current. A failed evaluation raises failCode with failText.
template <typename T>
T ParenthesisedArgument(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                        EvaluatorEntry<T> evaluate, int32_t failCode = 0,
                        const char* failText = "Error in arithmetic expression.\n") {
  reader.NextToken();
  const GateParameters copy = parameters;
  const EvaluationResult<T> inner = evaluate(reader, circuit, reader.currentToken, copy);
  if (!inner.ok) RaiseEvaluationError(reader, failCode, failText);
  reader.NextToken();
  ExpectToken(reader, TokenRightParen, 7, "Missing )");
  reader.NextToken();
  return inner.value;
}

// keyword "(" argument ")" of a one-argument function: E4 "Missing (" without
// "(", no code of its own when the argument fails.
template <typename T>
T FunctionArgument(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                   EvaluatorEntry<T> evaluate) {
  reader.NextToken();
  ExpectToken(reader, TokenLeftParen, 4, "Missing (");
  return ParenthesisedArgument<T>(reader, circuit, parameters, evaluate);
}

// The two arguments of "mod", "rotl" and "rotr" (E4 "Missing (.", E18 for a
// failed argument, E43 without ",", E7 without ")").
template <typename A, typename B>
struct ArgumentPair {
  A first;
  B second;
};

template <typename A, typename B>
ArgumentPair<A, B> FunctionArgumentPair(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                                        EvaluatorEntry<A> evaluateFirst, EvaluatorEntry<B> evaluateSecond) {
  reader.NextToken();
  ExpectToken(reader, TokenLeftParen, 4, "Missing (.");
  reader.NextToken();
  const GateParameters copy = parameters;
  const EvaluationResult<A> first = evaluateFirst(reader, circuit, reader.currentToken, copy);
  if (!first.ok) RaiseEvaluationError(reader, 18, "Invalid Parameter.");
  reader.NextToken();
  ExpectToken(reader, TokenComma, 43, "Comma expected.");
  reader.NextToken();
  const EvaluationResult<B> second = evaluateSecond(reader, circuit, reader.currentToken, copy);
  if (!second.ok) RaiseEvaluationError(reader, 18, "Invalid Parameter.");
  reader.NextToken();
  ExpectToken(reader, TokenRightParen, 7, "Missing )");
  reader.NextToken();
  return {first.value, second.value};
}

// "popcount" "(" bits ")": the number of set elements (E4 "Missing (.", E18,
// E7 as the two-argument functions).
uint64_t ReadPopcount(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters);

// The 64-bit pattern rotated toward the high end (left) or the low end by the
// amount modulo 64.
uint64_t Rotate64(uint64_t pattern, uint64_t amount, bool left);

inline bool IsOneArgumentFunction(int32_t kind) { return kind >= TokenSin && kind <= TokenLog; }

// The C library function of a one-argument function keyword ("ln" and "log"
// are both the natural logarithm); null for any other kind.
using RealFunction = double (*)(double);
RealFunction FindRealFunction(int32_t kind);

}  // namespace zentrix
