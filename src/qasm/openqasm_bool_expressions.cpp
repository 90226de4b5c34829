// The bool evaluator: every operand becomes a bool (non-zero is true); the
// ordering comparisons, arithmetic and the numeric built-ins are refused.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "qasm/openqasm_level_walk.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

namespace {

constexpr const char* kBoolDatatype = "operator not supported for bool datatype.\n";

// On bools "|" is logical or; precedence runs "||", "&&", "|", "^", "&", equality, ordering, then
// the shift level, which also refuses power and arithmetic.
bool BitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<bool>(reader, circuit, parameters, ParseBoolBitXorAndEquality, {TokenBar},
                               [](int32_t, bool a, bool b) { return a || b; });
}

bool Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  // Equality compares the two truth values, not the operands' original numeric values.
  return LeftAssociative<bool>(reader, circuit, parameters, ParseBoolComparison, {TokenEqual, TokenNotEqual},
                               [](int32_t kind, bool a, bool b) { return kind == TokenEqual ? a == b : a != b; });
}

bool BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<bool>(reader, circuit, parameters, Equality, {TokenAmpersand},
                               [](int32_t, bool a, bool b) { return a && b; });
}

// True when every listed bit p (bit 0 least significant) of the pattern is 1,
// or with no list when the pattern is not 0; p at or beyond the width is E23.
bool AllBitsSet(OpenQASM& reader, uint64_t pattern, uint64_t width, const std::vector<int64_t>& positions) {
  // Example: pattern 0b1010 with width 4 gives true for positions {1,3}, false for {0}, and error
  // 23 for {4}.
  if (positions.empty()) return pattern != 0;
  bool all = true;
  for (const int64_t p : positions) {
    const auto position = static_cast<uint64_t>(p);
    // The 64 bound also keeps the shift below defined for the uint64 pattern; a negative p wraps
    // to a large value and is out of range too.
    if (position >= width || position >= 64) RaiseEvaluationError(reader, 23, "Index out of range");
    all = all && ((pattern >> position) & 1u) != 0;
  }
  return all;
}

bool ReadBool(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = ValuedVariable(reader, operand);
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  if (v.dataType == QASMDataType::Bit || v.dataType == QASMDataType::Bool) {
    // One element, or all listed (or all) elements set.
    if (multi) {
      for (const int64_t p : positions) {
        if (static_cast<uint64_t>(p) >= v.elementCount) RaiseEvaluationError(reader, 23, "Index out of range");
      }
    }
    const BitArray bits = GuardedRead(reader, [&] {
      return v.dataType == QASMDataType::Bit ? BitArray::FromBitVariable(reader, v, single, k, multi, positions)
                                             : BitArray::FromBoolVariable(v, single, k, multi, positions);
    });
    // The value is true only when every read element is non-zero.
    return std::all_of(bits.bits.begin(), bits.bits.end(), [](uint8_t b) { return b != 0; });
  }
  if (v.dataType == QASMDataType::Int || v.dataType == QASMDataType::UInt || v.dataType == QASMDataType::Angle) {
    uint64_t pattern = 0;
    uint64_t width = 64;
    GuardedRead(reader, [&] {
      // An angle contributes its fraction and takes its own size as the width.
      if (v.dataType == QASMDataType::Angle) {
        const AngleValue angle = v.Storage().GetAngle(k);
        pattern = angle.fraction;
        width = angle.size;
      } else {
        pattern = v.dataType == QASMDataType::Int ? static_cast<uint64_t>(v.Storage().GetInt64(k))
                                                  : v.Storage().GetUInt64(k);
        // Int and uint use their stored value with the variable's declared width.
        width = v.width;
      }
      // The value returned is only there to satisfy GuardedRead; the results come out through
      // pattern and width.
      return 0;
    });
    // Without a position list the value is true when the whole pattern is non-zero.
    return AllBitsSet(reader, pattern, width, multi ? positions : std::vector<int64_t>{});
  }
  return GuardedRead(reader, [&] {
    const Complex128 z = ReadVariableAsComplex128(reader, operand);
    // Every other type is true when its complex value is not exactly zero.
    return z != Complex128(0.0, 0.0);
  });
}

}  // namespace

EvaluationResult<bool> EvaluateBoolExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                              const GateParameters& gateParameters) {
  return RunEvaluatorEntry<bool>(reader, token, [&] {
    return LeftAssociative<bool>(reader, circuit, gateParameters, ParseBoolLogicalAndBitOr, {TokenLogicalOr},
                                 [](int32_t, bool a, bool b) { return a || b; });
  });
}

bool ParseBoolLogicalAndBitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<bool>(reader, circuit, parameters, BitOr, {TokenLogicalAnd},
                               [](int32_t, bool a, bool b) { return a && b; });
}

bool ParseBoolBitXorAndEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<bool>(reader, circuit, parameters, BitAnd, {TokenCaret},
                               [](int32_t, bool a, bool b) { return a != b; });
}

bool ParseBoolComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const bool value = ParseBoolShift(reader, circuit, parameters);
  if (IsOneOf(reader.currentToken.kind, {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual})) {
    // Ordering comparisons are refused with error 48 after their right operand has been parsed.
    RefuseAfterOperand(reader, [&] { ParseBoolShift(reader, circuit, parameters); }, 48, kThisDatatype);
  }
  return value;
}

bool ParseBoolShift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  bool x = ParseBoolUnary(reader, circuit, parameters);
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenPower) {
    RefuseAfterOperand(reader, [&] { ParseBoolPower(reader, circuit, parameters); }, 48, kBinDatatype);
  }
  // Multiplicative, additive and concatenation operators are refused with error 48; only "++"
  // consumes its token before the error.
  if (IsOneOf(kind, {TokenStar, TokenSlash, TokenPercent})) RaiseEvaluationError(reader, 48, kBinDatatype);
  if (kind == TokenPlus || kind == TokenMinus) RaiseEvaluationError(reader, 48, kBoolDatatype);
  if (kind == TokenIncrement) {
    reader.NextToken();
    RaiseEvaluationError(reader, 48, kBinDatatype);
  }
  while (IsOneOf(reader.currentToken.kind, {TokenShiftLeft, TokenShiftRight})) {
    const bool toLeft = reader.currentToken.kind == TokenShiftLeft;
    reader.NextToken();
    // The count is reduced modulo 64, so ">> 64" acts like ">> 0".
    const uint64_t count = ParseUInt64Additive(reader, circuit, parameters) % 64;
    // A one-bit value survives a left shift; a right shift keeps it only by 0.
    if (!toLeft) x = x && count == 0;
  }
  return x;
}

// Reached only through the "**" refusal in ParseBoolShift, it parses the right-associative chain
// so every operand is checked before the error.
bool ParseBoolPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const bool x = ParseBoolUnary(reader, circuit, parameters);
  if (reader.currentToken.kind == TokenPower) {
    NestingLevel level(reader);
    RefuseAfterOperand(reader, [&] { ParseBoolPower(reader, circuit, parameters); }, 48, kBinDatatype);
  }
  return x;
}

bool ParseBoolUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  while (reader.currentToken.kind == TokenPlus) reader.NextToken();
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenMinus) {
    reader.NextToken();
    RaiseEvaluationError(reader, 48, kBoolDatatype);
  }
  if (kind != TokenExclamation && kind != TokenTilde) return ParseBoolPrimary(reader, circuit, parameters);
  reader.NextToken();
  NestingLevel level(reader);
  // "!" and "~" both negate the truth value.
  return !ParseBoolUnary(reader, circuit, parameters);
}

bool ParseBoolPrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  QASMToken& token = reader.currentToken;
  switch (token.kind) {
    case TokenNumber: {
      // Any non-zero number is true.
      return ReadNumberLiteral(reader) != 0.0;
    }
    case TokenLeftParen:
      return ParenthesisedArgument<bool>(reader, circuit, gateParameters, EvaluateBoolExpression);
    case TokenMeasure:
      // The measurement is parsed before being refused, so errors in its operand are reported
      // first.
      MeasureInExpression(reader, circuit);
      RaiseEvaluationError(reader, 48, kFunctionThisDatatype);
    case TokenPi:
    case TokenTau:
    case TokenEuler:
    // pi, tau and euler count as true, like any non-zero value.
    case TokenTrue: reader.NextToken(); return true;
    case TokenFalse: reader.NextToken(); return false;
    case TokenMod:
    case TokenPopcount:
    case TokenRotr:
    case TokenRotl: RaiseEvaluationError(reader, 48, kFunctionThisDatatype);
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      ReadCastType(reader, circuit);
      RaiseEvaluationError(reader, 48, kBoolDatatype);
    case TokenReal:
    case TokenImag:
      FunctionArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
      RaiseEvaluationError(reader, 48, kBoolDatatype);
    case TokenSizeof:
      ReadSizeOf(reader, circuit);
      RaiseEvaluationError(reader, 48, kFunctionThisDatatype);
    case TokenIdentifier: {
      // The variable is looked up before resolving so the handler below knows whether it is a bit
      // register.
      const QASMVariable* named = reader.LookupVariable(token.text);
      const bool bitRegister = named != nullptr && named->dataType == QASMDataType::Bit;
      try {
        const NameOperand operand = ResolveNameOperand(reader, circuit, gateParameters);
        // Unlike the bit-string evaluator, an unknown name here is an error rather than a literal.
        if (operand.variable == nullptr) RaiseEvaluationError(reader, 18, "Invalid parameter");
        return ReadBool(reader, operand);
      } catch (const std::exception&) {
        // Bit positions beyond a register are out of range in bool context.
        if (bitRegister && reader.errorCode == 41) reader.errorCode = 23;
        throw;
      }
    }
    // Other tokens fall through to the one-argument function check and the final error.
    default: break;
  }
  if (IsOneArgumentFunction(token.kind)) {
    reader.NextToken();
    // One-argument functions are refused only after their "(" has been checked.
    ExpectToken(reader, TokenLeftParen, 4, "Missing (");
    RaiseEvaluationError(reader, 48, kBoolDatatype);
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

}  // namespace zentrix
