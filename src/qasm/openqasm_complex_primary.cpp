// One operand of a complex expression, in double and in single precision. The
// single-precision primary computes in double precision and rounds, except for
// its parenthesised sub-expressions.
#include <array>
#include <cmath>
#include <utility>

#include "qasm/openqasm_primary_cases.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

using ComplexFunction = Complex128 (*)(Complex128);

// One row per one-argument function keyword ("cbrt" is refused), with the
// principal branches of the C library's complex functions.
constexpr std::array<std::pair<int32_t, ComplexFunction>, 14> kComplexFunctions = {{
    {TokenSin, [](Complex128 z) { return std::sin(z); }},
    {TokenCos, [](Complex128 z) { return std::cos(z); }},
    {TokenTan, [](Complex128 z) { return std::tan(z); }},
    {TokenLn, [](Complex128 z) { return std::log(z); }},
    {TokenExp, [](Complex128 z) { return std::exp(z); }},
    {TokenSqrt, [](Complex128 z) { return std::sqrt(z); }},
    {TokenAsin, [](Complex128 z) { return std::asin(z); }},
    {TokenAcos, [](Complex128 z) { return std::acos(z); }},
    {TokenAtan, [](Complex128 z) { return std::atan(z); }},
    {TokenCeiling, [](Complex128 z) { return Complex128(std::ceil(z.real()), std::ceil(z.imag())); }},
    {TokenFloor, [](Complex128 z) { return Complex128(std::floor(z.real()), std::floor(z.imag())); }},
    {TokenLog, [](Complex128 z) { return std::log(z); }},
    {TokenReal, [](Complex128 z) { return Complex128(z.real(), 0.0); }},
    {TokenImag, [](Complex128 z) { return Complex128(z.imag(), 0.0); }},
}};

// The cases both primaries compute in double precision: built-in functions,
// casts, "sizeof", "measure" and names. False when the token starts none of them.
bool DoublePrecisionCase(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                         const char* cbrtText, bool cbrtAdvancesTwice, Complex128& value) {
  // Function keywords are looked up in the table first. Their argument is always evaluated in
  // double precision, even from the single-precision primary; for example imag(3+4im) gives 4+0im,
  // and "log" and "ln" are the same function.
  const int32_t kind = reader.currentToken.kind;
  for (const auto& [keyword, function] : kComplexFunctions) {
    if (keyword != kind) continue;
    value = function(FunctionArgument<Complex128>(reader, circuit, parameters, EvaluateComplex128Expression));
    return true;
  }
  switch (kind) {
    // The "(" is still required. The single-precision caller advances one further token before
    // raising, and each caller supplies its own message.
    case TokenCbrt:
      reader.NextToken();
      ExpectToken(reader, TokenLeftParen, 4, "Missing (");
      if (cbrtAdvancesTwice) reader.NextToken();
      RaiseEvaluationError(reader, kFeatureNotSupported, cbrtText);
    case TokenMod:
    case TokenPopcount:
    case TokenRotr:
    // Integer-only functions have no complex meaning and are refused.
    case TokenRotl: RaiseEvaluationError(reader, kFeatureNotSupported, "funcion not supported for this datatype.\n");
    case TokenBit:
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenBool:
    case TokenComplex:
      // A cast never converts: the operand's complex value is the value.
      ReadCastType(reader, circuit);
      value = ParenthesisedArgument<Complex128>(reader, circuit, parameters, EvaluateComplex128Expression);
      return true;
    // The size becomes the real part.
    case TokenSizeof: value = {static_cast<double>(ReadSizeOf(reader, circuit)), 0.0}; return true;
    case TokenMeasure: {
      // The measured value is read from element 0 of the temporary and becomes the real part only.
      const QASMVariable& temporary = MeasureInExpression(reader, circuit);
      value = {GuardedRead(reader, [&] { return reader.GetVariableElementAsDouble(&temporary, false, 0, false, {}); }),
               0.0};
      return true;
    }
    case TokenIdentifier: {
      const NameOperand operand = ResolveNameOperand(reader, circuit, parameters);
      // A name that resolves to no variable contributes its literal value as a real number.
      value = operand.variable == nullptr ? Complex128(operand.literal, 0.0)
                                          : ReadVariableAsComplex128(reader, operand);
      return true;
    }
    // False lets the caller raise "Unexpected token".
    default: return false;
  }
}

// A number literal, with "im" after it making it imaginary.
Complex128 NumberCase(OpenQASM& reader) {
  // "2.5im" gives 0+2.5im; a plain "2.5" gives 2.5+0im.
  const double literal = ReadNumberLiteral(reader);
  if (reader.currentToken.kind == TokenIdentifier && reader.currentToken.text == "im") {
    reader.NextToken();
    return {0.0, literal};
  }
  return {literal, 0.0};
}

// pi, tau, euler, false and true; false when the token is none of them.
bool ConstantCase(OpenQASM& reader, Complex128& value) {
  // true and false become the real numbers 1 and 0.
  switch (reader.currentToken.kind) {
    case TokenPi: value = 3.141592653589793; break;
    case TokenTau: value = 6.283185307179586; break;
    case TokenEuler: value = 2.718281828459045; break;
    case TokenTrue: value = 1.0; break;
    case TokenFalse: value = 0.0; break;
    default: return false;
  }
  reader.NextToken();
  return true;
}

}  // namespace

// Every data type is widened to Complex128. Only the two complex types carry an imaginary part,
// and every type not listed falls to the angle read. Complex64 parts widen exactly to double.
Complex128 ReadVariableAsComplex128(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = ValuedVariable(reader, operand);
  const bool single = operand.selection == NameOperand::Selection::Single;
  const bool multi = operand.selection == NameOperand::Selection::Multi;
  // The element index and multi-index positions from the operand select the same element for every
  // data type.
  const uint64_t k = operand.element;
  const std::vector<int64_t>& positions = operand.positions;
  return GuardedRead(reader, [&]() -> Complex128 {
    switch (v.dataType) {
      case QASMDataType::Bit: return reader.GetVariableElementAsDouble(&v, single, k, multi, positions);
      case QASMDataType::Int: return v.ReadIntAsFloat64(k, multi, positions);
      case QASMDataType::UInt: return v.ReadUIntAsFloat64(k, multi, positions);
      case QASMDataType::Float32: return static_cast<double>(v.Storage().GetFloat32(k));
      case QASMDataType::Float64: return v.Storage().GetFloat64(k);
      case QASMDataType::Complex64: {
        const Complex64 z = v.Storage().GetComplex64(k);
        return {z.real(), z.imag()};
      }
      case QASMDataType::Complex128: return v.Storage().GetComplex128(k);
      case QASMDataType::Bool: return v.ReadBitsAsFloat64(single, k, multi, positions);
      default: return v.ReadAngleAsFloat64(k, multi, positions);
    }
  });
}

// Cases are tried in this order: number, parenthesis, named constant, then functions, casts,
// sizeof, measure and names.
Complex128 ParseComplex128Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  if (reader.currentToken.kind == TokenNumber) return NumberCase(reader);
  if (reader.currentToken.kind == TokenLeftParen) {
    return ParenthesisedArgument<Complex128>(reader, circuit, gateParameters, EvaluateComplex128Expression);
  }
  Complex128 value;
  if (ConstantCase(reader, value)) return value;
  if (DoublePrecisionCase(reader, circuit, gateParameters, "operator not supported for bool datatype.\n", false,
                          value)) {
    return value;
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

Complex64 ParseComplex64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters) {
  // The literal is read in full double precision and rounded once.
  if (reader.currentToken.kind == TokenNumber) return RoundedToComplex64(NumberCase(reader));
  if (reader.currentToken.kind == TokenLeftParen) {
    // Only this case evaluates in single precision throughout, through
    // EvaluateComplex64Expression.
    return ParenthesisedArgument<Complex64>(reader, circuit, gateParameters, EvaluateComplex64Expression);
  }
  Complex128 value;
  if (ConstantCase(reader, value)) return RoundedToComplex64(value);
  // Names are read as in double precision and rounded, so a complex[float[32]]
  // argument may name a variable.
  if (DoublePrecisionCase(reader, circuit, gateParameters, "data type not supported.\n", true, value)) {
    return RoundedToComplex64(value);
  }
  RaiseEvaluationError(reader, 0, "Unexpected token");
}

}  // namespace zentrix
