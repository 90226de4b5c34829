// One operand of a float64 expression.
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

double Parenthesised(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return ParenthesisedArgument<double>(reader, circuit, parameters, EvaluateFloat64Expression);
}

// Read as complex128 and keeping the real part, so a complex variable contributes only its real
// part.
double ReadFloat64(OpenQASM& reader, const NameOperand& operand) {
  return ReadVariableAsComplex128(reader, operand).real();
}

}  // namespace

double ParseFloat64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  QASMToken& token = reader.currentToken;
  switch (token.kind) {
    // A literal may start with its decimal point; ReadNumberLiteral consumes it.
    case TokenNumber:
    case TokenPoint:  // .5
      return ReadNumberLiteral(reader);
    case TokenLeftParen: return Parenthesised(reader, circuit, gateParameters);
    // Each named constant consumes its token and yields a double-precision value.
    case TokenPi: reader.NextToken(); return 3.141592653589793;
    case TokenTau: reader.NextToken(); return 6.283185307179586;
    case TokenEuler: reader.NextToken(); return 2.718281828459045;
    case TokenTrue: reader.NextToken(); return 1.0;
    case TokenFalse: reader.NextToken(); return 0.0;
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      // A cast never converts: its operand's value is the value.
      ReadCastType(reader, circuit);
      // ReadCastType consumes the type name, then the parenthesised operand is evaluated as
      // float64.
      return Parenthesised(reader, circuit, gateParameters);
    case TokenSizeof: return static_cast<double>(ReadSizeOf(reader, circuit));
    case TokenMeasure: {
      // The measurement lands in a temporary variable whose element 0 is read as a double under
      // GuardedRead.
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      return GuardedRead(reader, [&] { return reader.GetVariableElementAsDouble(&temporary, false, 0, false, {}); });
    }
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters);
      // When ResolveNameOperand finds no variable behind the name, its literal value is used
      // instead.
      return operand.variable == nullptr ? operand.literal : ReadFloat64(reader, operand);
    }
    default: break;
  }
  // Built-ins are found by kind range, so TokenSin through TokenRotl must stay contiguous; real
  // and imag lie outside it and are listed apart.
  if ((token.kind >= TokenSin && token.kind <= TokenRotl) || token.kind == TokenReal || token.kind == TokenImag) {
    return ParseFloat64BuiltIn(reader, circuit, gateParameters);
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

}  // namespace zentrix
