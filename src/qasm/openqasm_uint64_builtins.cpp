// The built-in functions, casts, "real", "imag" and "sizeof" of an unsigned
// 64-bit expression.
#include <cmath>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

uint64_t Rotate(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters, bool left) {
  const auto [value, amount] = FunctionArgumentPair<double, double>(reader, circuit, parameters,
                                                                    EvaluateFloat64Expression,
                                                                    EvaluateFloat64Expression);
  return Rotate64(DoubleToUInt64Bits(value), DoubleToUInt64Bits(amount), left);
}

}  // namespace

uint64_t ParseRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, true);
}

uint64_t ParseRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, false);
}

uint64_t ParseUInt64BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  const int32_t kind = reader.currentToken.kind;
  if (const RealFunction function = FindRealFunction(kind)) {
    const uint64_t x = FunctionArgument<uint64_t>(reader, circuit, gateParameters, EvaluateUInt64Expression);
    // "ceiling" and "floor" of an integer give it back exactly, beyond 2^53 too.
    if (kind == TokenCeiling || kind == TokenFloor) return x;
    return DoubleToUInt64Bits(function(static_cast<double>(x)));
  }
  switch (kind) {
    case TokenMod: {
      const auto [a, b] = FunctionArgumentPair<double, double>(reader, circuit, gateParameters,
                                                               EvaluateFloat64Expression, EvaluateFloat64Expression);
      return DoubleToUInt64Bits(std::fmod(a, b));
    }
    case TokenPopcount: return ReadPopcount(reader, circuit, gateParameters);
    case TokenRotl: return ParseRotateLeftCall(reader, circuit, gateParameters);
    case TokenRotr: return ParseRotateRightCall(reader, circuit, gateParameters);
    case TokenReal:
    case TokenImag: {
      const Complex128 z = FunctionArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
      return DoubleToUInt64Bits(kind == TokenReal ? z.real() : z.imag());
    }
    case TokenSizeof: return ReadSizeOf(reader, circuit);
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      // A cast changes nothing: the operand's value is the value.
      ReadCastType(reader, circuit);
      return ParenthesisedArgument<uint64_t>(reader, circuit, gateParameters, EvaluateUInt64Expression);
    default: RaiseEvaluationError(reader, 0, "Unexpected token");
  }
}

}  // namespace zentrix
