// One operand of an unsigned 64-bit expression, and so of every shift count.
#include "foundation/integer_conversion.hpp"
#include "qasm/bit_array.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

uint64_t ReadUInt64(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = ValuedVariable(reader, operand);
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  return GuardedRead(reader, [&]() -> uint64_t {
    switch (v.dataType) {
      case QASMDataType::Bit: return reader.ReadBitVariableAsInteger(&v, single, k, multi, positions);
      case QASMDataType::Int:
        return multi ? v.ReadIntAsBitArray(k, true, positions).ToInteger()
                     : static_cast<uint64_t>(v.Storage().GetInt64(k));
      case QASMDataType::UInt:
        return multi ? v.ReadUIntAsBitArray(k, true, positions).ToInteger() : v.Storage().GetUInt64(k);
      case QASMDataType::Float32: return DoubleToUInt64Bits(v.Storage().GetFloat32(k));
      case QASMDataType::Float64: return DoubleToUInt64Bits(v.Storage().GetFloat64(k));
      case QASMDataType::Complex64: return DoubleToUInt64Bits(v.Storage().GetComplex64(k).real());
      case QASMDataType::Complex128: return DoubleToUInt64Bits(v.Storage().GetComplex128(k).real());
      case QASMDataType::Bool: return v.ReadBitsAsInt64(single, k, multi, positions);
      default: return v.ReadAngleAsInt64(k, multi, positions);
    }
  });
}

}  // namespace

uint64_t ParseUInt64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  QASMToken& token = reader.currentToken;
  switch (token.kind) {
    case TokenNumber: {
      return DoubleToUInt64Bits(ReadNumberLiteral(reader));
    }
    case TokenLeftParen: {
      reader.NextToken();
      const GateParameters copy = gateParameters;
      const EvaluationResult<uint64_t> inner = EvaluateUInt64Expression(reader, circuit, reader.currentToken, copy);
      if (!inner.ok) RaiseEvaluationError(reader, 0, "Error in arithmetic expression.\n");
      reader.NextToken();
      if (token.kind != TokenRightParen) RaiseEvaluationError(reader, 7, "Missing )");
      reader.NextToken();
      return inner.value;
    }
    case TokenPi: reader.NextToken(); return 3;
    case TokenTau: reader.NextToken(); return 6;
    case TokenEuler: reader.NextToken(); return 2;
    case TokenFalse: reader.NextToken(); return 0;
    case TokenTrue: reader.NextToken(); return 1;
    case TokenMeasure: {
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      return GuardedRead(reader, [&] { return reader.ReadBitVariableAsInteger(&temporary, false, 0, false, {}); });
    }
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters);
      return operand.variable == nullptr ? DoubleToUInt64Bits(operand.literal) : ReadUInt64(reader, operand);
    }
    default: break;
  }
  const bool builtIn = (token.kind >= TokenSin && token.kind <= TokenRotl) || token.kind == TokenReal ||
                       token.kind == TokenImag || token.kind == TokenSizeof ||
                       (token.kind >= TokenBit && token.kind <= TokenBool && token.kind != TokenConst);
  if (builtIn) return ParseUInt64BuiltIn(reader, circuit, gateParameters);
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

uint64_t OpenQASM::ReadBitVariableAsInteger(const QASMVariable* variable, bool singleBit, uint64_t position,
                                            bool useIndexList, const std::vector<int64_t>& indexList) {
  if (singleBit || variable == nullptr) return GetVariableBit(variable, position);
  return BitArray::FromBitVariable(*this, *variable, false, 0, useIndexList, indexList).ToInteger();
}

}  // namespace zentrix
