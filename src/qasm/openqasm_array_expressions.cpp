// The three array evaluators: complex, scalar (doubles) and angle elements.
#include "qasm/openqasm_array_expressions.hpp"

namespace zentrix {

namespace {

// Element e of a variable as a complex number (bits and bools 0 or 1, angles
// in radians).
Complex128 ComplexElement(OpenQASM& reader, const QASMVariable& v, uint64_t e) {
  // Each data type is read through the accessor for its own storage, widened to double-precision
  // components.
  const ClassicalArray& storage = v.Storage();
  switch (v.dataType) {
    // Bits are read through the reader rather than directly from storage.
    case QASMDataType::Bit: return {static_cast<double>(reader.GetVariableBit(&v, e)), 0.0};
    case QASMDataType::Int: return {static_cast<double>(storage.GetInt64(e)), 0.0};
    case QASMDataType::UInt: return {static_cast<double>(storage.GetUInt64(e)), 0.0};
    case QASMDataType::Float32: return {static_cast<double>(storage.GetFloat32(e)), 0.0};
    case QASMDataType::Float64: return {storage.GetFloat64(e), 0.0};
    case QASMDataType::Complex64: {
      const std::complex<float> z = storage.GetComplex64(e);
      return {static_cast<double>(z.real()), static_cast<double>(z.imag())};
    }
    case QASMDataType::Complex128: return storage.GetComplex128(e);
    case QASMDataType::Bool: return {storage.GetBool(e) ? 1.0 : 0.0, 0.0};
    // The remaining case, angles, is converted to radians.
    default: return {storage.GetAngle(e).ToDouble(), 0.0};
  }
}

// Trait bundles like this one tell the shared ArrayEvaluator template how to read, negate and
// concatenate elements of one result type.
struct ComplexElements {
  using Element = Complex128;
  // Concatenation clears the operand type, so no later check depends on the last operand read.
  static constexpr bool kConcatenationClearsType = true;
  static constexpr bool kBitListsFromHighest = false;
  static Element Read(OpenQASM& reader, const QASMVariable& v, uint64_t e) { return ComplexElement(reader, v, e); }
  static Element Negate(const Element& z) { return -z; }
};

struct ScalarElements {
  using Element = double;
  // The type of the last operand read stays: int arrays check it.
  static constexpr bool kConcatenationClearsType = false;
  // Only the scalar evaluator lists bits starting from the highest one.
  static constexpr bool kBitListsFromHighest = true;
  static Element Read(OpenQASM& reader, const QASMVariable& v, uint64_t e) {
    // The imaginary part of a complex element is dropped.
    return ComplexElement(reader, v, e).real();
  }
  static Element Negate(const Element& x) { return -x; }
};

// Integers are raw fractions and a set bit or bool the smallest angle; other
// numbers are radians.
struct AngleElements {
  using Element = AngleValue;
  static constexpr bool kConcatenationClearsType = true;
  static constexpr bool kBitListsFromHighest = false;
  static Element Read(OpenQASM& reader, const QASMVariable& v, uint64_t e) {
    const ClassicalArray& storage = v.Storage();
    switch (v.dataType) {
      // A set bit becomes the raw fraction 1, the smallest angle, not one radian.
      case QASMDataType::Bit: return AngleValue::FromFraction(reader.GetVariableBit(&v, e));
      case QASMDataType::Bool: return AngleValue::FromFraction(storage.GetBool(e) ? 1 : 0);
      // Negative ints are reinterpreted as unsigned fractions.
      case QASMDataType::Int: return AngleValue::FromFraction(static_cast<uint64_t>(storage.GetInt64(e)));
      case QASMDataType::UInt: return AngleValue::FromFraction(storage.GetUInt64(e));
      case QASMDataType::Float32: return AngleValue::FromFloat(storage.GetFloat32(e));
      case QASMDataType::Float64: return AngleValue::FromDouble(storage.GetFloat64(e));
      case QASMDataType::Complex64: return AngleValue::FromFloat(storage.GetComplex64(e).real());
      case QASMDataType::Complex128: return AngleValue::FromDouble(storage.GetComplex128(e).real());
      // Stored angles are renormalised through their radian value.
      default: return AngleValue::FromDouble(storage.GetAngle(e).ToDouble());
    }
  }
  // Negation works at the element's own size, through the same modular rescaling the scalar angle
  // evaluator uses.
  static Element Negate(const Element& angle) { return NegateAngle(angle); }
};

}  // namespace

EvaluationResult<std::vector<Complex128>> EvaluateComplexArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                         QASMToken& token,
                                                                         const GateParameters& gateParameters) {
  // All three evaluators share ArrayEvaluator and differ only in their element traits.
  return ArrayEvaluator<ComplexElements>::Evaluate(reader, circuit, token, gateParameters);
}

EvaluationResult<std::vector<double>> EvaluateScalarArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                    QASMToken& token,
                                                                    const GateParameters& gateParameters) {
  return ArrayEvaluator<ScalarElements>::Evaluate(reader, circuit, token, gateParameters);
}

EvaluationResult<std::vector<AngleValue>> EvaluateAngleArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                       QASMToken& token,
                                                                       const GateParameters& gateParameters) {
  return ArrayEvaluator<AngleElements>::Evaluate(reader, circuit, token, gateParameters);
}

}  // namespace zentrix
