// The unsigned 64-bit evaluator's levels. Its additive level reads the shift
// counts of every evaluator.
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_level_walk.hpp"

namespace zentrix {

namespace {

uint64_t UIntTruth(bool value) { return value ? 1 : 0; }

}  // namespace

EvaluationResult<uint64_t> EvaluateUInt64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                    const GateParameters& gateParameters) {
  return RunEvaluatorEntry<uint64_t>(reader, token, [&] {
    return LeftAssociative<uint64_t>(reader, circuit, gateParameters, ParseUInt64LogicalAnd, {TokenLogicalOr},
                           [](int32_t, uint64_t a, uint64_t b) { return UIntTruth(a != 0 || b != 0); });
  });
}

uint64_t ParseUInt64LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64BitOr, {TokenLogicalAnd},
                         [](int32_t, uint64_t a, uint64_t b) { return UIntTruth(a != 0 && b != 0); });
}

uint64_t ParseUInt64BitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64BitXor, {TokenBar},
                         [](int32_t, uint64_t a, uint64_t b) { return a | b; });
}

uint64_t ParseUInt64BitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64BitAnd, {TokenCaret},
                         [](int32_t, uint64_t a, uint64_t b) { return a ^ b; });
}

uint64_t ParseUInt64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64Equality, {TokenAmpersand},
                         [](int32_t, uint64_t a, uint64_t b) { return a & b; });
}

uint64_t ParseUInt64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64Comparison, {TokenEqual, TokenNotEqual},
                         [](int32_t kind, uint64_t a, uint64_t b) {
                           return UIntTruth(kind == TokenEqual ? a == b : a != b);
                         });
}

uint64_t ParseUInt64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64Shift,
                         {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual},
                         [](int32_t kind, uint64_t a, uint64_t b) {
                           switch (kind) {
                             case TokenLess: return UIntTruth(a < b);
                             case TokenLessEqual: return UIntTruth(a <= b);
                             case TokenGreater: return UIntTruth(a > b);
                             default: return UIntTruth(a >= b);
                           }
                         });
}

uint64_t ParseUInt64Shift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64Additive, {TokenShiftLeft, TokenShiftRight},
                         [](int32_t kind, uint64_t a, uint64_t b) {
                           return kind == TokenShiftLeft ? a << (b % 64) : a >> (b % 64);
                         });
}

uint64_t ParseUInt64Additive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  uint64_t left = ParseUInt64Multiplicative(reader, circuit, parameters);
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    if (kind == TokenIncrement) {
      reader.NextToken();
      RaiseEvaluationError(reader, 48, "operator not supported for bin datatype.\n");
    }
    if (kind != TokenPlus && kind != TokenMinus) return left;
    reader.NextToken();
    const uint64_t right = ParseUInt64Multiplicative(reader, circuit, parameters);
    left = kind == TokenPlus ? left + right : left - right;
  }
}

uint64_t ParseUInt64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<uint64_t>(reader, circuit, parameters, ParseUInt64Power, {TokenStar, TokenSlash, TokenPercent},
                         [&reader](int32_t kind, uint64_t a, uint64_t b) -> uint64_t {
                           if (kind == TokenStar) return a * b;
                           if (kind == TokenSlash) {
                             // An integer division by zero would end the process.
                             if (b == 0) RaiseEvaluationError(reader, 20, "Divide by zero.\n");
                             return a / b;
                           }
                           return DoubleToUInt64Bits(
                               std::remainder(static_cast<double>(a), static_cast<double>(b)));
                         });
}

uint64_t ParseUInt64Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const uint64_t base = ParseUInt64Unary(reader, circuit, parameters);
  if (reader.currentToken.kind != TokenPower) return base;
  reader.NextToken();
  NestingLevel level(reader);
  const uint64_t exponent = ParseUInt64Power(reader, circuit, parameters);
  return DoubleToUInt64Bits(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

uint64_t ParseUInt64Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  bool negate = false;
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    if (kind == TokenPlus || kind == TokenMinus) {
      if (kind == TokenMinus) negate = !negate;
      reader.NextToken();
      continue;
    }
    uint64_t value = 0;
    if (kind == TokenExclamation || kind == TokenTilde) {
      reader.NextToken();
      NestingLevel level(reader);
      const uint64_t operand = ParseUInt64Unary(reader, circuit, parameters);
      value = kind == TokenExclamation ? UIntTruth(operand == 0) : ~operand;
    } else {
      value = ParseUInt64Primary(reader, circuit, parameters);
    }
    return negate ? uint64_t{0} - value : value;
  }
}

}  // namespace zentrix
