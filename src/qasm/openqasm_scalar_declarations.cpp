// The typed declarations of bool, int, uint, float and angle variables, the
// binding of program inputs, and the name and type checks they share.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "foundation/integer_conversion.hpp"
#include "qasm/complex_input_text.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// The five kinds that DeclareTyped handles. TypeOf maps each kind and width to a data type.
enum class ScalarKind { Bool, Int, UInt, Float, Angle };

// The data type a declaration of this kind and width creates.
QASMDataType TypeOf(ScalarKind kind, uint64_t width) {
  // Float maps to Float64 only for width 64, and to Float32 for any other width. Angle and the
  // integer kinds ignore the width here.
  switch (kind) {
    case ScalarKind::Bool: return QASMDataType::Bool;
    case ScalarKind::Int: return QASMDataType::Int;
    case ScalarKind::UInt: return QASMDataType::UInt;
    case ScalarKind::Float: return width == 64 ? QASMDataType::Float64 : QASMDataType::Float32;
    default: return QASMDataType::Angle;
  }
}

// The C library's conversions, failing on no digits or a value out of range.
bool ParseSigned(const std::string& text, long long& value) {
  // errno is cleared because strtoll sets it only on an error. Only the start of the text is
  // checked, so "12abc" is accepted as 12. Leading whitespace is also accepted by strtoll. A value
  // out of range fails with ERANGE.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && errno != ERANGE;
}

// Follows the same rules as ParseSigned, with strtoull.
bool ParseUnsigned(const std::string& text, unsigned long long& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 10);
  return end != text.c_str() && errno != ERANGE;
}

// ERANGE fails only on overflow to infinity. An underflow such as "1e-400" is accepted as the tiny
// value strtod returns.
bool ParseReal(const std::string& text, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && !(errno == ERANGE && std::isinf(value));
}

// One input text stored as element i by the type's input rule.
bool StoreInputText(QASMVariable& variable, uint64_t i, const std::string& text) {
  ClassicalArray& storage = variable.Storage();
  switch (variable.dataType) {
    case QASMDataType::Bool: {
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      storage.SetBool(i, upper == "TRUE" ? 1 : 0);
      return true;
    }
    case QASMDataType::Int: {
      long long value = 0;
      if (!ParseSigned(text, value)) return false;
      storage.SetInt64(i, value);
      return true;
    }
    case QASMDataType::UInt: {
      unsigned long long value = 0;
      if (!ParseUnsigned(text, value)) return false;
      storage.SetUInt64(i, value);
      return true;
    }
    case QASMDataType::Complex64:
    case QASMDataType::Complex128: {
      const std::optional<std::complex<double>> value = ParseComplexInputText(text);
      if (!value) return false;
      if (variable.dataType == QASMDataType::Complex128) {
        storage.SetComplex128(i, value->real(), value->imag());
      } else {
        storage.SetComplex64(i, static_cast<float>(value->real()), static_cast<float>(value->imag()));
      }
      return true;
    }
    case QASMDataType::Bit: {
      errno = 0;
      char* end = nullptr;
      const long value = std::strtol(text.c_str(), &end, 10);
      if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
      storage.SetBit(i, value == 1 ? 1 : 0);
      return true;
    }
    default: {
      double value = 0.0;
      if (!ParseReal(text, value)) return false;
      if (variable.dataType == QASMDataType::Float64) {
        storage.SetFloat64(i, value);
      } else if (variable.dataType == QASMDataType::Float32) {
        storage.SetFloat32(i, static_cast<float>(value));
      } else if (variable.dataType == QASMDataType::Angle) {
        storage.SetAngle(i, AngleValue::FromDouble(value));
      } else {
        return false;
      }
      return true;
    }
  }
}

// The routine every scalar declaration runs, after its type keyword.
// The reader's own gate words outside stdgates.inc are free names unless the
// program defines that gate: a variable may take one.
bool IsFreeGateWord(OpenQASM& reader, const QASMToken& token) {
  // True for a built-in gate word that is neither a stdgates name nor a gate the program defined,
  // so the word may be used as a variable name.
  return IsBuiltinGateSignatureKind(token.kind) && !IsStdgatesName(token.text) &&
         reader.FindUserGate(token.text) == nullptr;
}

// Reads the tokens after the type keyword, in this order: an optional [width] designator (only for
// non-array, non-bool kinds), the name, and then either '=' with an initializer or ';'.
// statement_token is the working token, so each fail lambda reports its text length. The finished
// variable goes into scopes.at(scopeLevel), which throws on a level that does not exist.
bool DeclareTyped(OpenQASM& reader, ScalarKind kind, QuantumCircuit* circuit, bool isInput, bool isConst,
                  bool isArray, const std::vector<int64_t>& dimensions, uint64_t defaultWidth,
                  uint64_t scopeLevel) {
  QASMToken& token = reader.statement_token;
  token = QASMToken{};
  const auto fail = [&](int32_t code) { return reader.Fail(code, token.text.size()); };
  uint64_t width = defaultWidth;
  ReadNext(reader, token);
  if (!isArray && kind != ScalarKind::Bool) {
    if (token.kind != TokenIdentifier && token.kind != TokenLeftBracket && !IsFreeGateWord(reader, token)) {
      return fail(kIdentifierOrLeftSquareBracketExpected);
    }
    if (token.kind == TokenLeftBracket) {
      // When DesignatorHoldsFloatLiteral reports true, the designator is rejected before it is
      // evaluated.
      if (reader.DesignatorHoldsFloatLiteral()) return fail(kNonNegativeIntegerExpected);
      ReadWord(reader, token);
      const EvaluationResult<double> value = EvaluateFloat64Expression(reader, circuit, token, {});
      // The negated comparison also rejects NaN. Here only float (32 or 64) and angle (1 to 64)
      // widths are restricted. An int[7] or uint[7] is accepted, so float[16] and angle[0] fail
      // while int[7] does not.
      if (!value.ok || !(value.value >= 0.0) || !std::isfinite(value.value)) return fail(kNonNegativeIntegerExpected);
      width = DoubleToUInt64Bits(value.value);
      if (kind == ScalarKind::Float && width != 32 && width != 64) return fail(kOnlyFloat32Or64Supported);
      if (kind == ScalarKind::Angle && (width < 1 || width > 64)) return fail(kNumberOutOfRange);
      ReadNext(reader, token);
      if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
      ReadNext(reader, token);
    }
  }
  if (token.kind != TokenIdentifier && !IsFreeGateWord(reader, token)) return fail(kIdentifierExpected);
  const std::string name = token.text;
  // The name check sets its own code and length, so it returns without fail.
  if (!reader.IsVariableNameFree(name)) return false;
  const QASMDataType type = TypeOf(kind, width);
  ReadNext(reader, token);
  if (token.kind != TokenEquals && token.kind != TokenSemicolon) return fail(kIdentifierOrLeftSquareBracketExpected);
  // A constant takes its value where it is declared.
  if (token.kind == TokenSemicolon && isConst && !isInput) return fail(kAssignmentOperatorExpected);

  std::unique_ptr<QASMVariable> variable;
  if (token.kind == TokenEquals) {
    if (isInput) return fail(kAssignmentToInput);
    ReadNext(reader, token);
    // A brace list goes through DeclareScalarVariable, and any other array initializer goes
    // through ReadArrayValuedInitializer, which reports its own errors.
    if (isArray && token.kind == TokenLeftBrace) {
      variable = reader.DeclareScalarVariable(circuit, token, type, name, isConst, dimensions, width);
      if (!variable) return fail(kInitializerListError);
    } else if (isArray) {
      variable = reader.ReadArrayValuedInitializer(circuit, token, type, name, isConst, dimensions, width);
      if (!variable) return false;
    } else {
      // Both paths yield a double, and StoreDoubleElement converts it to the declared type.
      const bool integer = kind == ScalarKind::Int || kind == ScalarKind::UInt;
      const EvaluationResult<double> value = integer ? EvaluateIntegerValue(reader, circuit, token)
                                                     : EvaluateFloat64Expression(reader, circuit, token, {});
      if (!value.ok) {
        // Without a circuit (the pre-scan) a constant that needs one does not exist yet.
        if (reader.errorCode == kQuantumRegisterExpected && circuit == nullptr) {
          // The declaration succeeds without adding a variable. The rest of the statement is
          // skipped, so the statement pass, which has a circuit, declares it.
          reader.errorCode = 0;
          reader.SkipStatement(token);
          return true;
        }
        // Recording the token's length lets the report's column point back at the faulty
        // expression.
        reader.errorTokenLength = token.text.size();
        return false;
      }
      // The test rejects uint x = -1 before the value is converted, while 0 and -0.0 pass.
      if (kind == ScalarKind::UInt && value.value < 0.0) return fail(kNonNegativeIntegerExpected);
      variable = reader.CreateVariable(type, name, isConst, dimensions, width);
      if (!variable) return false;
      StoreDoubleElement(*variable, 0, value.value);
    }
    token = reader.ReadToken();
    if (token.kind != TokenSemicolon) return fail(kSemicolonExpected);
    // A variable with an initializer is never an input, because inputs with '=' were rejected
    // above.
    variable->isInput = false;
  } else {
    variable = reader.CreateVariable(type, name, isConst, dimensions, width);
    if (!variable) return false;
    // An input is filled from the program inputs at once. A plain declaration keeps whatever
    // Initialize gave it.
    variable->isInput = isInput;
    if (isInput && !reader.BindProgramInput(*variable)) return false;
  }
  reader.scopes.at(scopeLevel).variables.Add(std::move(variable));
  return true;
}

}  // namespace

// Stores x, converted for the variable's type, as element i.
void StoreDoubleElement(QASMVariable& variable, uint64_t i, double x) {
  // Any nonzero value, NaN included, stores true for Bool. Bit, complex and any other type throw
  // instead of converting.
  ClassicalArray& storage = variable.Storage();
  switch (variable.dataType) {
    case QASMDataType::Int: storage.SetInt64(i, DoubleToInt64(x)); break;
    case QASMDataType::UInt: storage.SetUInt64(i, DoubleToUInt64Bits(x)); break;
    case QASMDataType::Float32: storage.SetFloat32(i, static_cast<float>(x)); break;
    case QASMDataType::Float64: storage.SetFloat64(i, x); break;
    case QASMDataType::Bool: storage.SetBool(i, x != 0.0 ? 1 : 0); break;
    case QASMDataType::Angle: storage.SetAngle(i, AngleValue::FromDouble(x)); break;
    default: throw std::runtime_error("Data type not supported for conversion.\n");
  }
}

bool OpenQASM::DeclareBool(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                           const std::vector<int64_t>& dimensions, uint64_t scopeLevel) {
  // Bool passes width 0, which TypeOf ignores.
  return DeclareTyped(*this, ScalarKind::Bool, circuit, isInput, isConst, isArray, dimensions, 0, scopeLevel);
}

// This and the wrappers below it differ only in the kind they pass to DeclareTyped.
bool OpenQASM::DeclareInt(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                          const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel) {
  return DeclareTyped(*this, ScalarKind::Int, circuit, isInput, isConst, isArray, dimensions, defaultWidth,
                      scopeLevel);
}

bool OpenQASM::DeclareUint(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                           const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel) {
  return DeclareTyped(*this, ScalarKind::UInt, circuit, isInput, isConst, isArray, dimensions, defaultWidth,
                      scopeLevel);
}

bool OpenQASM::DeclareFloat(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                            const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel) {
  return DeclareTyped(*this, ScalarKind::Float, circuit, isInput, isConst, isArray, dimensions, defaultWidth,
                      scopeLevel);
}

bool OpenQASM::DeclareAngle(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                            const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel) {
  return DeclareTyped(*this, ScalarKind::Angle, circuit, isInput, isConst, isArray, dimensions, defaultWidth,
                      scopeLevel);
}

// Counts the elements as the product of the dimensions. An empty list gives 1, for a scalar. Any
// dimension of zero or less makes the count 0. Once the product would exceed kMaxProgramElements,
// it saturates at kMaxProgramElements + 1 and stays there. The bytes are charged to the program's
// budget before any storage is made. A count over the limit, a refused charge, or a length_error
// from Initialize all fail as number out of range.
std::unique_ptr<QASMVariable> OpenQASM::CreateVariable(QASMDataType type, const std::string& name, bool isConst,
                                                       const std::vector<int64_t>& dimensions, uint64_t width) {
  // The storage is paid for before it is made.
  uint64_t elements = 1;
  for (const int64_t size : dimensions) {
    elements = size <= 0 ? 0 : elements > kMaxProgramElements / static_cast<uint64_t>(size)
                                   ? kMaxProgramElements + 1
                                   : elements * static_cast<uint64_t>(size);
  }
  if (elements > kMaxProgramElements || !SpendProgramBytes(elements * kElementBytes)) {
    Fail(kNumberOutOfRange);
    return nullptr;
  }
  auto variable = std::make_unique<QASMVariable>();
  try {
    variable->Initialize(type, name, isConst, dimensions, width);
  } catch (const std::length_error&) {
    Fail(kNumberOutOfRange);  // more elements than one program may hold
    return nullptr;
  }
  return variable;
}

bool OpenQASM::BindProgramInput(QASMVariable& variable) {
  // The code and name are set before the search, so a variable without a matching record fails as
  // an unprovided input, and ErrorMessageText names it.
  errorCode = kInputNotProvided;
  missing_input = variable.name;
  const InputParam* record = nullptr;
  // The first record with a matching name wins, so any later duplicate is ignored.
  for (const InputParam& input : inputs) {
    if (input.param == variable.name) {
      record = &input;
      break;
    }
  }
  if (record == nullptr) return false;
  // The count must match exactly: a 3-element array given 2 values fails as a size mismatch.
  if (record->values.size() != variable.elementCount) return Fail(kInputSizeMismatch);
  for (uint64_t k = 0; k < variable.elementCount; ++k) {
    if (!StoreInputText(variable, k, record->values[k])) return Fail(kNumberFormatError);
  }
  // The code is cleared only when every value was stored.
  errorCode = 0;
  return true;
}

// Checks the name against, in order: user gates, subroutines, global qubit registers (skipped when
// any scope is a subroutine scope), the innermost scope's variables, and the innermost scope's
// scoped spelling. Outer-scope variables are not checked, so an inner declaration may shadow them.
bool OpenQASM::IsVariableNameFree(const std::string& name) {
  const auto fail = [&](int32_t code) { return Fail(code, name.size()); };
  if (userGates.Contains(name)) return fail(kGateNameRedeclared);
  if (IsSubroutineName(name)) return fail(kSubroutineNameRedeclared);
  bool inSubroutine = false;
  for (const QASMScope& scope : scopes) inSubroutine = inSubroutine || scope.isSubroutineScope;
  if (!inSubroutine) {
    if (scopes.front().qubitRegisters.Contains(name)) return fail(kQubitRegisterNameRedeclared);
  }
  const QASMScope& innermost = scopes.back();
  if (innermost.variables.Contains(name)) return fail(kDuplicateDefinition);
  // With three scopes the suffix is "___2", so "x___2" is rejected when the innermost scope
  // already holds "x".
  const std::string suffix = "___" + std::to_string(scopes.size() - 1);
  if (name.ends_with(suffix) && innermost.variables.Contains(name.substr(0, name.size() - suffix.size()))) {
    return fail(kDuplicateDefinition);
  }
  return true;
}

// Maps the type token to a code: bit 0, int 1, uint 2, float 4, complex 6, bool 7, angle 8, and
// '{' 9. A float[32] becomes 3, and a complex[float[32]] becomes 5. Without '[' after the type,
// the token is handed back through UngetString, and the width is left untouched.
bool OpenQASM::ParseTypeDesignator(QuantumCircuit* circuit, QASMToken& token, uint32_t& typeCode, uint64_t& width) {
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };
  switch (token.kind) {
    case TokenLeftBrace: typeCode = 9; break;
    case TokenBit: typeCode = 0; break;
    case TokenUint: typeCode = 2; break;
    case TokenInt: typeCode = 1; break;
    case TokenFloat: typeCode = 4; break;
    case TokenAngle: typeCode = 8; break;
    case TokenComplex: typeCode = 6; break;
    case TokenBool: typeCode = 7; break;
    default: return Fail(kInvalidDataType, 32);
  }
  const bool complex = typeCode == 6;
  ReadNext(*this, token);
  if (token.kind != TokenLeftBracket) {
    UngetString(token.text);
    return true;
  }
  // complex[float] ends at the first ']', keeping code 6 and leaving the width untouched. A sized
  // complex type needs an inner [width] and then two closing brackets.
  if (complex) {
    ReadNext(*this, token);
    if (token.kind != TokenFloat) return fail(kFloatKeywordExpected);
    ReadNext(*this, token);
    if (token.kind == TokenRightBracket) return true;
    if (token.kind != TokenLeftBracket) return fail(kLeftSquareBracketExpected);
  }
  ReadNext(*this, token);
  const EvaluationResult<double> value = EvaluateFloat64Expression(*this, circuit, token, {});
  if (!value.ok) return false;
  const int64_t designated = DoubleToInt64(value.value);
  // The width is written before it is checked, so after a failure it holds the rejected value.
  width = static_cast<uint64_t>(designated);
  switch (typeCode) {
    case 4:
    case 6:
      if (designated == 32) {
        typeCode -= 1;  // float[32] and complex[float[32]]
      } else if (designated != 64) {
        return fail(kNumberFormatError);
      }
      break;
    case 1:
    case 2:
      if (designated != 8 && designated != 16 && designated != 32 && designated != 64) return fail(kNumberFormatError);
      break;
    case 8:
      // The unsigned cast makes a negative angle width huge, so it is rejected too. Bit and bool
      // accept any width.
      if (static_cast<uint64_t>(designated) > 64) return fail(kNumberFormatError);
      break;
    default: break;
  }
  ReadNext(*this, token);
  if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
  if (typeCode == 5 || typeCode == 6) {
    ReadNext(*this, token);
    if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
  }
  return true;
}

}  // namespace zentrix
