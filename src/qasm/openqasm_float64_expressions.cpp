// The float64 evaluator's levels: the interpreter's general numeric evaluator.
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_level_walk.hpp"

namespace zentrix {

namespace {

// Logical and comparison results become 1.0 or 0.0 so they can feed further arithmetic.
double FloatTruth(bool value) { return value ? 1.0 : 0.0; }

// A plain numeric conversion, not a reinterpretation: bits 6 give 6.0, and patterns above 2^53
// round, so 2^64-1 gives 18446744073709551616.0.
double Pattern(uint64_t bits) { return static_cast<double>(bits); }

}  // namespace

// Lowest-precedence entry; each level calls the next tighter one: logical or, logical and, |, ^,
// &, equality, comparison, shift, additive, multiplicative, power, unary, primary.
EvaluationResult<double> EvaluateFloat64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                   const GateParameters& gateParameters) {
  return RunEvaluatorEntry<double>(reader, token, [&] {
    // The combiner receives both values, so both sides are always parsed; any non-zero operand
    // counts as true.
    return LeftAssociative<double>(reader, circuit, gateParameters, ParseFloat64LogicalAnd, {TokenLogicalOr},
                           [](int32_t, double a, double b) { return FloatTruth(a != 0.0 || b != 0.0); });
  });
}

double ParseFloat64LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64BitOr, {TokenLogicalAnd},
                         [](int32_t, double a, double b) { return FloatTruth(a != 0.0 && b != 0.0); });
}

double ParseFloat64BitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64BitXor, {TokenBar},
                                 [](int32_t, double a, double b) {
                                   // Bitwise operators work on DoubleToUInt64Bits of each operand
                                   // and return the result through Pattern, so the result is the
                                   // pattern's integer value.
                                   return Pattern(DoubleToUInt64Bits(a) | DoubleToUInt64Bits(b));
                                 });
}

double ParseFloat64BitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64BitAnd, {TokenCaret},
                         [](int32_t, double a, double b) {
                           return Pattern(DoubleToUInt64Bits(a) ^ DoubleToUInt64Bits(b));
                         });
}

double ParseFloat64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64Equality, {TokenAmpersand},
                         [](int32_t, double a, double b) {
                           return Pattern(DoubleToUInt64Bits(a) & DoubleToUInt64Bits(b));
                         });
}

double ParseFloat64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64Comparison, {TokenEqual, TokenNotEqual},
                         [](int32_t kind, double a, double b) {
                           // Equality uses ApproximatelyEqual rather than ==, so values within its
                           // tolerance compare equal and != is its exact negation.
                           const bool equal = ApproximatelyEqual(a, b);
                           return FloatTruth(kind == TokenEqual ? equal : !equal);
                         });
}

// Comparisons chain left to right: 3 > 2 > 1 is (3 > 2) > 1, that is 1.0 > 1, giving 0.0.
double ParseFloat64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64Shift,
                         {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual},
                         [](int32_t kind, double a, double b) {
                           switch (kind) {
                             case TokenLess: return FloatTruth(a < b);
                             case TokenLessEqual: return FloatTruth(a <= b);
                             case TokenGreater: return FloatTruth(a > b);
                             default: return FloatTruth(a >= b);
                           }
                         });
}

double ParseFloat64Shift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  // The left operand is a whole additive expression, so shifts bind looser than + and -.
  double left = ParseFloat64Additive(reader, circuit, parameters);
  while (reader.currentToken.kind == TokenShiftLeft || reader.currentToken.kind == TokenShiftRight) {
    const bool toHigh = reader.currentToken.kind == TokenShiftLeft;
    reader.NextToken();
    // The count is read at the unsigned additive level and taken modulo 64, so x << 65 shifts by
    // 1.
    const uint64_t count = ParseUInt64Additive(reader, circuit, parameters) % 64;
    const uint64_t bits = DoubleToUInt64Bits(left);
    left = Pattern(toHigh ? bits << count : bits >> count);
  }
  return left;
}

double ParseFloat64Additive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  double left = ParseFloat64Multiplicative(reader, circuit, parameters);
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    // An increment after an operand is consumed and then reported as error 48.
    if (kind == TokenIncrement) {
      reader.NextToken();
      RaiseEvaluationError(reader, 48, "operator not supported for bin datatype.\n");
    }
    if (kind != TokenPlus && kind != TokenMinus) return left;
    reader.NextToken();
    const double right = ParseFloat64Multiplicative(reader, circuit, parameters);
    left = kind == TokenPlus ? left + right : left - right;
  }
}

double ParseFloat64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<double>(reader, circuit, parameters, ParseFloat64Power, {TokenStar, TokenSlash, TokenPercent},
                         [&reader](int32_t kind, double a, double b) {
                           if (kind == TokenStar) return a * b;
                           // A zero divisor for / or % only sets zero_divisor_seen; the operation
                           // still runs, giving an IEEE infinity or NaN.
                           if (b == 0.0) reader.zero_divisor_seen = true;
                           if (kind == TokenSlash) return a / b;
                           // % uses std::remainder, which rounds the quotient to nearest: 7 % 4
                           // gives 7 - 2*4 = -1, unlike mod(), which gives 3.
                           return std::remainder(a, b);
                         });
}

double ParseFloat64Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  // The base is a unary operand, so a negated base is raised whole: negative two to the power two
  // gives 4.
  const double base = ParseFloat64Unary(reader, circuit, parameters);
  if (reader.currentToken.kind != TokenPower) return base;
  reader.NextToken();
  NestingLevel level(reader);
  // Recursing for the exponent makes power right-associative: 2 to 3 to 2 is 2 to the 9th, which
  // is 512.
  const double exponent = ParseFloat64Power(reader, circuit, parameters);
  return std::pow(base, exponent);
}

double ParseFloat64Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    if (kind == TokenPlus) {
      reader.NextToken();
      continue;
    }
    // A leading + is skipped by the loop; -, ! and ~ apply to the next unary operand.
    if (kind != TokenMinus && kind != TokenExclamation && kind != TokenTilde) {
      return ParseFloat64Primary(reader, circuit, parameters);
    }
    reader.NextToken();
    NestingLevel level(reader);
    const double operand = ParseFloat64Unary(reader, circuit, parameters);
    if (kind == TokenMinus) return -operand;
    // Both ! and ~ give logical not: 1.0 when the operand is zero, else 0.0, so ~5 gives 0.0.
    return FloatTruth(operand == 0.0);
  }
}

}  // namespace zentrix
