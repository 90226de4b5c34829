// One operand of a float64 expression.
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {

namespace {

void Expect(OpenQASM& reader, int32_t kind, int32_t code, const char* text) {
  if (reader.currentToken.kind != kind) RaiseEvaluationError(reader, code, text);
}

// "(" expression ")" from the "(" on; the token after ")" becomes current.
double Parenthesised(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  reader.NextToken();
  const GateParameters copy = parameters;
  const EvaluationResult<double> inner = EvaluateFloat64Expression(reader, circuit, reader.currentToken, copy);
  if (!inner.ok) RaiseEvaluationError(reader, 0, "Error in arithmetic expression.\n");
  reader.NextToken();
  Expect(reader, TokenRightParen, 7, "Missing )");
  reader.NextToken();
  return inner.value;
}

// A cast never converts: its operand's value is the value.
double Cast(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const bool complexType = reader.currentToken.kind == TokenComplex;
  reader.NextToken();
  if (reader.currentToken.kind == TokenLeftBracket) {
    if (complexType) {
      reader.NextToken();
      Expect(reader, TokenFloat, 46, "float keyword expected.\n");
      reader.NextToken();
      if (reader.currentToken.kind == TokenLeftBracket) {
        if (!reader.ParseWidthDesignator(circuit, reader.currentToken).ok) {
          RaiseEvaluationError(reader, 12, "non negative number expected.\n");
        }
        reader.NextToken();
      }
      Expect(reader, TokenRightBracket, 11, "Right square bracket is expected.\n");
    } else {
      reader.ParseWidthDesignator(circuit, reader.currentToken);
    }
    reader.NextToken();
  }
  Expect(reader, TokenLeftParen, 4, "Missing (");
  return Parenthesised(reader, circuit, parameters);
}

double SizeOf(OpenQASM& reader, QuantumCircuit* circuit) {
  reader.NextToken();
  Expect(reader, TokenLeftParen, 4, "Missing (.");
  reader.NextToken();
  Expect(reader, TokenIdentifier, 65, "Array name expected.");
  const std::string name = reader.currentToken.text;
  const int64_t qubits = reader.FindQubitRegisterSize(name);
  if (qubits >= 0) {
    reader.NextToken();
    Expect(reader, TokenRightParen, 7, "Missing )");
    reader.NextToken();
    return static_cast<double>(qubits);
  }
  const QASMVariable* variable = reader.FindScopedVariable(name);
  if (variable == nullptr || variable->dimensions.empty()) RaiseEvaluationError(reader, 65, "Array name expected.");
  uint64_t dimension = 0;
  const GateParameters none;
  reader.NextToken();
  if (reader.currentToken.kind == TokenLeftBracket) {
    do {
      reader.NextToken();
      if (!EvaluateFloat64Expression(reader, circuit, reader.currentToken, none).ok) break;
      ++dimension;
      reader.NextToken();
    } while (reader.currentToken.kind == TokenComma);
    Expect(reader, TokenRightBracket, 11, "Missing ]");
    reader.NextToken();
  }
  if (reader.currentToken.kind == TokenComma) {
    reader.NextToken();
    const EvaluationResult<double> extra = EvaluateFloat64Expression(reader, circuit, reader.currentToken, none);
    if (extra.ok) dimension += DoubleToUInt64Bits(extra.value);
    reader.NextToken();
  }
  Expect(reader, TokenRightParen, 7, "Missing )");
  if (dimension >= variable->dimensions.size()) RaiseEvaluationError(reader, 41, "Array index overflow");
  reader.NextToken();
  return static_cast<double>(static_cast<uint64_t>(variable->dimensions[dimension]));
}

double ReadFloat64(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = *operand.variable;
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  if (v.dataType > QASMDataType::Angle) RaiseEvaluationError(reader, 42, "Invalid data type");
  return GuardedRead(reader, [&]() -> double {
    switch (v.dataType) {
      case QASMDataType::Bit: return reader.GetVariableElementAsDouble(&v, single, k, multi, positions);
      case QASMDataType::Int: return v.ReadIntAsFloat64(k, multi, positions);
      case QASMDataType::UInt: return v.ReadUIntAsFloat64(k, multi, positions);
      case QASMDataType::Float32: return v.Storage().GetFloat32(k);
      case QASMDataType::Float64: return v.Storage().GetFloat64(k);
      case QASMDataType::Complex64: return v.Storage().GetComplex64(k).real();
      case QASMDataType::Complex128: return v.Storage().GetComplex128(k).real();
      case QASMDataType::Bool: return v.ReadBitsAsFloat64(single, k, multi, positions);
      default: return v.ReadAngleAsFloat64(k, multi, positions);
    }
  });
}

}  // namespace

double ParseFloat64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  QASMToken& token = reader.currentToken;
  switch (token.kind) {
    case TokenNumber: {
      const FloatLiteral literal = reader.ParseFloatLiteral(token);
      if (!literal.ok) RaiseEvaluationError(reader, 21, "Error in converting double.\n");
      reader.NextToken();
      return literal.value;
    }
    case TokenLeftParen: return Parenthesised(reader, circuit, gateParameters);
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
    case TokenComplex: return Cast(reader, circuit, gateParameters);
    case TokenSizeof: return SizeOf(reader, circuit);
    case TokenMeasure: {
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      return GuardedRead(reader, [&] { return reader.GetVariableElementAsDouble(&temporary, false, 0, false, {}); });
    }
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters);
      return operand.variable == nullptr ? operand.literal : ReadFloat64(reader, operand);
    }
    default: break;
  }
  if ((token.kind >= TokenSin && token.kind <= TokenRotl) || token.kind == TokenReal || token.kind == TokenImag) {
    // The built-in functions arrive with the other evaluators they call.
    RaiseEvaluationError(reader, 48, "Feature not supported.");
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

}  // namespace zentrix
