// The helpers of typed declarations: width designators, array sizes and
// scalar variables filled from their initial values.
#include <cmath>
#include <memory>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_initializer_list.hpp"
#include "qasm/openqasm_primary_cases.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Cap on how many sizes ParseArrayDimensions accepts in one dimension list; one more size fails
// with kNumberOutOfRange.
constexpr uint64_t kMaxArrayDimensions = 64;

// Commas and braces that DeclareScalarVariable skips between values, which flattens nested brace
// lists in reading order: "{{1, 2}, {3, 4}}" fills elements 0 to 3 with 1, 2, 3, 4.
bool IsListPunctuation(const QASMToken& token) {
  return token.kind == TokenComma || token.kind == TokenLeftBrace || token.kind == TokenRightBrace;
}

// Evaluates the element at token and stores it as element i; false when the
// evaluation fails (its code stays) or the value cannot be stored (E42).
bool ReadElement(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token, QASMVariable& variable, uint64_t i) {
  // Complex types go through the complex evaluator so the imaginary part survives; every other
  // type goes through float64 and StoreDoubleElement.
  const bool complexType =
      variable.dataType == QASMDataType::Complex64 || variable.dataType == QASMDataType::Complex128;
  try {
    if (complexType) {
      const EvaluationResult<Complex128> value = EvaluateComplex128Expression(reader, circuit, token, {});
      if (!value.ok) return false;
      if (variable.dataType == QASMDataType::Complex128) {
        variable.Storage().SetComplex128(i, value.value.real(), value.value.imag());
      } else {
        variable.Storage().SetComplex64(i, static_cast<float>(value.value.real()),
                                        static_cast<float>(value.value.imag()));
      }
      return true;
    }
    const EvaluationResult<double> value = EvaluateFloat64Expression(reader, circuit, token, {});
    if (!value.ok) return false;
    // StoreDoubleElement throws std::runtime_error for types it does not convert, and the catch
    // below turns that into E42.
    StoreDoubleElement(variable, i, value.value);
  } catch (const std::exception&) {
    return reader.Fail(42);
  }
  return true;
}

// The brace list of either element type: values in reading order.
template <typename T>
std::vector<int64_t> ParseListOf(OpenQASM& reader, QuantumCircuit* circuit, std::vector<T>& values,
                                 EvaluatorEntry<T> evaluate) {
  // Empty, as initializer values are not read inside a gate body.
  const GateParameters none;
  // ParseInitializerList calls this once per value; it evaluates at reader.currentToken and then
  // steps past the value, failing by throwing.
  auto readElement = [&] {
    // Checked before the push, so the list never grows beyond kMaxProgramElements; errorCode is
    // set first so the reason outlives the throw.
    if (values.size() >= QASMCommon::kMaxProgramElements) {
      reader.errorCode = kNumberOutOfRange;
      throw std::runtime_error("Too many elements in initializer list");
    }
    const EvaluationResult<T> value = evaluate(reader, circuit, reader.currentToken, none);
    // A failed evaluation has already set errorCode; the throw only unwinds the list.
    if (!value.ok) throw std::runtime_error("Unexpected token in element");
    values.push_back(value.value);
    reader.NextToken();
  };
  // The int64 vector is whatever ParseInitializerList returns; values is filled as a side effect
  // of readElement.
  return ParseInitializerList(reader, readElement);
}

}  // namespace

// The two overloads differ only in the evaluator used: float64 for real lists, complex128 for
// complex ones.
std::vector<int64_t> OpenQASM::ParseArrayInitializer(QuantumCircuit* circuit, std::vector<double>& values) {
  return ParseListOf<double>(*this, circuit, values, EvaluateFloat64Expression);
}

std::vector<int64_t> OpenQASM::ParseArrayInitializer(QuantumCircuit* circuit,
                                                     std::vector<std::complex<double>>& values) {
  return ParseListOf<Complex128>(*this, circuit, values, EvaluateComplex128Expression);
}

// Scans ahead from the token after "[" and reports whether a point token occurs before the bracket
// that closes the designator. The read position is restored afterwards.
bool OpenQASM::DesignatorHoldsFloatLiteral() {
  QASMSourcePosition start;
  SavePosition(start);
  bool found = false;
  uint64_t depth = 0;
  // A semicolon or end of input also ends the scan, so an unclosed designator cannot run past its
  // statement.
  for (QASMToken t = ReadToken(); t.kind != TokenEndOfInput && t.kind != TokenSemicolon; t = ReadToken()) {
    if (t.kind == TokenLeftBracket) ++depth;
    // Post-decrement: only a "]" that finds depth already 0 closes the designator. In "[n[2]]" the
    // inner "]" takes depth from 1 to 0, and the next one ends the scan.
    if (t.kind == TokenRightBracket && depth-- == 0) break;
    found = found || t.kind == TokenPoint;
  }
  // The scanned tokens are read again by the real parse in ParseWidthDesignator.
  RestorePosition(&start);
  return found;
}

WidthDesignator OpenQASM::ParseWidthDesignator(QuantumCircuit* circuit, QASMToken& token) {
  if (token.kind != TokenLeftBracket) {
    Fail(kLeftSquareBracketExpected, token.text.size());
    return {};
  }
  // A float64 evaluation would accept a fractional width, so a point anywhere inside the brackets
  // is refused before evaluating.
  if (DesignatorHoldsFloatLiteral()) {
    Fail(kNonNegativeIntegerExpected, token.text.size());
    return {};
  }
  // Moves from "[" to the first token of the width expression.
  ReadNext(*this, token);
  const EvaluationResult<double> value = EvaluateFloat64Expression(*this, circuit, token, {});
  if (!value.ok) return {};
  // A width that is no bit count is refused rather than taken as 0 or wrapped.
  if (!(value.value >= 0.0) || !std::isfinite(value.value)) {
    Fail(kNonNegativeIntegerExpected, token.text.size());
    return {};
  }
  // Only finite non-negative values reach the conversion; 8.0 gives width 8.
  const uint64_t width = DoubleToUInt64Bits(value.value);
  // The evaluator pushed back the text of the token after the expression, so this reads that token
  // again, expected to be "]".
  ReadNext(*this, token);
  if (token.kind != TokenRightBracket) {
    Fail(kRightSquareBracketExpected, token.text.size());
    return {};
  }
  // On success token is left on "]" for the caller; every failure returns the default
  // WidthDesignator.
  return {width, true};
}

// Reads comma-separated size expressions until "]" and appends each one to dimensions, so "2, 3]"
// adds 2 and 3 and leaves token on "]".
bool OpenQASM::ParseArrayDimensions(QuantumCircuit* circuit, QASMToken& token, std::vector<int64_t>& dimensions) {
  for (;;) {
    const EvaluationResult<double> value = EvaluateFloat64Expression(*this, circuit, token, {});
    if (!value.ok) return false;
    // A negative size would convert to about 2^64 and be allocated.
    if (!(value.value >= 0.0) || !std::isfinite(value.value)) return Fail(kNonNegativeIntegerExpected, token.text.size());
    // Entries already in dimensions count toward the cap.
    if (dimensions.size() >= kMaxArrayDimensions) return Fail(kNumberOutOfRange, token.text.size());
    const uint64_t size = DoubleToUInt64Bits(value.value);
    // This caps each size alone; DeclareScalarVariable caps their product.
    if (size > kMaxProgramElements) return Fail(kNumberOutOfRange, token.text.size());
    dimensions.push_back(static_cast<int64_t>(size));
    ReadNext(*this, token);
    if (token.kind == TokenComma) {
      ReadNext(*this, token);
      continue;
    }
    if (token.kind == TokenRightBracket) return true;
    // Any token after a size other than "," or "]" fails.
    return Fail(kCommaExpected, token.text.size());
  }
}

std::unique_ptr<QASMVariable> OpenQASM::DeclareScalarVariable(QuantumCircuit* circuit, QASMToken& token,
                                                              QASMDataType type, const std::string& name,
                                                              bool isConst, const std::vector<int64_t>& dimensions,
                                                              uint64_t width) {
  // 128 bits so that multiplying the running product, already checked against the limit, by a
  // 64-bit size cannot wrap before the next check. With no dimensions the count stays 1, a single
  // scalar.
  unsigned __int128 count = 1;
  for (const int64_t d : dimensions) {
    if (d < 0) {
      Fail(kNonNegativeIntegerExpected);
      return nullptr;
    }
    count *= static_cast<uint64_t>(d);
    if (count > kMaxProgramElements) {
      Fail(kNumberOutOfRange);
      return nullptr;
    }
  }
  auto variable = std::make_unique<QASMVariable>();
  variable->Initialize(type, name, isConst, dimensions, width);
  const uint64_t elements = static_cast<uint64_t>(count);
  // A zero size gives no elements, and no initializer tokens are read.
  if (elements == 0) return variable;
  for (uint64_t i = 0; i < elements; ++i) {
    while (IsListPunctuation(token)) ReadNext(*this, token);
    // Too few values fails; this path returns nullptr without calling Fail.
    if (token.kind == TokenSemicolon || token.kind == TokenEndOfInput) return nullptr;
    if (!ReadElement(*this, circuit, token, *variable, i)) return nullptr;
    // Steps past the pushed-back token that ends the value.
    ReadNext(*this, token);
  }
  while (IsListPunctuation(token)) ReadNext(*this, token);
  // Trailing braces and commas are consumed and the first other token is pushed back; for "{1,
  // 2};" the "}" is skipped and ";" is read again by the caller.
  UngetString(token.text);
  return variable;
}

}  // namespace zentrix
