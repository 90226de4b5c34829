// The expression initialisers of array declarations: the array evaluator of
// the element type gives the values, whose recorded shape must be the declared
// one (E50) and whose count the element count (E49).
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

}  // namespace

// Each branch fills only its own result, and the fill loop below picks the same branch by type, so
// the two unused results stay default and are never indexed. sliceShape is compared after the
// evaluation has run, and this is the shape checked against the declared dimensions.
std::unique_ptr<QASMVariable> OpenQASM::ReadArrayValuedInitializer(QuantumCircuit* circuit, QASMToken& token,
                                                                   QASMDataType type, const std::string& name,
                                                                   bool isConst,
                                                                   const std::vector<int64_t>& dimensions,
                                                                   uint64_t width) {
  const bool complexElements = type == QASMDataType::Complex64 || type == QASMDataType::Complex128;
  EvaluationResult<std::vector<Complex128>> complexValues;
  EvaluationResult<std::vector<AngleValue>> angleValues;
  EvaluationResult<std::vector<double>> scalarValues;
  bool ok = false;
  size_t count = 0;
  if (complexElements) {
    complexValues = EvaluateComplexArrayExpression(*this, circuit, token, {});
    ok = complexValues.ok;
    count = complexValues.value.size();
  } else if (type == QASMDataType::Angle) {
    angleValues = EvaluateAngleArrayExpression(*this, circuit, token, {});
    ok = angleValues.ok;
    count = angleValues.value.size();
  } else {
    scalarValues = EvaluateScalarArrayExpression(*this, circuit, token, {});
    ok = scalarValues.ok;
    count = scalarValues.value.size();
  }
  // A failed evaluation keeps the evaluator's own error code; only the error length is set here,
  // to the current token's text.
  if (!ok) {
    errorTokenLength = token.text.size();
    return nullptr;
  }
  // The shape is compared dimension by dimension, not just by element count: declared {2,3}
  // against a recorded {3,2} fails with E50 even though both hold six elements.
  if (dimensions != sliceShape) {
    Fail(kDataSizeMismatch, token.text.size());
    return nullptr;
  }
  // Flat element count: {2,3} gives 6, and an empty dimension list gives 1. The evaluated value
  // count must equal it, so the fill loop below never indexes past either the storage or the
  // values.
  uint64_t product = 1;
  for (const int64_t d : dimensions) product *= static_cast<uint64_t>(d);
  if (product != count) {
    Fail(kInsufficientData, token.text.size());
    return nullptr;
  }
  std::unique_ptr<QASMVariable> variable = CreateVariable(type, name, isConst, dimensions, width);
  if (!variable) return nullptr;
  ClassicalArray& storage = variable->Storage();
  // k is the flat element index, in the order the evaluator produced the values.
  for (uint64_t k = 0; k < count; ++k) {
    if (type == QASMDataType::Complex64) {
      // Complex64 elements narrow both parts from double to float.
      storage.SetComplex64(k, static_cast<float>(complexValues.value[k].real()),
                           static_cast<float>(complexValues.value[k].imag()));
    } else if (type == QASMDataType::Complex128) {
      storage.SetComplex128(k, complexValues.value[k].real(), complexValues.value[k].imag());
    } else if (type == QASMDataType::Angle) {
      storage.SetAngle(k, angleValues.value[k]);
    } else {
      // Every type not handled above goes through StoreDoubleElement, which turns the double into
      // the variable's own element type.
      StoreDoubleElement(*variable, k, scalarValues.value[k]);
    }
  }
  return variable;
}

}  // namespace zentrix
