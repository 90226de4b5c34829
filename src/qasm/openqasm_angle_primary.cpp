// One operand of an angle expression. Integers (int and uint variables, counts,
// rotations) become raw fractions; every other number is radians.
#include <algorithm>
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

bool AnySet(const BitArray& bits) {
  // A bit array counts as set when any of its bytes is nonzero.
  return std::any_of(bits.bits.begin(), bits.bits.end(), [](uint8_t b) { return b != 0; });
}

AngleValue Parenthesised(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return ParenthesisedArgument<AngleValue>(reader, circuit, parameters, EvaluateAngleExpression);
}

// Bit p of the fraction for each listed p (the first listed lowest); p at or
// beyond the angle's size is out of range.
uint64_t PickAngleBits(const AngleValue& angle, uint64_t size, const std::vector<int64_t>& positions) {
  // For example, positions {3, 0} on the fraction 0b1001 put bit 3 into result bit 0 and bit 0
  // into result bit 1, giving 3. Only the first 64 positions are used.
  uint64_t result = 0;
  for (size_t i = 0; i < positions.size() && i < 64; ++i) {
    const auto p = static_cast<uint64_t>(positions[i]);
    if (p >= size || p >= 64) throw std::out_of_range("Array index out of range");
    result |= ((angle.fraction >> p) & 1u) << i;
  }
  return result;
}

AngleValue ReadAngle(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = ValuedVariable(reader, operand);
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  return GuardedRead(reader, [&]() -> AngleValue {
    switch (v.dataType) {
      case QASMDataType::Bit:
        // A set bit or bool gives the raw fraction 1, the smallest angle, rather than one radian.
        return AngleValue::FromFraction(AnySet(BitArray::FromBitVariable(reader, v, single, k, multi, positions)) ? 1 : 0);
      case QASMDataType::Bool:
        return AngleValue::FromFraction(AnySet(BitArray::FromBoolVariable(v, single, k, multi, positions)) ? 1 : 0);
      case QASMDataType::Int:
        // A single int element is reinterpreted as unsigned, so -1 becomes the all-ones fraction.
        // A multi selection reads the chosen bits as an integer instead.
        return AngleValue::FromFraction(multi ? v.ReadIntAsBitArray(k, true, positions).ToInteger()
                                 : static_cast<uint64_t>(v.Storage().GetInt64(k)));
      case QASMDataType::UInt:
        return AngleValue::FromFraction(multi ? v.ReadUIntAsBitArray(k, true, positions).ToInteger() : v.Storage().GetUInt64(k));
      case QASMDataType::Float32: return AngleValue::FromFloat(v.Storage().GetFloat32(k));
      case QASMDataType::Float64: return AngleValue::FromDouble(v.Storage().GetFloat64(k));
      case QASMDataType::Complex64: return AngleValue::FromFloat(v.Storage().GetComplex64(k).real());
      case QASMDataType::Complex128: return AngleValue::FromDouble(v.Storage().GetComplex128(k).real());
      default: {
        const AngleValue stored = v.Storage().GetAngle(k);
        // A stored angle goes through radians, so its own size is converted. Bit picks index the
        // renormalised fraction but are range-checked against the stored size.
        const AngleValue renormalised = AngleValue::FromDouble(stored.ToDouble());
        return multi ? AngleValue::FromFraction(PickAngleBits(renormalised, stored.size, positions)) : renormalised;
      }
    }
  });
}

AngleValue Rotate(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters, bool left) {
  const auto [value, amount] = FunctionArgumentPair<double, double>(reader, circuit, parameters,
                                                                    EvaluateFloat64Expression,
                                                                    EvaluateFloat64Expression);
  // Both arguments are evaluated as doubles and truncated to integers before the rotation.
  return AngleValue::FromFraction(Rotate64(DoubleToUInt64Bits(value), DoubleToUInt64Bits(amount), left));
}

AngleValue BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const int32_t kind = reader.currentToken.kind;
  if (const RealFunction function = FindRealFunction(kind)) {
    // Real functions take their argument as an angle and apply the function to its radian value.
    const AngleValue x = FunctionArgument<AngleValue>(reader, circuit, parameters, EvaluateAngleExpression);
    return AngleValue::FromDouble(function(x.ToDouble()));
  }
  switch (kind) {
    case TokenReal:
    case TokenImag: {
      const Complex128 z = FunctionArgument<Complex128>(reader, circuit, parameters, EvaluateComplex128Expression);
      return AngleValue::FromDouble(kind == TokenReal ? z.real() : z.imag());
    }
    case TokenMod: {
      const auto [a, b] = FunctionArgumentPair<double, double>(reader, circuit, parameters,
                                                               EvaluateFloat64Expression, EvaluateFloat64Expression);
      // Unlike the "%" operator, which uses std::remainder, mod here uses std::fmod, so its result
      // keeps the sign of the dividend.
      return AngleValue::FromDouble(std::fmod(a, b));
    }
    case TokenPopcount: return AngleValue::FromFraction(ReadPopcount(reader, circuit, parameters));
    case TokenRotl: return ParseAngleRotateLeftCall(reader, circuit, parameters);
    case TokenRotr: return ParseAngleRotateRightCall(reader, circuit, parameters);
    default: RaiseEvaluationError(reader, 0, "Unexpected token");
  }
}

}  // namespace

AngleValue ParseAngleRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, true);
}

AngleValue ParseAngleRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit,
                                     const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, false);
}

AngleValue ParseAnglePrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  QASMToken& token = reader.currentToken;
  switch (token.kind) {
    case TokenNumber:
    case TokenPoint:  // .5
      // Number literals, including ones that start with a point, are read as radians.
      return AngleValue::FromDouble(ReadNumberLiteral(reader));
    case TokenLeftParen: return Parenthesised(reader, circuit, gateParameters);
    // π is half of the 64-bit fraction range. τ is a full turn, which wraps to the default angle.
    case TokenPi: reader.NextToken(); return AngleValue::FromFraction(uint64_t{1} << 63);
    case TokenTau: reader.NextToken(); return AngleValue{};
    case TokenEuler: reader.NextToken(); return AngleValue::FromDouble(2.718281828459045);
    // true is one radian, matching the truth values the comparison levels produce.
    case TokenTrue: reader.NextToken(); return AngleValue::FromDouble(1.0);
    case TokenFalse: reader.NextToken(); return AngleValue{};
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      // A cast never converts: its operand's angle is the value.
      ReadCastType(reader, circuit);
      return Parenthesised(reader, circuit, gateParameters);
    // sizeof yields a count, which becomes a raw fraction like any other integer.
    case TokenSizeof: return AngleValue::FromFraction(ReadSizeOf(reader, circuit));
    case TokenMeasure: {
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      // The measured result is read as a double and taken as radians.
      return AngleValue::FromDouble(
          GuardedRead(reader, [&] { return reader.GetVariableElementAsDouble(&temporary, false, 0, false, {}); }));
    }
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters);
      // A name that resolves to no variable carries its value in the operand's literal, which is
      // read as radians.
      return operand.variable == nullptr ? AngleValue::FromDouble(operand.literal) : ReadAngle(reader, operand);
    }
    default: break;
  }
  // The range from TokenSin to TokenRotl depends on the order of the token kinds. real and imag
  // lie outside that range and are listed on their own.
  if ((token.kind >= TokenSin && token.kind <= TokenRotl) || token.kind == TokenReal || token.kind == TokenImag) {
    return BuiltIn(reader, circuit, gateParameters);
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

}  // namespace zentrix
