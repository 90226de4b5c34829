// The levels of the two complex evaluators: one walk, instantiated for double
// and single precision. The single-precision levels differ only in the
// tolerance of "==", the text refusing shifts and the level below "*".
#include <algorithm>
#include <cmath>

#include "qasm/openqasm_level_walk.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;


// Each level of ComplexLevels calls the next one down through these pointers, which point at the
// exported functions below. Those forward into Double, so recursion passes through them.
struct DoublePrecision {
  using Value = Complex128;
  static constexpr const char* kShiftText = "operator not supported for complex datatype.\n";
  static constexpr LevelFunction<Value> kBitXorAnd = ParseComplex128BitXorAnd;
  static constexpr LevelFunction<Value> kBitAnd = ParseComplex128BitAnd;
  static constexpr LevelFunction<Value> kEquality = ParseComplex128Equality;
  static constexpr LevelFunction<Value> kComparison = ParseComplex128Comparison;
  static constexpr LevelFunction<Value> kShiftAdditive = ParseComplex128ShiftAdditive;
  static constexpr LevelFunction<Value> kMultiplicative = ParseComplex128Multiplicative;
  static constexpr LevelFunction<Value> kFactor = ParseComplex128Power;
  // Double precision uses the shared ApproximatelyEqual; single precision uses its own tolerance
  // below.
  static bool Equal(double a, double b) { return ApproximatelyEqual(a, b); }
};

struct SinglePrecision {
  using Value = Complex64;
  static constexpr const char* kShiftText = "Left shift operator not supported for this data type.\n";
  static constexpr LevelFunction<Value> kBitXorAnd = ParseComplex64BitXorAnd;
  static constexpr LevelFunction<Value> kBitAnd = ParseComplex64BitAnd;
  static constexpr LevelFunction<Value> kEquality = ParseComplex64Equality;
  static constexpr LevelFunction<Value> kComparison = ParseComplex64Comparison;
  static constexpr LevelFunction<Value> kShiftAdditive = ParseComplex64ShiftAdditive;
  static constexpr LevelFunction<Value> kMultiplicative = ParseComplex64Multiplicative;
  static constexpr LevelFunction<Value> kFactor = ParseComplex64UnaryPower;
  // The tolerance is 1e-5 of the larger magnitude, but never below 1e-7. For 1000 and 1000.005 it
  // is 0.01, so they are equal; for 0 and 5e-8 the floor of 1e-7 makes them equal too.
  static bool Equal(float a, float b) {
    const float tolerance = std::max(std::max(std::fabs(a), std::fabs(b)) * 1e-5f, 1e-7f);
    return std::fabs(a - b) <= tolerance;
  }
};

template <typename Value>
bool IsTrue(const Value& z) {
  // Truth means either part is nonzero, so 0+2im is true.
  return z.real() != 0 || z.imag() != 0;  // a NaN part counts as true
}

template <typename Value>
Value ComplexTruth(bool value) {
  // Every logical or comparison result is the complex number 1 or 0, with a zero imaginary part.
  return value ? Value(1, 0) : Value(0, 0);
}

bool AtWordIm(const OpenQASM& reader) {
  // The lexer gives "im" as an ordinary identifier, so the text is compared.
  return reader.currentToken.kind == TokenIdentifier && reader.currentToken.text == "im";
}

// The postfix word "im" keeps only the real part of the term before it.
template <typename Value>
Value TakeIm(OpenQASM& reader, Value term) {
  // With a variable x holding 4+1im, "x im" gives 0+4im; the term's imaginary part is dropped.
  if (!AtWordIm(reader)) return term;
  reader.NextToken();
  return Value(0, term.real());
}

// Precedence from the top: Entry ("||"), LogicalAnd ("&&"), LogicalOperand, BitXorAnd, Equality,
// Comparison, ShiftAdditive, Multiplicative, then the precision's factor level. BitAnd is reached
// only as the right side of "^". The bitwise and ordering operators are parsed only so that they
// can be refused.
template <typename P>
struct ComplexLevels {
  using Value = typename P::Value;

  // An operand of "&&" and "||": a following "|" is refused.
  static Value LogicalOperand(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    Value left = P::kBitXorAnd(reader, circuit, parameters);
    if (reader.currentToken.kind == TokenBar) {
      RefuseAfterOperand(reader, [&] { P::kBitXorAnd(reader, circuit, parameters); }, kFeatureNotSupported, kThisDatatype);
    }
    return left;
  }

  // The combining lambda receives both finished values, so both sides are evaluated and there is
  // no short circuit.
  static Value LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    return LeftAssociative<Value>(reader, circuit, parameters, LogicalOperand, {TokenLogicalAnd},
                                  [](int32_t, Value a, Value b) { return ComplexTruth<Value>(IsTrue(a) && IsTrue(b)); });
  }

  // "0 || 2im" gives 1+0im, because the right side has a nonzero imaginary part.
  static Value Entry(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    return LeftAssociative<Value>(reader, circuit, parameters, LogicalAnd, {TokenLogicalOr},
                                  [](int32_t, Value a, Value b) { return ComplexTruth<Value>(IsTrue(a) || IsTrue(b)); });
  }

  static Value BitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    Value left = P::kEquality(reader, circuit, parameters);
    // "&" right after an equality-level operand is refused; "^" reads its right side at the BitAnd
    // level before the refusal.
    if (reader.currentToken.kind == TokenAmpersand) {
      RefuseAfterOperand(reader, [&] { P::kEquality(reader, circuit, parameters); }, kFeatureNotSupported, kThisDatatype);
    }
    if (reader.currentToken.kind == TokenCaret) {
      RefuseAfterOperand(reader, [&] { P::kBitAnd(reader, circuit, parameters); }, kFeatureNotSupported, kThisDatatype);
    }
    return left;
  }

  static Value BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    Value left = P::kEquality(reader, circuit, parameters);
    if (reader.currentToken.kind == TokenAmpersand) {
      RefuseAfterOperand(reader, [&] { P::kEquality(reader, circuit, parameters); }, kFeatureNotSupported, kThisDatatype);
    }
    return left;
  }

  // Parts are compared one by one with P::Equal. In single precision 1 == 1.000001 gives 1+0im,
  // since the difference 1e-6 is under the tolerance of about 1e-5. "a == b == c" compares the 1
  // or 0 from "a == b" with c.
  static Value Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    return LeftAssociative<Value>(reader, circuit, parameters, P::kComparison, {TokenEqual, TokenNotEqual},
                                  [](int32_t kind, Value a, Value b) {
                                    const bool equal = P::Equal(a.real(), b.real()) && P::Equal(a.imag(), b.imag());
                                    return ComplexTruth<Value>(kind == TokenEqual ? equal : !equal);
                                  });
  }

  static Value Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    Value left = P::kShiftAdditive(reader, circuit, parameters);
    // Complex numbers have no order, so "<", "<=", ">" and ">=" are all refused after their right
    // operand is read.
    if (IsOneOf(reader.currentToken.kind, {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual})) {
      RefuseAfterOperand(reader, [&] { P::kShiftAdditive(reader, circuit, parameters); }, kFeatureNotSupported,
                         kThisDatatype);
    }
    return left;
  }

  static Value ShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    // Each term passes through TakeIm, so a trailing "im" applies to the whole product before it,
    // not to the sum.
    Value left = TakeIm(reader, P::kMultiplicative(reader, circuit, parameters));
    for (;;) {
      const int32_t kind = reader.currentToken.kind;
      // "++" is refused after it is consumed.
      if (kind == TokenIncrement) {
        reader.NextToken();
        RaiseEvaluationError(reader, kFeatureNotSupported, kBinDatatype);
      }
      if (kind != TokenPlus && kind != TokenMinus) break;
      reader.NextToken();
      const Value right = TakeIm(reader, P::kMultiplicative(reader, circuit, parameters));
      // Left to right: "1 - 2 + 3" is (1 - 2) + 3 = 2.
      left = kind == TokenPlus ? left + right : left - right;
    }
    // The right operand of a shift is read as an unsigned integer expression before the refusal.
    // The message comes from P::kShiftText, so the two precisions report different texts.
    if (reader.currentToken.kind == TokenShiftLeft || reader.currentToken.kind == TokenShiftRight) {
      RefuseAfterOperand(reader, [&] { ParseUInt64Additive(reader, circuit, parameters); }, kFeatureNotSupported,
                         P::kShiftText);
    }
    return left;
  }

  // Product and quotient follow IEC 60559 complex arithmetic (infinities
  // recovered from NaN parts, scaled division), as the compiler provides it.
  static Value Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    // "%" is refused inside the combine step, after both operands have been read.
    return LeftAssociative<Value>(reader, circuit, parameters, P::kFactor, {TokenStar, TokenSlash, TokenPercent},
                                  [&reader](int32_t kind, Value a, Value b) {
                                    if (kind == TokenPercent) {
                                      RaiseEvaluationError(reader, kFeatureNotSupported,
                                                           "Modulus operator not supported for complex numbers.\n");
                                    }
                                    return kind == TokenStar ? a * b : a / b;
                                  });
  }
};

using Double = ComplexLevels<DoublePrecision>;
using Single = ComplexLevels<SinglePrecision>;

}  // namespace

// Entry point for double-precision complex expressions; the result's ok flag tells the caller
// whether evaluation succeeded.
EvaluationResult<Complex128> EvaluateComplex128Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                          const GateParameters& gateParameters) {
  return RunEvaluatorEntry<Complex128>(reader, token, [&] { return Double::Entry(reader, circuit, gateParameters); });
}

// These functions are the targets of the DoublePrecision pointers; each one forwards to the
// matching Double level.
Complex128 ParseComplex128BitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Double::BitXorAnd(reader, circuit, parameters);
}
Complex128 ParseComplex128BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Double::BitAnd(reader, circuit, parameters);
}
Complex128 ParseComplex128Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Double::Equality(reader, circuit, parameters);
}
Complex128 ParseComplex128Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Double::Comparison(reader, circuit, parameters);
}
Complex128 ParseComplex128ShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit,
                                        const GateParameters& parameters) {
  return Double::ShiftAdditive(reader, circuit, parameters);
}
Complex128 ParseComplex128Multiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                         const GateParameters& parameters) {
  return Double::Multiplicative(reader, circuit, parameters);
}

// Right associative through recursion: 2**3**2 is 2**9 = 512. The base is a unary, so -2**2 is
// (-2)**2 = 4.
Complex128 ParseComplex128Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  const Complex128 base = ParseComplex128Unary(reader, circuit, parameters);
  if (reader.currentToken.kind != TokenPower) return base;
  reader.NextToken();
  NestingLevel level(reader);
  // The exponent is read by this same function, so it may start with a sign, as in 2**-1.
  const Complex128 exponent = ParseComplex128Power(reader, circuit, parameters);
  return std::pow(base, exponent);
}

// Any number of leading "+" are skipped and "~" is refused. "-" and "!" recurse into this
// function, not into the power level.
Complex128 ParseComplex128Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  while (reader.currentToken.kind == TokenPlus) reader.NextToken();
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenTilde) RaiseEvaluationError(reader, kFeatureNotSupported, kBinDatatype);
  if (kind != TokenMinus && kind != TokenExclamation) return ParseComplex128Primary(reader, circuit, parameters);
  reader.NextToken();
  NestingLevel level(reader);
  const Complex128 operand = ParseComplex128Unary(reader, circuit, parameters);
  // "-" negates both parts, so -1 is (-1, -0).
  if (kind == TokenMinus) return {-operand.real(), -operand.imag()};
  // "!" is exact, with no tolerance: !(0+0im) gives 1+0im and !(2im) gives 0+0im.
  return ComplexTruth<Complex128>(operand.real() == 0.0 && operand.imag() == 0.0);
}

// Entry point for single-precision complex expressions, using the SinglePrecision levels.
EvaluationResult<Complex64> EvaluateComplex64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                        const GateParameters& gateParameters) {
  return RunEvaluatorEntry<Complex64>(reader, token, [&] { return Single::Entry(reader, circuit, gateParameters); });
}

// These functions are the targets of the SinglePrecision pointers; each one forwards to the
// matching Single level.
Complex64 ParseComplex64BitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Single::BitXorAnd(reader, circuit, parameters);
}
Complex64 ParseComplex64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Single::BitAnd(reader, circuit, parameters);
}
Complex64 ParseComplex64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Single::Equality(reader, circuit, parameters);
}
Complex64 ParseComplex64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Single::Comparison(reader, circuit, parameters);
}
Complex64 ParseComplex64ShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  return Single::ShiftAdditive(reader, circuit, parameters);
}
Complex64 ParseComplex64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                       const GateParameters& parameters) {
  return Single::Multiplicative(reader, circuit, parameters);
}

// Prefix "-" and "!" read their operand in double precision; "**" is the
// single-precision complex power.
Complex64 ParseComplex64UnaryPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
  while (reader.currentToken.kind == TokenPlus) reader.NextToken();
  // As in double precision, "-x**2" is (-x)**2, because the sign is applied before "**" is
  // checked.
  const int32_t kind = reader.currentToken.kind;
  if (kind == TokenTilde) RaiseEvaluationError(reader, kFeatureNotSupported, kBinDatatype);
  Complex64 base;
  if (kind == TokenMinus || kind == TokenExclamation) {
    reader.NextToken();
    NestingLevel level(reader);
    const Complex128 operand = ParseComplex128Unary(reader, circuit, parameters);
    // Only the negated value is rounded to float; "!" gives an exact 1 or 0.
    base = kind == TokenMinus ? RoundedToComplex64({-operand.real(), -operand.imag()})
                              : ComplexTruth<Complex64>(operand.real() == 0.0 && operand.imag() == 0.0);
  } else {
    base = ParseComplex64Primary(reader, circuit, parameters);
  }
  if (reader.currentToken.kind != TokenPower) return base;
  reader.NextToken();
  NestingLevel level(reader);
  // The exponent recurses through this same function, so "**" is right associative here too.
  const Complex64 exponent = ParseComplex64UnaryPower(reader, circuit, parameters);
  return std::pow(base, exponent);
}

}  // namespace zentrix
