/*
 * Shared readers for the pieces of typed expression primaries: the one-argument function table,
 * cast types, number literals, "sizeof", "popcount" and 64-bit rotation. Each one works on
 * reader.currentToken and moves on with NextToken. Syntax and evaluation failures are reported
 * through RaiseEvaluationError with a numeric code and message rather than through a returned
 * status.
 */
#include "qasm/openqasm_primary_cases.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "foundation/integer_conversion.hpp"
#include "qasm/bit_array.hpp"

namespace zentrix {

namespace {

// Searched linearly by FindRealFunction, so a kind that appears in no entry gives null.
constexpr std::array<std::pair<int32_t, RealFunction>, 13> kRealFunctions = {{
    {TokenSin, [](double x) { return std::sin(x); }},
    {TokenCos, [](double x) { return std::cos(x); }},
    {TokenTan, [](double x) { return std::tan(x); }},
    {TokenLn, [](double x) { return std::log(x); }},
    {TokenExp, [](double x) { return std::exp(x); }},
    {TokenSqrt, [](double x) { return std::sqrt(x); }},
    {TokenCbrt, [](double x) { return std::cbrt(x); }},
    {TokenAsin, [](double x) { return std::asin(x); }},
    {TokenAcos, [](double x) { return std::acos(x); }},
    {TokenAtan, [](double x) { return std::atan(x); }},
    {TokenCeiling, [](double x) { return std::ceil(x); }},
    {TokenFloor, [](double x) { return std::floor(x); }},
    {TokenLog, [](double x) { return std::log(x); }},
}};

}  // namespace

RealFunction FindRealFunction(int32_t kind) {
  for (const auto& [keyword, function] : kRealFunctions) {
    if (keyword == kind) return function;
  }
  return nullptr;
}

void ExpectToken(OpenQASM& reader, int32_t kind, int32_t code, const char* text) {
  if (reader.currentToken.kind != kind) RaiseEvaluationError(reader, code, text);
}

// For complex, the accepted forms are "complex[float]" and "complex[float[n]]". For the other cast
// keywords, a failed width designator is raised only when its error code is 12; any other failure
// is passed over.
void ReadCastType(OpenQASM& reader, QuantumCircuit* circuit) {
  const bool complexType = reader.currentToken.kind == TokenComplex;
  reader.NextToken();
  if (reader.currentToken.kind == TokenLeftBracket) {
    if (complexType) {
      reader.NextToken();
      ExpectToken(reader, TokenFloat, 46, "float keyword expected.\n");
      reader.NextToken();
      if (reader.currentToken.kind == TokenLeftBracket) {
        if (!reader.ParseWidthDesignator(circuit, reader.currentToken).ok) {
          RaiseEvaluationError(reader, 12, "non negative number expected.\n");
        }
        reader.NextToken();
      }
      ExpectToken(reader, TokenRightBracket, 11, "Right square bracket is expected.\n");
    } else if (!reader.ParseWidthDesignator(circuit, reader.currentToken).ok &&
               reader.errorCode == 12) {
      RaiseEvaluationError(reader, 12, "non negative number expected.\n");
    }
    reader.NextToken();
  }
  ExpectToken(reader, TokenLeftParen, 4, "Missing (");
}

double ReadNumberLiteral(OpenQASM& reader) {
  const FloatLiteral literal = reader.ParseFloatLiteral(reader.currentToken);
  if (!literal.ok) RaiseEvaluationError(reader, 21, "Error in converting double.\n");
  reader.NextToken();
  return literal.value;
}

// A qubit register name is tried first; a negative size from FindQubitRegisterSize means there is
// no such register. For an array, each expression in the bracketed index list uses up one
// dimension, and an optional ", d" adds d more. Example with dimensions {2,3,4}: "sizeof(a)" gives
// 2, while "sizeof(a[1], 1)" uses dimension 1 + 1 = 2 and gives 4.
uint64_t ReadSizeOf(OpenQASM& reader, QuantumCircuit* circuit) {
  reader.NextToken();
  ExpectToken(reader, TokenLeftParen, 4, "Missing (.");
  reader.NextToken();
  ExpectToken(reader, TokenIdentifier, 65, "Array name expected.");
  const std::string name = reader.currentToken.text;
  const int64_t qubits = reader.FindQubitRegisterSize(name);
  if (qubits >= 0) {
    reader.NextToken();
    ExpectToken(reader, TokenRightParen, 7, "Missing )");
    reader.NextToken();
    return static_cast<uint64_t>(qubits);
  }
  const QASMVariable* variable = reader.FindScopedVariable(name);
  if (variable == nullptr || variable->dimensions.empty()) RaiseEvaluationError(reader, 65, "Array name expected.");
  uint64_t dimension = 0;
  const GateParameters none;
  reader.NextToken();
  if (reader.currentToken.kind == TokenLeftBracket) {
    do {
      reader.NextToken();
      // An index that fails to evaluate ends the list without being counted, and "]" is then
      // expected at the current token.
      if (!EvaluateFloat64Expression(reader, circuit, reader.currentToken, none).ok) break;
      ++dimension;
      reader.NextToken();
    } while (reader.currentToken.kind == TokenComma);
    ExpectToken(reader, TokenRightBracket, 11, "Missing ]");
    reader.NextToken();
  }
  if (reader.currentToken.kind == TokenComma) {
    reader.NextToken();
    const EvaluationResult<double> extra = EvaluateFloat64Expression(reader, circuit, reader.currentToken, none);
    // A failed extra expression leaves the dimension as the index list made it.
    if (extra.ok) dimension += DoubleToUInt64Bits(extra.value);
    reader.NextToken();
  }
  ExpectToken(reader, TokenRightParen, 7, "Missing )");
  // The chosen dimension must lie within the array's rank: "sizeof(a, 3)" on a three-dimensional
  // array gives E41.
  if (dimension >= variable->dimensions.size()) RaiseEvaluationError(reader, 41, "Array index overflow");
  reader.NextToken();
  return static_cast<uint64_t>(variable->dimensions[dimension]);
}

uint64_t ReadPopcount(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  reader.NextToken();
  ExpectToken(reader, TokenLeftParen, 4, "Missing (.");
  const BitArray bits = ParenthesisedArgument<BitArray>(reader, circuit, parameters, EvaluateBitStringExpression, 18,
                                                        "Invalid Parameter.");
  // Only elements equal to 1 are counted; any other element value adds nothing.
  return static_cast<uint64_t>(std::count(bits.bits.begin(), bits.bits.end(), uint8_t{1}));
}

uint64_t Rotate64(uint64_t pattern, uint64_t amount, bool left) {
  // Amounts beyond the 64 bits wrap: 65 rotates by one place, -1 (2^64 - 1) by 63.
  const uint64_t n = amount % 64;
  // The zero case returns early because a shift by 64 bits is undefined in C++. Example: pattern 1
  // rotated by 1 gives 2 to the left and 0x8000000000000000 to the right.
  if (n == 0) return pattern;
  return left ? (pattern << n) | (pattern >> (64 - n)) : (pattern >> n) | (pattern << (64 - n));
}

}  // namespace zentrix
