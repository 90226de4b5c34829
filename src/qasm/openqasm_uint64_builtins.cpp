// The built-in functions, casts, "real", "imag" and "sizeof" of an unsigned
// 64-bit expression.
#include <array>
#include <cmath>
#include <utility>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

using RealFunction = double (*)(double);

// "ceiling" and "floor" of an integer give it back unchanged.
constexpr std::array<std::pair<int32_t, RealFunction>, 13> kTruncatedFunctions = {{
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
    {TokenCeiling, nullptr},
    {TokenFloor, nullptr},
    {TokenLog, [](double x) { return std::log(x); }},
}};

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
  for (const auto& [keyword, function] : kTruncatedFunctions) {
    if (keyword != kind) continue;
    const uint64_t x = FunctionArgument<uint64_t>(reader, circuit, gateParameters, EvaluateUInt64Expression);
    return function == nullptr ? x : DoubleToUInt64Bits(function(static_cast<double>(x)));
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
