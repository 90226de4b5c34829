// The angle evaluator's levels: operands become radians, results angles again;
// the bitwise operators and "++" are refused.
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_level_walk.hpp"

namespace zentrix {

namespace {


// True is one radian and false the default angle, so a truth value can take part in further angle
// arithmetic.
AngleValue AngleTruth(bool value) { return value ? AngleValue::FromDouble(1.0) : AngleValue{}; }

// Truth is judged on the radian value, so any nonzero angle counts as true.
bool IsTrue(const AngleValue& angle) { return angle.ToDouble() != 0.0; }

// g = -r or !r reduced into one period, written back at the operand's own size.
AngleValue Rescaled(const AngleValue& operand, double radians) {
  // std::fmod keeps the sign of its dividend, so a negative remainder is moved up by one period.
  // For example, with a period of 2π and radians of -π/2, g becomes 3π/2, and an 8-bit operand
  // gets a fraction of 256 * 0.75 = 192.
  double g = std::fmod(radians, operand.period);
  if (g < 0) g += operand.period;
  // The result is a copy of the operand, so the operand's size and period carry over into the
  // result.
  AngleValue result = operand;
  result.fraction = DoubleToUInt64Bits(std::pow(2.0, static_cast<double>(operand.size)) * g / operand.period);
  return result;
}

// A refused "&", "^" or "|" after an operand: its right operand is read first.
void RefuseBitwise(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  // The right operand is read at the level just below the refused operator, matching the
  // precedence: "&" reads an equality, "^" a bit-and level and "|" an xor-and level.
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenAmpersand) {
    RefuseAfterOperand(reader, [&] { ParseAngleEquality(reader, circuit, parameters); }, 48, kThisDatatype);
  }
  if (kind == TokenCaret) {
    RefuseAfterOperand(reader, [&] { ParseAngleBitAnd(reader, circuit, parameters); }, 48, kThisDatatype);
  }
  if (kind == TokenBar) {
    RefuseAfterOperand(reader, [&] { ParseAngleBitXorAnd(reader, circuit, parameters); }, 48, kThisDatatype);
  }
}

}  // namespace

AngleValue NegateAngle(const AngleValue& angle) { return Rescaled(angle, -angle.ToDouble()); }

EvaluationResult<AngleValue> EvaluateAngleExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                     const GateParameters& gateParameters) {
  const EvaluationResult<AngleValue> result = RunEvaluatorEntry<AngleValue>(reader, token, [&] {
    // Logical or is the entry level. Its result is 1 or 0 radians, computed from the truth of both
    // sides.
    return LeftAssociative<AngleValue>(reader, circuit, gateParameters, ParseAngleLogicalAnd, {TokenLogicalOr},
                                       [](int32_t, const AngleValue& a, const AngleValue& b) {
                                         return AngleTruth(IsTrue(a) || IsTrue(b));
                                       });
  });
  return result;
}

AngleValue ParseAngleLogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  AngleValue left = ParseAngleEquality(reader, circuit, parameters);
  // The refusal check follows every equality operand, so a bitwise operator placed between "&&"
  // operands is refused as well.
  RefuseBitwise(reader, circuit, parameters);
  while (reader.currentToken.kind == TokenLogicalAnd) {
    reader.NextToken();
    const AngleValue right = ParseAngleEquality(reader, circuit, parameters);
    RefuseBitwise(reader, circuit, parameters);
    left = AngleTruth(IsTrue(left) && IsTrue(right));
  }
  return left;
}

// This is the right-operand reader for a refused "|": it refuses any "&" or "^" chained after its
// operand.
AngleValue ParseAngleBitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const AngleValue left = ParseAngleEquality(reader, circuit, parameters);
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenAmpersand || kind == TokenCaret) RefuseBitwise(reader, circuit, parameters);
  return left;
}

// This is the right-operand reader for a refused "^": it refuses any "&" chained after its
// operand.
AngleValue ParseAngleBitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const AngleValue left = ParseAngleEquality(reader, circuit, parameters);
  if (reader.currentToken.kind == TokenAmpersand) RefuseBitwise(reader, circuit, parameters);
  return left;
}

AngleValue ParseAngleEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<AngleValue>(reader, circuit, parameters, ParseAngleComparison, {TokenEqual, TokenNotEqual},
                                     [](int32_t kind, const AngleValue& a, const AngleValue& b) {
                                       // Equality compares radians approximately, so two angles
                                       // stored at different sizes can still compare equal.
                                       const bool equal = ApproximatelyEqual(a.ToDouble(), b.ToDouble());
                                       return AngleTruth(kind == TokenEqual ? equal : !equal);
                                     });
}

AngleValue ParseAngleComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<AngleValue>(reader, circuit, parameters, ParseAngleAdditiveShift,
                                     {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual},
                                     [](int32_t kind, const AngleValue& left, const AngleValue& right) {
                                       const double a = left.ToDouble();
                                       const double b = right.ToDouble();
                                       switch (kind) {
                                         case TokenLess: return AngleTruth(a < b);
                                         case TokenLessEqual: return AngleTruth(a <= b);
                                         case TokenGreater: return AngleTruth(a > b);
                                         default: return AngleTruth(a >= b);
                                       }
                                     });
}

AngleValue ParseAngleAdditiveShift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  AngleValue left = ParseAngleMultiplicative(reader, circuit, parameters);
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    // "++" is tested before "+" and "-" so that it is refused rather than taken as an addition.
    if (kind == TokenIncrement) {
      reader.NextToken();
      RaiseEvaluationError(reader, 48, kBinDatatype);
    }
    if (kind != TokenPlus && kind != TokenMinus) break;
    reader.NextToken();
    const double b = ParseAngleMultiplicative(reader, circuit, parameters).ToDouble();
    const double a = left.ToDouble();
    left = AngleValue::FromDouble(kind == TokenPlus ? a + b : a - b);
  }
  // Shifts are only read once the additive loop ends, so "a + b << 2" shifts the sum.
  while (IsOneOf(reader.currentToken.kind, {TokenShiftLeft, TokenShiftRight})) {
    const bool toLeft = reader.currentToken.kind == TokenShiftLeft;
    reader.NextToken();
    // The count is reduced modulo 64, so a shift of 65 acts as a shift of 1.
    const uint64_t count = ParseUInt64Additive(reader, circuit, parameters) % 64;
    // The truncated radians (0 to 6) are shifted as a raw fraction.
    const uint64_t k = DoubleToUInt64Bits(left.ToDouble());
    // The result starts from a default angle, so the left operand's size is not kept.
    AngleValue shifted;
    shifted.fraction = toLeft ? k << count : k >> count;
    left = shifted;
  }
  return left;
}

AngleValue ParseAngleMultiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<AngleValue>(reader, circuit, parameters, ParseAnglePower,
                                     {TokenStar, TokenSlash, TokenPercent},
                                     [](int32_t kind, const AngleValue& left, const AngleValue& right) {
                                       const double a = left.ToDouble();
                                       const double b = right.ToDouble();
                                       // Non-finite results become the half turn through FromDouble.
                                       if (kind == TokenStar) return AngleValue::FromDouble(a * b);
                                       if (kind == TokenSlash) return AngleValue::FromDouble(a / b);
                                       // std::remainder rounds the quotient to nearest, so the
                                       // result can be negative: remainder(5, 3) is -1.
                                       return AngleValue::FromDouble(std::remainder(a, b));
                                     });
}

AngleValue ParseAnglePower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const AngleValue base = ParseAngleUnary(reader, circuit, parameters);
  // The exponent is read by recursion, which makes power right-associative: 2 ** 3 ** 2 is 2 ** 9.
  if (reader.currentToken.kind != TokenPower) return base;
  reader.NextToken();
  NestingLevel level(reader);
  const AngleValue exponent = ParseAnglePower(reader, circuit, parameters);
  return AngleValue::FromDouble(std::pow(base.ToDouble(), exponent.ToDouble()));
}

AngleValue ParseAngleUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  while (reader.currentToken.kind == TokenPlus) reader.NextToken();
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenTilde) RaiseEvaluationError(reader, 48, kBinDatatype);
  if (kind != TokenMinus && kind != TokenExclamation) return ParseAnglePrimary(reader, circuit, parameters);
  reader.NextToken();
  NestingLevel level(reader);
  const AngleValue operand = ParseAngleUnary(reader, circuit, parameters);
  const double r = operand.ToDouble();
  // "!" gives 1 radian for a zero operand and 0 otherwise. Both it and "-" are written back at the
  // operand's own size. For example, an 8-bit π (fraction 128) negates to fmod(-π, 2π) + 2π = π,
  // which is fraction 128 again.
  return kind == TokenMinus ? NegateAngle(operand) : Rescaled(operand, r == 0.0 ? 1.0 : 0.0);
}

}  // namespace zentrix
