// While and for loops. A loop seeks back to its saved condition or body on
// every pass, so its gates are unrolled into the circuit pass by pass.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// type stays None until a type keyword sets it; width 64 stands when no designator is given.
struct LoopType {
  QASMDataType type = QASMDataType::None;
  uint64_t width = 64;
};

// Element index of a value template: a value of a set or a range in the loop type.
void StoreLoopValue(ClassicalArray& storage, QASMDataType type, uint64_t index, Complex128 value) {
  const double real = value.real();
  switch (type) {
    case QASMDataType::Bit: storage.SetBit(index, real != 0.0 ? 1 : 0); break;
    case QASMDataType::Bool: storage.SetBool(index, real != 0.0 ? 1 : 0); break;
    case QASMDataType::Int: storage.SetInt64(index, DoubleToInt64(real)); break;
    case QASMDataType::UInt: storage.SetUInt64(index, DoubleToUInt64Bits(real)); break;
    case QASMDataType::Float32: storage.SetFloat32(index, static_cast<float>(real)); break;
    case QASMDataType::Float64: storage.SetFloat64(index, real); break;
    case QASMDataType::Complex64:
      storage.SetComplex64(index, static_cast<float>(real), static_cast<float>(value.imag()));
      break;
    default: storage.SetComplex128(index, real, value.imag()); break;
  }
}

}  // namespace

// Returns Ok at once for a token other than while. The position just after the opening parenthesis
// is saved; every pass seeks back to it and evaluates the condition again as a float64, and a
// value of exactly 0.0 ends the loop by reading over the braced body.
StatementResult OpenQASM::ExecuteWhile(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenWhile) return StatementResult::Ok;
  const auto fail = [&](int32_t code) {
    Fail(code);
    return StatementResult::Error;
  };
  ReadNext(*this, token);
  if (token.kind != TokenLeftParen) return fail(kLeftParenthesisExpected);
  NestingGuard nesting(*this);
  if (!nesting.entered) return StatementResult::Error;
  QASMSourcePosition condition;
  SavePosition(condition);
  for (uint64_t pass = 1;; ++pass) {
    // The interrupt check runs only on passes that are multiples of kInterruptInterval.
    if (pass % kInterruptInterval == 0) CheckInterrupt();
    ReadNext(*this, token);
    const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, {});
    if (!value.ok) return StatementResult::Error;
    ReadNext(*this, token);
    if (token.kind != TokenRightParen) return fail(kRightParenthesisExpected);
    ReadNext(*this, token);
    if (token.kind != TokenLeftBrace) return fail(kLeftCurlyBracesExpected);
    if (value.value == 0.0) return SkipBraceBlock(token) ? StatementResult::Ok : StatementResult::Error;
    QASMSourcePosition body;
    SavePosition(body);
    // Continue goes on to the next pass; Break seeks back to the body start and reads the whole
    // block over, since execution stopped inside it; any other result must leave the closing brace
    // current.
    switch (ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr)) {
      case StatementResult::Error: return StatementResult::Error;
      case StatementResult::End: return StatementResult::End;
      case StatementResult::Continue: break;
      case StatementResult::Break:
        RestorePosition(&body);
        token.kind = TokenLeftBrace;
        return SkipBraceBlock(token) ? StatementResult::Ok : StatementResult::Error;
      default:
        if (token.kind != TokenRightBrace) return fail(kRightCurlyBracketExpected);
        break;
    }
    // Seeking back to the saved position makes the next pass re-read the condition.
    RestorePosition(&condition);
  }
}

// Without a '[' the token is pushed back and width keeps its value, so callers keep their default.
// Only a decimal number within the int32 range is accepted.
bool OpenQASM::ReadLoopDesignator(QASMToken& token, uint64_t& width) {
  ReadNext(*this, token);
  if (token.kind != TokenLeftBracket) {
    UngetString(token.text);
    return true;
  }
  ReadNext(*this, token);
  if (token.kind != TokenNumber) return Fail(kInvalidDataType);
  char* end = nullptr;
  const long long value = std::strtoll(token.text.c_str(), &end, 10);
  if (end == token.text.c_str() || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return Fail(kUndefinedOrInvalidParameter);
  }
  width = static_cast<uint64_t>(value);
  ReadNext(*this, token);
  if (token.kind != TokenRightBracket) return Fail(kRightSquareBracketExpected);
  return true;
}

// Reads the loop type, the variable name, in, the iterable and the body, then runs the body once
// per selected element with a fresh loop variable holding that element.
StatementResult OpenQASM::ExecuteFor(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenFor) return StatementResult::Ok;
  const auto fail = [&](int32_t code, uint64_t length = 0) {
    Fail(code, length);
    return StatementResult::Error;
  };
  // The loop variable's type.
  LoopType loop;
  ReadNext(*this, token);
  switch (token.kind) {
    case TokenBit: loop.type = QASMDataType::Bit; break;
    case TokenBool: loop.type = QASMDataType::Bool; break;
    case TokenUint:
    case TokenInt:
      loop.type = token.kind == TokenUint ? QASMDataType::UInt : QASMDataType::Int;
      if (!ReadLoopDesignator(token, loop.width)) return StatementResult::Error;
      break;
    case TokenFloat:
    case TokenAngle: {
      uint64_t designator = 0;
      if (!ReadLoopDesignator(token, designator)) return StatementResult::Error;
      // Only a designator of 64 gives Float64: float[64] gives Float64 width 64, float[32] Float32
      // width 32, and a bare float or angle Float32 width 64.
      loop.type = designator == 64 ? QASMDataType::Float64 : QASMDataType::Float32;
      if (designator != 0) loop.width = designator;
      break;
    }
    case TokenComplex: {
      // Reads the form complex[float[n]]: complex[float] and complex[float[64]] give Complex128,
      // complex[float[32]] gives Complex64 with width 32.
      ReadNext(*this, token);
      if (token.kind != TokenLeftBracket) return fail(kLeftSquareBracketExpected);
      ReadNext(*this, token);
      if (token.kind != TokenFloat) return fail(kFloatKeywordExpected);
      uint64_t designator = 0;
      if (!ReadLoopDesignator(token, designator)) return StatementResult::Error;
      ReadNext(*this, token);
      if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
      loop.type = designator == 0 || designator == 64 ? QASMDataType::Complex128 : QASMDataType::Complex64;
      if (designator != 0) loop.width = designator;
      break;
    }
    default: return fail(kUndefinedOrInvalidParameter);
  }
  ReadNext(*this, token);
  if (token.kind != TokenIdentifier) return fail(kInvalidInstruction);
  const std::string variableName = token.text;
  ReadNext(*this, token);
  if (token.kind != TokenIn) return fail(kInKeywordExpected);
  ReadNext(*this, token);

  // The iterable: the values of a set or a range in a template, or an array variable.
  std::unique_ptr<QASMVariable> values;
  const QASMVariable* iterable = nullptr;
  std::vector<int64_t> iteration;
  // Puts the values into a temporary one-dimensional variable of the loop type and width, owned by
  // values, and selects each of its elements in order.
  const auto makeTemplate = [&](const std::vector<Complex128>& items) {
    values = std::make_unique<QASMVariable>();
    values->Initialize(loop.type, "loop_variable_template", true, {static_cast<int64_t>(items.size())},
                       loop.width);
    for (size_t i = 0; i < items.size(); ++i) StoreLoopValue(values->Storage(), loop.type, i, items[i]);
    iterable = values.get();
    for (size_t i = 0; i < items.size(); ++i) iteration.push_back(static_cast<int64_t>(i));
  };
  const bool complexLoop = loop.type == QASMDataType::Complex64 || loop.type == QASMDataType::Complex128;
  // A braced set of expressions, each evaluated as complex for complex loops and as float64
  // otherwise; a missing comma or closing brace fails.
  if (token.kind == TokenLeftBrace) {
    std::vector<Complex128> items;
    ReadNext(*this, token);
    for (;;) {
      if (complexLoop) {
        const EvaluationResult<Complex128> value = EvaluateComplex128Expression(*this, &circuit, token, {});
        if (!value.ok) return StatementResult::Error;
        items.push_back(value.value);
      } else {
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, {});
        if (!value.ok) return StatementResult::Error;
        items.emplace_back(value.value, 0.0);
      }
      ReadNext(*this, token);
      if (token.kind == TokenRightBrace) break;
      if (token.kind == TokenEndOfInput) return fail(kUnexpectedEndOfFile, token.text.size());
      if (token.kind != TokenComma) return fail(kUndefinedOrInvalidParameter, token.text.size());
      ReadNext(*this, token);
    }
    makeTemplate(items);
  } else if (token.kind == TokenLeftBracket) {
    // A bracketed range is expanded by ParseIndexOperand with a size of 0; Bit and Bool loops
    // refuse it, and for UInt loops each value passes through uint64 first, so a negative value
    // becomes a large unsigned one.
    if (loop.type == QASMDataType::Bit || loop.type == QASMDataType::Bool) return fail(kInvalidDataType);
    const IndexOperand range = ParseIndexOperand(&circuit, token, 0);
    if (!range.ok) return StatementResult::Error;
    std::vector<Complex128> items;
    for (const int64_t value : range.indices) {
      items.emplace_back(loop.type == QASMDataType::UInt ? static_cast<double>(static_cast<uint64_t>(value))
                                                         : static_cast<double>(value),
                         0.0);
    }
    makeTemplate(items);
  } else if (token.kind == TokenIdentifier) {
    // An array variable, iterated over all its elements or over the positions of an optional index
    // selection; the token after the name is pushed back when there is no selection.
    if (const std::optional<SymbolRef> at = LocateVariable(token.text)) {
      iterable = scopes[at->level].variables[at->slot].get();
    }
    if (iterable == nullptr) return fail(kUndefinedOrInvalidParameter, token.text.size());
    const std::string iterableName = token.text;
    ReadNext(*this, token);
    if (token.kind == TokenLeftBracket) {
      const IndexOperand selection =
          ParseIndexOperand(&circuit, token, static_cast<int64_t>(iterable->elementCount));
      if (!selection.ok) return StatementResult::Error;
      iteration = selection.indices;
    } else {
      UngetString(token.text);
      for (uint64_t i = 0; i < iterable->elementCount; ++i) iteration.push_back(static_cast<int64_t>(i));
    }
    // Before a Bit variable is iterated, any pending measurement on a selected bit makes the
    // circuit built so far run.
    if (iterable->dataType == QASMDataType::Bit) RunPendingBits(circuit, iterableName, iteration);
  } else {
    return fail(kInvalidInstruction, token.text.size());
  }
  ReadNext(*this, token);
  NestingGuard nesting(*this);
  if (!nesting.entered) return StatementResult::Error;
  if (iteration.empty()) {
    // No pass: the body is read over.
    const bool skipped = token.kind == TokenLeftBrace ? SkipBraceBlock(token) : SkipIfElseChain(token);
    return skipped ? StatementResult::Ok : StatementResult::Error;
  }
  QASMSourcePosition bodyStart;
  SavePosition(bodyStart);
  const QASMToken firstToken = token;
  StatementResult last = StatementResult::Ok;
  // Each pass seeks back to the body's first token and builds a new one-element loop variable with
  // the iterable's width, filled from the chosen element by CopyElement.
  for (size_t pass = 0; pass < iteration.size(); ++pass) {
    if (pass > 0 && pass % kInterruptInterval == 0) CheckInterrupt();
    RestorePosition(&bodyStart);
    token = firstToken;
    auto variable = std::make_unique<QASMVariable>();
    variable->Initialize(loop.type, variableName, true, {1}, iterable->width);
    CopyElement(*iterable, static_cast<uint64_t>(iteration[pass]), *variable, 0);
    if (token.kind == TokenLeftBrace) {
      // A braced body takes ownership of the variable; on Break the rest of the block is read over
      // from its start.
      last = ExecuteCompoundStatement(circuit, token, std::move(variable), false, nullptr);
      switch (last) {
        case StatementResult::Error:
        case StatementResult::End: return last;
        case StatementResult::Break:
          RestorePosition(&bodyStart);
          token.kind = TokenLeftBrace;
          return SkipBraceBlock(token) ? StatementResult::Ok : StatementResult::Error;
        default: break;
      }
      continue;
    }
    // A single-statement body runs in a new scope level that holds only the loop variable; on
    // Break the statement is read over again from its start.
    ScopeLevels passLevel(*this, scopes.size());
    scopes.emplace_back();
    scopes.back().variables.Add(std::move(variable));
    last = ExecuteBlock(circuit, token, scopes.size() - 1);
    if (last == StatementResult::Error) return last;
    passLevel.Drop();
    if (last == StatementResult::Break) {
      RestorePosition(&bodyStart);
      token = firstToken;
      return SkipStatement(token) ? StatementResult::Ok : StatementResult::Error;
    }
    if (last == StatementResult::End) return last;
  }
  if (last == StatementResult::Continue && firstToken.kind == TokenLeftBrace) {
    // The last pass stopped inside the body; the statement ends after it.
    RestorePosition(&bodyStart);
    token.kind = TokenLeftBrace;
    if (!SkipBraceBlock(token)) return StatementResult::Error;
  }
  return StatementResult::Ok;
}

// Does nothing when no measurement is pending. Negative positions are ignored; the first selected
// position with a pending measurement runs the circuit built so far, once.
void OpenQASM::RunPendingBits(QuantumCircuit& circuit, const std::string& name, const std::vector<int64_t>& positions) {
  if (pendingMeasuredClbits.empty()) return;
  for (const int64_t position : positions) {
    if (position >= 0 && HasPendingMeasurement(circuit, name, static_cast<uint64_t>(position))) {
      ExecuteCircuitSoFar(circuit);
      return;
    }
  }
}

// Writes element index of from into element target of to, converted to to's type by the matching
// ReadElementAs function; the default branch stores an angle.
void OpenQASM::CopyElement(const QASMVariable& from, uint64_t index, QASMVariable& to, uint64_t target) {
  ClassicalArray& storage = to.Storage();
  switch (to.dataType) {
    case QASMDataType::Bit: storage.SetBit(target, ReadElementAsBit(&from, index)); break;
    case QASMDataType::Int: storage.SetInt64(target, ReadElementAsInt64(&from, index)); break;
    case QASMDataType::UInt: storage.SetUInt64(target, ReadElementAsUInt64(&from, index)); break;
    case QASMDataType::Float32: storage.SetFloat32(target, ReadElementAsFloat32(&from, index)); break;
    case QASMDataType::Float64: storage.SetFloat64(target, ReadElementAsFloat64(&from, index)); break;
    case QASMDataType::Complex64: {
      const std::complex<float> value = ReadElementAsComplex64(&from, index);
      storage.SetComplex64(target, value.real(), value.imag());
      break;
    }
    case QASMDataType::Complex128: {
      const std::complex<double> value = ReadElementAsComplex128(&from, index);
      storage.SetComplex128(target, value.real(), value.imag());
      break;
    }
    case QASMDataType::Bool: storage.SetBool(target, ReadElementAsBool(&from, index) ? 1 : 0); break;
    default: storage.SetAngle(target, ReadElementAsAngle(&from, index)); break;
  }
}

}  // namespace zentrix
