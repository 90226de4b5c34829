// One operand of a bit-string expression, and its built-in functions.
#include <algorithm>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Message for the built-in functions this evaluator refuses.
constexpr const char* kFunctionBinDatatype = "funcion not supported for bin datatype.\n";

// A name that is no variable spells a bit string: "1", "0" and "_" only.
BitArray LiteralBits(OpenQASM& reader, const std::string& text) {
  // The length limit is checked before the characters are scanned.
  CheckBitStringWidth(reader, text.size());
  for (const char c : text) {
    // Any character other than "0", "1" or "_" makes the name an invalid bit string, error 42.
    if (c != '0' && c != '1' && c != '_') RaiseEvaluationError(reader, 42, "Invalid data");
  }
  return BitArray::FromLiteralText(text);
}

BitArray ReadBits(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = ValuedVariable(reader, operand);
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  // An int or uint read whole (not through a list of positions) is checked against the bit-string
  // length limit by its declared width.
  if ((v.dataType == QASMDataType::Int || v.dataType == QASMDataType::UInt) && !multi) {
    CheckBitStringWidth(reader, v.width);
  }
  // Each read runs inside GuardedRead, which wraps storage access errors for the evaluator.
  return GuardedRead(reader, [&]() -> BitArray {
    switch (v.dataType) {
      case QASMDataType::Bit: return BitArray::FromBitVariable(reader, v, single, k, multi, positions);
      case QASMDataType::Bool: return BitArray::FromBoolVariable(v, single, k, multi, positions);
      case QASMDataType::Int: return v.ReadIntAsBitArray(k, multi, positions);
      case QASMDataType::UInt: return v.ReadUIntAsBitArray(k, multi, positions);
      case QASMDataType::Angle: return v.ReadAngleAsBitArray(k, multi, positions);
      // Floating types go through FromDouble; complex values contribute only their real part.
      case QASMDataType::Float32: return BitArray::FromDouble(0, v.Storage().GetFloat32(k));
      case QASMDataType::Float64: return BitArray::FromDouble(0, v.Storage().GetFloat64(k));
      case QASMDataType::Complex64: return BitArray::FromDouble(0, v.Storage().GetComplex64(k).real());
      // Complex128 and any remaining type land in this default.
      default: return BitArray::FromDouble(0, v.Storage().GetComplex128(k).real());
    }
  });
}

// Rotation inside the width by the amount modulo the width; the empty bit
// string comes back unchanged.
BitArray RotateBits(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters, bool left) {
  auto [bits, amount] = FunctionArgumentPair<BitArray, double>(reader, circuit, parameters,
                                                               EvaluateBitStringExpression,
                                                               EvaluateFloat64Expression);
  const uint64_t width = bits.bits.size();
  // The empty string returns before the modulo below, which would otherwise divide by zero.
  if (width == 0) return bits;
  // The amount is reduced modulo the width: width 5 and amount 7 give 2 places.
  const auto places = static_cast<int64_t>(DoubleToUInt64Bits(amount) % width);
  // rotl moves elements toward higher indices ([a,b,c,d,e] by 2 gives [d,e,a,b,c]); rotr moves
  // them toward lower ones ([c,d,e,a,b]).
  const auto middle = left ? bits.bits.end() - places : bits.bits.begin() + places;
  std::rotate(bits.bits.begin(), middle, bits.bits.end());
  return bits;
}

}  // namespace

BitArray ParseBitStringRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit,
                                      const GateParameters& gateParameters) {
  return RotateBits(reader, circuit, gateParameters, true);
}

BitArray ParseBitStringRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit,
                                       const GateParameters& gateParameters) {
  return RotateBits(reader, circuit, gateParameters, false);
}

BitArray ParseBitStringPrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  const int32_t kind = reader.currentToken.kind;
  // One-argument functions are refused only after their "(" has been checked.
  if (IsOneArgumentFunction(kind)) {
    reader.NextToken();
    ExpectToken(reader, TokenLeftParen, 4, "Missing (");
    RaiseEvaluationError(reader, kFeatureNotSupported, kFunctionBinDatatype);
  }
  switch (kind) {
    case TokenNumber: {
      return BitArray::FromDouble(0, ReadNumberLiteral(reader));
    }
    case TokenLeftParen:
      // A parenthesised operand is a full bit-string expression starting again at the loosest
      // level.
      return ParenthesisedArgument<BitArray>(reader, circuit, gateParameters, EvaluateBitStringExpression);
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters, true);
      // A name with no variable behind it is read as a bit-string literal such as "10_1".
      return operand.variable == nullptr ? LiteralBits(reader, operand.literal_text) : ReadBits(reader, operand);
    }
    case TokenMeasure: {
      // A measurement inside an expression yields a temporary bit variable that is read whole.
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      return GuardedRead(reader, [&] { return BitArray::FromBitVariable(reader, temporary, false, 0, false, {}); });
    }
    case TokenPi:
    case TokenTau:
      reader.NextToken();
      // pi and tau have no bit-string form and are refused after their token is consumed.
      RaiseEvaluationError(reader, 42, "Data type not supported");
    case TokenEuler: reader.NextToken(); return BitArray::FromDouble(0, 2.718281828459045);
    // false and true become one-element strings.
    case TokenFalse: reader.NextToken(); return BitArray{{0}};
    case TokenTrue: reader.NextToken(); return BitArray{{1}};
    case TokenMod: RaiseEvaluationError(reader, kFeatureNotSupported, kFunctionThisDatatype);
    // The popcount result is rebuilt from its integer value.
    case TokenPopcount: return BitArray::FromInteger(ReadPopcount(reader, circuit, gateParameters));
    case TokenRotr: return ParseBitStringRotateRightCall(reader, circuit, gateParameters);
    case TokenRotl: return ParseBitStringRotateLeftCall(reader, circuit, gateParameters);
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      // No cast changes, widens or narrows the bit string.
      ReadCastType(reader, circuit);
      // The cast type is read and then ignored; only the parenthesised operand is evaluated.
      return ParenthesisedArgument<BitArray>(reader, circuit, gateParameters, EvaluateBitStringExpression);
    case TokenReal:
    case TokenImag:
      // The argument of real or imag is evaluated as a complex expression first, so its errors
      // come before the refusal.
      FunctionArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
      RaiseEvaluationError(reader, kFeatureNotSupported, kFunctionBinDatatype);
    case TokenSizeof:
      ReadSizeOf(reader, circuit);
      RaiseEvaluationError(reader, kFeatureNotSupported, kFunctionThisDatatype);
    default: RaiseEvaluationError(reader, 0, "Unexpected token");
  }
}

}  // namespace zentrix
