// The built-in functions of a float64 expression.
#include <cmath>

#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

// Read and rotated as in an unsigned expression; the pattern reads back as a float64.
double Rotate(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters, bool left) {
  // Only the direction differs: left picks ParseRotateLeftCall, otherwise ParseRotateRightCall,
  // and either one consumes the whole call from the reader.
  const uint64_t rotated =
      left ? ParseRotateLeftCall(reader, circuit, parameters) : ParseRotateRightCall(reader, circuit, parameters);
  // The width is fixed at 64 bits, whatever the operand's declared width.
  return BitArray::FromInteger(rotated, 64).ToDouble();
}

}  // namespace

// Entry used by rotl; rotr calls Rotate directly with left set to false.
double ParseFloat64RotateLeft(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  return Rotate(reader, circuit, gateParameters, true);
}

double ParseFloat64BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  const int32_t kind = reader.currentToken.kind;
  // A kind with a table entry takes one argument evaluated as float64; only kinds without one
  // reach the switch below.
  if (const RealFunction function = FindRealFunction(kind)) {
    return function(FunctionArgument<double>(reader, circuit, gateParameters, EvaluateFloat64Expression));
  }
  switch (kind) {
    case TokenReal:
    case TokenImag: {
      // The argument is evaluated as complex128 so both parts survive until one is picked.
      const Complex128 z = FunctionArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
      return kind == TokenReal ? z.real() : z.imag();
    }
    case TokenMod: {
      const auto [a, b] = FunctionArgumentPair<double, double>(reader, circuit, gateParameters,
                                                               EvaluateFloat64Expression, EvaluateFloat64Expression);
      // fmod keeps the sign of a, so mod(-7, 3) gives -1.
      return std::fmod(a, b);
    }
    case TokenPopcount: return static_cast<double>(ReadPopcount(reader, circuit, gateParameters));
    case TokenRotl: return ParseFloat64RotateLeft(reader, circuit, gateParameters);
    case TokenRotr: return Rotate(reader, circuit, gateParameters, false);
    default: RaiseEvaluationError(reader, 0, "Unexpected token");
  }
}

}  // namespace zentrix
