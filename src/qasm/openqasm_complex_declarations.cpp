// The complex declaration statement: complex z; complex[float[64]] w = 1 + 2im;
// input complex c; and the name and initialiser of a complex array.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Complex128 keeps both parts as doubles; every other type is written as two floats, rounding each
// part.
void StoreComplex(QASMVariable& variable, uint64_t k, std::complex<double> value) {
  if (variable.dataType == QASMDataType::Complex128) {
    variable.Storage().SetComplex128(k, value.real(), value.imag());
  } else {
    variable.Storage().SetComplex64(k, static_cast<float>(value.real()), static_cast<float>(value.imag()));
  }
}

}  // namespace

// Reads an optional width designator (only for non-arrays), the name, then either an initialiser
// or ";". On false, errorCode is set either here through fail or by the callee that failed.
bool OpenQASM::DeclareComplex(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                              const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel) {
  QASMToken& token = statement_token;
  token = QASMToken{};
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };
  ReadNext(*this, token);
  // The default width applies both with no designator and with a bare "complex[float]", where the
  // token after "float" is already "]".
  uint64_t width = defaultWidth;
  if (!isArray && token.kind == TokenLeftBracket) {
    ReadNext(*this, token);
    if (token.kind != TokenFloat) return fail(kFloatKeywordExpected);
    ReadNext(*this, token);
    if (token.kind != TokenLeftBracket && token.kind != TokenRightBracket) return fail(kLeftOrRightSquareBracketExpected);
    if (token.kind == TokenLeftBracket) {
      // A width that does not evaluate, or a negative one, is E12.
      const WidthDesignator designator = ParseWidthDesignator(circuit, token);
      if (!designator.ok) return fail(kNonNegativeIntegerExpected);
      // A width such as 16 evaluates correctly but is still refused with
      // kOnlyFloat32Or64Supported.
      if (designator.width != 32 && designator.width != 64) return fail(kOnlyFloat32Or64Supported);
      width = designator.width;
      token = ReadToken(true);
      SkipNewlinesAndComments(token);
      if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
    }
    ReadNext(*this, token);
  }
  // Any width other than 64 selects single precision, so a default width of 32 gives Complex64.
  const QASMDataType type = width == 64 ? QASMDataType::Complex128 : QASMDataType::Complex64;
  if (token.kind != TokenIdentifier) return fail(kIdentifierExpected);
  const std::string name = token.text;
  // IsVariableNameFree records its own error code, so no fail is needed here.
  if (!IsVariableNameFree(name)) return false;
  ReadNext(*this, token);
  if (token.kind != TokenEquals && token.kind != TokenSemicolon) return fail(kIdentifierOrLeftSquareBracketExpected);

  std::unique_ptr<QASMVariable> variable;
  if (token.kind == TokenEquals) {
    // An input takes its value from BindProgramInput, so it cannot also have an initialiser.
    if (isInput) return fail(kAssignmentToInput);
    ReadNext(*this, token);
    // A braced list goes to DeclareScalarVariable; any other array initialiser is read by
    // ReadArrayValuedInitializer, which reports its own errors.
    if (isArray && token.kind == TokenLeftBrace) {
      variable = DeclareScalarVariable(circuit, token, type, name, isConst, dimensions, width);
      if (variable == nullptr) return fail(kInitializerListError);
    } else if (isArray) {
      variable = ReadArrayValuedInitializer(circuit, token, type, name, isConst, dimensions, width);
      if (variable == nullptr) return false;
    } else {
      const EvaluationResult<Complex128> value = EvaluateComplex128Expression(*this, circuit, token, {});
      if (!value.ok) {
        // Without a circuit (the pre-scan) a constant that needs one does not exist yet.
        if (errorCode == kQuantumRegisterExpected && circuit == nullptr) {
          errorCode = 0;
          SkipStatement(token);
          return true;
        }
        errorTokenLength = token.text.size();
        return false;
      }
      variable = CreateVariable(type, name, isConst, dimensions, width);
      if (variable == nullptr) return false;
      StoreComplex(*variable, 0, value.value);
    }
    token = ReadToken();
    if (token.kind != TokenSemicolon) return fail(kSemicolonExpected);
    // An initialised variable is never an input, whatever isInput said.
    variable->isInput = false;
  } else {
    variable = CreateVariable(type, name, isConst, dimensions, width);
    if (variable == nullptr) return false;
    variable->isInput = isInput;
    if (isInput && !BindProgramInput(*variable)) return false;
  }
  // scopes.at throws std::out_of_range when scopeLevel is past the last open scope.
  scopes.at(scopeLevel).variables.Add(std::move(variable));
  return true;
}

}  // namespace zentrix
