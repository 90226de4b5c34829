// The built-in functions of a float64 expression.
#include <array>
#include <cmath>
#include <utility>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

using RealFunction = double (*)(double);

// One row per one-argument function keyword, from "sin" (113) to "log" (125).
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

double Rotate(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters, bool left) {
  const auto [value, amount] = FunctionArgumentPair<double, double>(reader, circuit, parameters,
                                                                    EvaluateFloat64Expression,
                                                                    EvaluateFloat64Expression);
  const uint64_t rotated = Rotate64(DoubleToUInt64Bits(value), DoubleToUInt64Bits(amount), left);
  return BitArray::FromInteger(rotated, 64).ToDouble();
}

}  // namespace

double ParseFloat64RotateLeft(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, true);
}

double ParseFloat64BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  const int32_t kind = reader.currentToken.kind;
  for (const auto& [keyword, function] : kRealFunctions) {
    if (keyword == kind) return function(FunctionArgument<double>(reader, circuit, gateParameters,
                                                                  EvaluateFloat64Expression));
  }
  switch (kind) {
    case TokenReal:
    case TokenImag: {
      const Complex128 z = FunctionArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
      return kind == TokenReal ? z.real() : z.imag();
    }
    case TokenMod: {
      const auto [a, b] = FunctionArgumentPair<double, double>(reader, circuit, gateParameters,
                                                               EvaluateFloat64Expression, EvaluateFloat64Expression);
      return std::fmod(a, b);
    }
    case TokenPopcount: return static_cast<double>(ReadPopcount(reader, circuit, gateParameters));
    case TokenRotl: return ParseFloat64RotateLeft(reader, circuit, gateParameters);
    case TokenRotr: return Rotate(reader, circuit, gateParameters, false);
    default: RaiseEvaluationError(reader, 0, "Unexpected token");
  }
}

}  // namespace zentrix
