// The levels of the bit-string evaluator. Arithmetic works on the integer view
// of the operands (their low 64 bits) and re-widens to the result's bit length.
#include <algorithm>

#include "qasm/openqasm_level_walk.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;


// A truth value is a one-element bit string holding 1 or 0.
BitArray BitStringTruth(bool value) { return BitArray{{static_cast<uint8_t>(value ? 1 : 0)}}; }

// Truth is read through the integer view, so it depends only on what ToInteger returns for the
// operand.
bool IsTrue(const BitArray& value) { return value.ToInteger() != 0; }

template <typename Op>
BitArray ElementWise(OpenQASM& reader, const BitArray& a, const BitArray& b, Op op) {
  // Element-wise operators need equal lengths; error 50 ends the evaluation, so the loop never
  // runs on mismatched sizes.
  if (a.bits.size() != b.bits.size()) RaiseEvaluationError(reader, 50, "Unequal data sizes.\n");
  // Copying a gives the result the operands' common length.
  BitArray result = a;
  for (size_t i = 0; i < result.bits.size(); ++i) result.bits[i] = static_cast<uint8_t>(op(a.bits[i], b.bits[i]));
  return result;
}

// The integer views of both operands of "+", "-", "*", "/", "%": neither may be
// wider than 64 elements.
void CheckArithmeticWidths(OpenQASM& reader, const BitArray& a, const BitArray& b) {
  // Wider operands are refused rather than silently cut to their low 64 bits.
  if (a.bits.size() > 64 || b.bits.size() > 64) RaiseEvaluationError(reader, kFeatureNotSupported, kBinDatatype);
}

// Moves the bits count places inside the width; zeros come in.
BitArray Shifted(BitArray value, uint64_t count, bool toHigh) {
  // Element index is bit position: shifting [1,0,1,1] toward high by 1 moves element i to i+1 and
  // gives [0,1,0,1].
  const uint64_t width = value.bits.size();
  // A count at or past the width clears everything and keeps the iterator offsets below within
  // range.
  if (count >= width) {
    std::fill(value.bits.begin(), value.bits.end(), uint8_t{0});
    return value;
  }
  if (toHigh) {
    // copy_backward handles the overlapping move toward the end without overwriting elements not
    // yet copied.
    std::copy_backward(value.bits.begin(), value.bits.end() - static_cast<int64_t>(count), value.bits.end());
    std::fill(value.bits.begin(), value.bits.begin() + static_cast<int64_t>(count), uint8_t{0});
  } else {
    // A forward copy handles the overlapping move toward the start; the vacated top count elements
    // are then zeroed.
    std::copy(value.bits.begin() + static_cast<int64_t>(count), value.bits.end(), value.bits.begin());
    std::fill(value.bits.end() - static_cast<int64_t>(count), value.bits.end(), uint8_t{0});
  }
  return value;
}

}  // namespace

void CheckBitStringWidth(OpenQASM& reader, uint64_t width) {
  // Without a bound, b = b ++ b in a loop doubles memory on every pass.
  if (width > QASMCommon::kMaxProgramElements) RaiseEvaluationError(reader, 23, "Bit string too long.\n");
}

// The entry starts at "||", the loosest level; each level parses operands with the next tighter
// one: "&&", "|", "^", "&", equality, ordering, shift and additive, multiplicative, power, unary,
// primary.
EvaluationResult<BitArray> EvaluateBitStringExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                       const GateParameters& gateParameters) {
  return RunEvaluatorEntry<BitArray>(reader, token, [&] {
    return LeftAssociative<BitArray>(reader, circuit, gateParameters, ParseBitStringLogicalAnd, {TokenLogicalOr},
                                     [](int32_t, const BitArray& a, const BitArray& b) {
                                       // "||" and "&&" collapse their operands to a one-element
                                       // truth value, unlike the element-wise operators below.
                                       return BitStringTruth(IsTrue(a) || IsTrue(b));
                                     });
  });
}

BitArray ParseBitStringLogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(reader, circuit, parameters, ParseBitStringBitOr, {TokenLogicalAnd},
                                   [](int32_t, const BitArray& a, const BitArray& b) {
                                     return BitStringTruth(IsTrue(a) && IsTrue(b));
                                   });
}

BitArray ParseBitStringBitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(reader, circuit, parameters, ParseBitStringBitXor, {TokenBar},
                                   [&reader](int32_t, const BitArray& a, const BitArray& b) {
                                     // "|" keeps the operand width and works element by element.
                                     return ElementWise(reader, a, b, [](uint8_t x, uint8_t y) { return x | y; });
                                   });
}

BitArray ParseBitStringBitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(reader, circuit, parameters, ParseBitStringBitAnd, {TokenCaret},
                                   [&reader](int32_t, const BitArray& a, const BitArray& b) {
                                     return ElementWise(reader, a, b, [](uint8_t x, uint8_t y) { return x ^ y; });
                                   });
}

BitArray ParseBitStringBitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(reader, circuit, parameters, ParseBitStringEquality, {TokenAmpersand},
                                   [&reader](int32_t, const BitArray& a, const BitArray& b) {
                                     return ElementWise(reader, a, b, [](uint8_t x, uint8_t y) { return x & y; });
                                   });
}

// Operands of different widths are unequal, without an error.
BitArray ParseBitStringEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(reader, circuit, parameters, ParseBitStringComparison, {TokenEqual, TokenNotEqual},
                                   [](int32_t kind, const BitArray& a, const BitArray& b) {
                                     // The result is one element, 1 when the comparison holds.
                                     return BitStringTruth(kind == TokenEqual ? a == b : a != b);
                                   });
}

BitArray ParseBitStringComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  BitArray left = ParseBitStringShiftAdditive(reader, circuit, parameters);
  // An ordering operator is refused only after its right operand has been parsed, so errors inside
  // that operand are reported first.
  if (IsOneOf(reader.currentToken.kind, {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual})) {
    RefuseAfterOperand(reader, [&] { ParseBitStringShiftAdditive(reader, circuit, parameters); }, kFeatureNotSupported,
                       "operator not supported for this datatype.\n");
  }
  return left;
}

BitArray ParseBitStringShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  BitArray left = ParseBitStringMultiplicative(reader, circuit, parameters);
  for (;;) {
    const int32_t kind = reader.currentToken.kind;
    // "+", "-" and "++" associate left; the shift operators are taken only once this loop has
    // ended.
    if (kind != TokenPlus && kind != TokenMinus && kind != TokenIncrement) break;
    reader.NextToken();
    const BitArray right = ParseBitStringMultiplicative(reader, circuit, parameters);
    if (kind == TokenIncrement) {
      // The right operand supplies the more significant bits.
      CheckBitStringWidth(reader, static_cast<uint64_t>(left.bits.size()) + right.bits.size());
      // The left operand keeps indices 0 to its width minus one and the right one follows above
      // it.
      left.bits.insert(left.bits.end(), right.bits.begin(), right.bits.end());
      continue;
    }
    CheckArithmeticWidths(reader, left, right);
    const uint64_t a = left.ToInteger();
    const uint64_t b = right.ToInteger();
    // Unsigned arithmetic wraps: 1 - 2 gives 2^64 - 1 before the result is rebuilt.
    left = BitArray::FromInteger(kind == TokenPlus ? a + b : a - b);
  }
  while (reader.currentToken.kind == TokenShiftLeft || reader.currentToken.kind == TokenShiftRight) {
    const bool toHigh = reader.currentToken.kind == TokenShiftLeft;
    reader.NextToken();
    // The shift count is read by the uint64 evaluator, not as a bit string.
    const uint64_t count = ParseUInt64Additive(reader, circuit, parameters);
    // Shift-left moves elements toward higher indices, shift-right toward lower ones; the width
    // stays the same.
    left = Shifted(std::move(left), count, toHigh);
  }
  return left;
}

BitArray ParseBitStringMultiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return LeftAssociative<BitArray>(
      reader, circuit, parameters, ParseBitStringPower, {TokenStar, TokenSlash, TokenPercent},
      [&reader](int32_t kind, const BitArray& left, const BitArray& right) {
        CheckArithmeticWidths(reader, left, right);
        const uint64_t a = left.ToInteger();
        const uint64_t b = right.ToInteger();
        // Products wrap modulo 2^64.
        if (kind == TokenStar) return BitArray::FromInteger(a * b);
        // An integer division by zero would end the process.
        if (b == 0) RaiseEvaluationError(reader, 20, "Divide by zero.\n");
        // "/" and "%" are truncating unsigned operations on the integer views.
        return BitArray::FromInteger(kind == TokenSlash ? a / b : a % b);
      });
}

BitArray ParseBitStringPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  BitArray operand = ParseBitStringUnary(reader, circuit, parameters);
  if (reader.currentToken.kind != TokenPower) return operand;
  // The right operand is parsed recursively, inside a nesting guard, before "**" is refused, so a
  // chain such as a ** b ** c is consumed whole.
  reader.NextToken();
  NestingLevel level(reader);
  ParseBitStringPower(reader, circuit, parameters);
  RaiseEvaluationError(reader, kFeatureNotSupported, kBinDatatype);
}

BitArray ParseBitStringUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  while (reader.currentToken.kind == TokenPlus) reader.NextToken();
  const int32_t kind = reader.currentToken.kind;
  // Unary minus is refused after its token is consumed.
  if (kind == TokenMinus) {
    reader.NextToken();
    RaiseEvaluationError(reader, kFeatureNotSupported, "operator not supported for this datatype.\n");
  }
  if (kind != TokenTilde && kind != TokenExclamation) return ParseBitStringPrimary(reader, circuit, parameters);
  reader.NextToken();
  NestingLevel level(reader);
  // The operand is itself a unary expression, so "~~a" and "!~a" nest.
  BitArray operand = ParseBitStringUnary(reader, circuit, parameters);
  if (kind == TokenExclamation) {
    // "!" gives 1 only when every element is 0; an empty string also gives 1.
    return BitStringTruth(std::all_of(operand.bits.begin(), operand.bits.end(), [](uint8_t b) { return b == 0; }));
  }
  for (uint8_t& b : operand.bits) {
    // Only elements holding 0 or 1 are flipped; any other value is left as it is.
    if (b <= 1) b ^= 1;
  }
  return operand;
}

}  // namespace zentrix
