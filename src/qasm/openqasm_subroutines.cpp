// "def" statements and subroutine calls. A call binds its arguments into a
// scope level of its own, seeks back to the saved body and runs it; mutable
// array arguments are written back, and the returned variable passes to the caller.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// The dimension bound of array values.
constexpr double kMaxDynamicDimensions = 64.0;
// The number of random register names tried for "return measure" before giving up.
constexpr int kMaxNameDraws = 64;

// A mutable array argument: where the parameter's elements go back after the call.
struct WriteBack {
  // The caller's array, which receives the values after the call.
  QASMVariable* argument = nullptr;
  // The argument's name, used to map written bits to circuit clbits.
  std::string argument_name;
  // The callee's local copy, which lives in the call's scope level and must outlast the body run.
  const QASMVariable* local = nullptr;
  // The argument element for each local element, in order.
  std::vector<int64_t> indices;
};

}  // namespace

// Parses a "def": the name, a parameter list, then an optional "-> type". The body's opening brace
// position is saved, and the body is skipped without running. Each parameter becomes either a
// qubit register template or a classical variable template, which CallSubroutine copies for every
// call.
bool OpenQASM::DefineSubroutine(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenIdentifier) return Fail(kIdentifierExpected, 32);
  SubroutineDefinition definition;
  definition.name = token.text;
  if (!ValidateNewIdentifier(definition.name, false, true)) return Fail(kDuplicateDefinition, 32);
  ReadNext(*this, token);
  if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected, 32);
  // Reports a failure spanning the current token's text.
  const auto failHere = [&](int32_t code) { return Fail(code, token.text.size()); };

  ReadNext(*this, token);
  while (token.kind != TokenRightParen) {
    SubroutineParameter parameter;
    QASMDataType type = QASMDataType::None;
    bool isConst = true;
    // These defaults describe a const scalar of width 1, and each branch below narrows them.
    std::vector<int64_t> dimensions{1};
    uint64_t width = 1;
    if (token.kind == TokenQubit || token.kind == TokenBit) {
      const bool qubit = token.kind == TokenQubit;
      uint64_t size = 1;
      ReadNext(*this, token);
      if (token.kind == TokenLeftBracket) {
        const WidthDesignator designator = ParseWidthDesignator(&circuit, token);
        if (!designator.ok) return false;
        // A size no register could have is refused before anything is made of it.
        if (designator.width == 0 || designator.width > static_cast<uint64_t>(qubit ? kMaxQubits : kMaxClbits)) {
          return failHere(kNonNegativeIntegerExpected);
        }
        size = designator.width;
        ReadNext(*this, token);
      }
      if (qubit) {
        parameter.qubit_target = std::make_shared<QubitRegisterEntry>();
        parameter.qubit_target->size = static_cast<int64_t>(size);
      } else {
        type = QASMDataType::Bit;
        // A bit parameter is a one-dimensional bit array with one entry for each bit.
        dimensions = {static_cast<int64_t>(size)};
        width = 64;
      }
    } else if (token.kind == TokenReadonly || token.kind == TokenMutable || token.kind == TokenArray) {
      if (token.kind != TokenArray) {
        // A bare "array" stays const. "mutable array" clears isConst, and only such arguments are
        // written back after the call.
        isConst = token.kind == TokenReadonly;
        ReadNext(*this, token);
        if (token.kind != TokenArray) return failHere(kArrayExpected);
      }
      ReadNext(*this, token);
      if (token.kind != TokenLeftBracket) return failHere(kLeftSquareBracketExpected);
      ReadNext(*this, token);
      uint32_t typeCode = 0;
      if (!ParseTypeDesignator(&circuit, token, typeCode, width)) return false;
      type = static_cast<QASMDataType>(typeCode);
      ReadNext(*this, token);
      if (token.kind != TokenComma) return failHere(kCommaExpected);
      ReadNext(*this, token);
      dimensions.clear();
      // The "#dim = n" form fixes only the number of dimensions. Each dimension is recorded as 0,
      // and the call then takes the shape from its argument.
      if (token.kind == TokenHash) {
        ReadNext(*this, token);
        if (token.kind != TokenDim) return failHere(kDimExpected);
        ReadNext(*this, token);
        if (token.kind != TokenEquals) return failHere(kAssignmentOperatorExpected);
        ReadNext(*this, token);
        const EvaluationResult<double> count = EvaluateFloat64Expression(*this, &circuit, token, {});
        if (!count.ok) return false;
        // The count sizes the dimension list: a whole number within the dimension bound.
        if (count.value == 0.0) return failHere(kArrayWithoutDimension);
        // The negated test also refuses NaN. For example, 2 gives {0, 0}, while 2.5 and 65 are
        // refused.
        if (!(count.value >= 1.0 && count.value <= kMaxDynamicDimensions) || std::floor(count.value) != count.value) {
          return failHere(kNonNegativeIntegerExpected);
        }
        dimensions.assign(static_cast<size_t>(count.value), 0);
        ReadNext(*this, token);
      } else if (!ParseArrayDimensions(&circuit, token, dimensions)) {
        return false;
      }
      if (dimensions.empty()) return failHere(kArrayWithoutDimension);
      if (token.kind != TokenRightBracket) return failHere(kRightSquareBracketExpected);
      ReadNext(*this, token);
    } else {
      uint32_t typeCode = 0;
      if (!ParseTypeDesignator(&circuit, token, typeCode, width)) return false;
      type = static_cast<QASMDataType>(typeCode);
      ReadNext(*this, token);
    }
    // A parameter is a local name: it may take a gate word's name.
    if (token.kind != TokenIdentifier && !IsBuiltinGateSignatureKind(token.kind)) return failHere(kIdentifierExpected);
    // Two parameters of the same name are refused.
    if (!IsNewParameterName(token.text, definition.parameters)) return failHere(kDuplicateDefinition);
    if (parameter.qubit_target) {
      parameter.qubit_target->name = token.text;
    } else {
      parameter.is_classical = true;
      parameter.classical_target = std::make_shared<QASMVariable>();
      parameter.classical_target->Initialize(type, token.text, isConst, dimensions, width);
    }
    definition.parameters.push_back(std::move(parameter));
    ReadNext(*this, token);
    if (token.kind == TokenComma) {
      ReadNext(*this, token);
    } else if (token.kind != TokenRightParen) {
      return Fail(kRightParenthesisExpected, 32);
    }
  }

  ReadNext(*this, token);
  // An arrow may be followed straight by the body, in which case the return type stays at its
  // default.
  if (token.kind == TokenRightArrow) {
    ReadNext(*this, token);
    if (token.kind != TokenLeftBrace) {
      uint32_t typeCode = 0;
      if (!ParseTypeDesignator(&circuit, token, typeCode, definition.return_width)) return false;
      definition.return_type = static_cast<QASMDataType>(typeCode);
      ReadNext(*this, token);
    }
  } else if (token.kind != TokenLeftBrace) {
    return Fail(kArrowExpected, 32);
  }
  if (token.kind != TokenLeftBrace) return Fail(kLeftCurlyBracesExpected, 32);
  // The body position is saved at the opening brace, where each call later resumes. The definition
  // is added before the body is skipped.
  SavePosition(definition.body_position);
  subroutines.Add(std::move(definition));
  return SkipBraceBlock(token);
}

// Finds the definition and binds each argument into a new scope level: qubit arguments as aliases
// and classical ones as local copies. It saves the position after the argument list, pushes the
// level and runs the body from its saved brace. It then resumes after the arguments, writes
// mutable arrays back and hands over the returned variable.
StatementResult OpenQASM::CallSubroutine(QuantumCircuit& circuit, QASMToken& token,
                                         std::unique_ptr<QASMVariable>& result) {
  const SubroutineDefinition* const found = subroutines.Find(token.text);
  const auto fail = [&](int32_t code, uint64_t length = 0) {
    Fail(code, length);
    return StatementResult::Error;
  };
  if (found == nullptr) return fail(kFunctionNotDefined, token.text.size());
  // When the nesting guard refuses entry, the call fails at once.
  NestingGuard nesting(*this);
  if (!nesting.entered) return StatementResult::Error;
  // The table may grow while the body runs; the call works from its own copy.
  const SubroutineDefinition definition = *found;

  QASMScope level;
  level.isSubroutineScope = true;
  std::vector<WriteBack> writeBacks;
  ReadNext(*this, token);
  // Parentheses are optional. Without them, arguments are read one per parameter until the list is
  // used up.
  const bool parenthesised = token.kind == TokenLeftParen;
  if (parenthesised) ReadNext(*this, token);

  for (size_t p = 0; p < definition.parameters.size(); ++p) {
    const SubroutineParameter& parameter = definition.parameters[p];
    // A ")" before every parameter has an argument means too few arguments, or a stray parenthesis
    // when none was opened.
    if (token.kind == TokenRightParen) {
      return fail(parenthesised ? kInsufficientParameters : kRightParenthesisNotExpected, token.text.size());
    }
    // A qubit argument becomes an alias named after the parameter, pointing at the selected qubits
    // of the caller's register.
    if (!parameter.is_classical) {
      const QubitRegisterEntry& formal = *parameter.qubit_target;
      const std::optional<SymbolRef> located = LocateQubitEntry(token.text);
      if (!located) return fail(kUndefinedOrInvalidParameter, token.text.size());
      const uint64_t entryLevel = located->level;
      const uint64_t entryPosition = located->slot;
      const QubitRegisterEntry* entry = &scopes[entryLevel].qubitRegisters[entryPosition];
      const std::string entryName = entry->name;
      const int64_t entrySize = entry->size;
      ReadNext(*this, token);
      std::vector<int64_t> positions;
      if (token.kind == TokenLeftBracket) {
        const IndexOperand selected = ParseIndexOperand(&circuit, token, entrySize);
        if (!selected.ok) return StatementResult::Error;
        positions = selected.indices;
        ReadNext(*this, token);
      } else {
        // With no index, the whole register is passed in order.
        for (int64_t i = 0; i < entrySize; ++i) positions.push_back(i);
      }
      // For example, a 3-qubit register passed whole to a "qubit[2]" parameter fails here, because
      // 3 is not 2.
      if (static_cast<int64_t>(positions.size()) != formal.size) return fail(kDataSizeMismatch, token.text.size());
      QubitRegisterEntry alias;
      alias.name = formal.name;
      alias.size = formal.size;
      alias.isAlias = true;
      alias.aliasParts.push_back(
          IndexedName{entryName, static_cast<int32_t>(entryPosition), static_cast<int64_t>(entryLevel), positions});
      level.qubitRegisters.Add(std::move(alias));
    } else {
      const QASMVariable& formal = *parameter.classical_target;
      auto local = std::make_unique<QASMVariable>();
      // A scalar parameter receives the value of the argument expression, stored in a local named
      // after the parameter, const and 64 wide.
      if (formal.elementCount == 1) {
        local->Initialize(formal.dataType, formal.name, true, {1}, 64);
        ClassicalArray& storage = local->Storage();
        bool ok = true;
        switch (formal.dataType) {
          case QASMDataType::Complex64: {
            const EvaluationResult<Complex64> value = EvaluateComplex64Expression(*this, &circuit, token, {});
            ok = value.ok;
            // Storage is written even when evaluation failed, and ok is checked only after the
            // switch.
            storage.SetComplex64(0, value.value.real(), value.value.imag());
            break;
          }
          case QASMDataType::Complex128: {
            const EvaluationResult<Complex128> value = EvaluateComplex128Expression(*this, &circuit, token, {});
            ok = value.ok;
            storage.SetComplex128(0, value.value.real(), value.value.imag());
            break;
          }
          case QASMDataType::Bool: {
            const EvaluationResult<bool> value = EvaluateBoolExpression(*this, &circuit, token, {});
            ok = value.ok;
            storage.SetBool(0, value.value ? 1 : 0);
            break;
          }
          case QASMDataType::Angle: {
            const EvaluationResult<AngleValue> value = EvaluateAngleExpression(*this, &circuit, token, {});
            ok = value.ok;
            storage.SetAngle(0, value.value);
            break;
          }
          default: {
            const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, {});
            ok = value.ok;
            switch (formal.dataType) {
              case QASMDataType::Bit:
                // The low 8 bits of the value as a 32-bit integer: 2 stays 2, 256 becomes 0.
                storage.SetBit(0, static_cast<uint64_t>(static_cast<uint32_t>(DoubleToInt64(value.value)) & 0xFFu));
                break;
              case QASMDataType::Int: storage.SetInt64(0, DoubleToInt64(value.value)); break;
              case QASMDataType::UInt: storage.SetUInt64(0, DoubleToUInt64Bits(value.value)); break;
              case QASMDataType::Float32: storage.SetFloat32(0, static_cast<float>(value.value)); break;
              default: storage.SetFloat64(0, value.value); break;
            }
          }
        }
        if (!ok) return StatementResult::Error;
        ReadNext(*this, token);
      } else {
        // An array argument must name a variable visible from the caller's scopes.
        QASMVariable* argument = FindScopedVariable(token.text);
        if (argument == nullptr) return fail(kUndefinedOrInvalidParameter, token.text.size());
        const std::string argumentName = token.text;
        ReadNext(*this, token);
        std::vector<int64_t> indices;
        std::vector<int64_t> shape = argument->dimensions;
        if (token.kind == TokenLeftBracket) {
          currentToken = token;  // the index list is read from the current token
          try {
            // The index list sets sliceShape to the shape of the selection, and a thrown failure
            // ends the call.
            indices = ResolveIndexList(&circuit, argument->dimensions);
          } catch (const std::exception&) {
            return StatementResult::Error;
          }
          shape = sliceShape;
          ReadNext(*this, token);
        } else {
          // With no index, every element is passed in its storage order.
          for (uint64_t i = 0; i < argument->elementCount; ++i) indices.push_back(static_cast<int64_t>(i));
        }
        const bool dynamic = formal.elementCount == 0;
        // A fixed-shape parameter needs an exact shape match. For example, an argument of shape
        // {4} fails for a parameter of shape {3}.
        if (!dynamic && shape != formal.dimensions) return fail(kDataSizeMismatch, token.text.size());
        // Pending work on the selected bits is run first, so the copy sees their current values.
        if (argument->dataType == QASMDataType::Bit) RunPendingBits(circuit, argumentName, indices);
        local->Initialize(formal.dataType, formal.name, formal.isConst, dynamic ? shape : formal.dimensions, 64);
        // The copy stops at whichever of the selection and the local is shorter.
        for (size_t k = 0; k < indices.size() && k < local->elementCount; ++k) {
          CopyElement(*argument, static_cast<uint64_t>(indices[k]), *local, k);
        }
        // Only mutable arrays are copied back after the call.
        if (!formal.isConst) writeBacks.push_back({argument, argumentName, local.get(), indices});
      }
      level.variables.Add(std::move(local));
    }
    if (token.kind == TokenComma) {
      // More arguments than parameters would be left unread.
      if (p + 1 == definition.parameters.size()) return fail(kParameterListMismatch, token.text.size());
      ReadNext(*this, token);
    }
  }
  if (parenthesised) {
    if (token.kind != TokenRightParen) {
      // With an empty parameter list, anything before ")" is a mismatch.
      return fail(definition.parameters.empty() ? kParameterListMismatch : kRightParenthesisExpected,
                  token.text.size());
    }
  } else {
    // An unopened ")" is refused.
    if (token.kind == TokenRightParen) return fail(kRightParenthesisNotExpected, token.text.size());
    // The token that ended the call is read again by the caller.
    UngetString(token.text);
  }
  QASMSourcePosition returnPosition;
  // Execution resumes here after the body, so the caller goes on after the argument list.
  SavePosition(returnPosition);

  SubroutineCall call{definition, nullptr, false};
  // Marks the level index the call pushes, so that dropCallLevel removes the call's level on both
  // the failing and the successful exit.
  ScopeLevels callLevel(*this, scopes.size());
  scopes.push_back(std::move(level));
  const auto dropCallLevel = [&] { callLevel.Drop(); };
  // Jumps to the body, with the token set to "{" as if the brace had just been read.
  RestorePosition(&definition.body_position);
  token.kind = TokenLeftBrace;
  std::vector<std::string> parameterNames;
  for (const SubroutineParameter& parameter : definition.parameters) parameterNames.push_back(parameter.Name());
  // In the body the parameters' names read as the parameters, gate words among them.
  struct Shadow {
    std::vector<std::string>& names;
    std::vector<std::string> kept;
    ~Shadow() { names = std::move(kept); }
  } shadow{shadowing_names, std::exchange(shadowing_names, std::move(parameterNames))};
  // The call record is passed along, and the body's return stores its value and flag in it.
  StatementResult outcome = ExecuteCompoundStatement(circuit, token, nullptr, true, &call);
  // Break or continue escaping the body is an error, and a typed subroutine must have returned a
  // value. End and Error pass through unchanged.
  switch (outcome) {
    case StatementResult::Continue: Fail(kContinueNotSupported); outcome = StatementResult::Error; break;
    case StatementResult::Break: Fail(kBreakNotSupported); outcome = StatementResult::Error; break;
    case StatementResult::Ok:
    case StatementResult::CloseBrace:
      outcome = StatementResult::Ok;
      if (definition.return_type != QASMDataType::None && !call.return_value) {
        Fail(kWrongReturnType);
        outcome = StatementResult::Error;
      }
      break;
    default: break;
  }
  // On failure the level is dropped, while the source position and the caller's arrays are left as
  // the body left them.
  if (outcome != StatementResult::Ok) {
    dropCallLevel();
    return outcome;
  }
  RestorePosition(&returnPosition);
  // Values are copied back after the position is restored and while the call's level still holds
  // the locals.
  for (const WriteBack& back : writeBacks) {
    for (size_t k = 0; k < back.indices.size() && k < back.local->elementCount; ++k) {
      const auto target = static_cast<uint64_t>(back.indices[k]);
      CopyElement(*back.local, k, *back.argument, target);
      if (back.argument->dataType != QASMDataType::Bit) continue;
      // A written bit no longer waits for its measurement.
      const int32_t savedCode = errorCode;
      const OperandIndex clbit = ParseBitOperand(circuit, back.argument_name, target);
      errorCode = savedCode;
      if (clbit.ok) std::erase(pendingMeasuredClbits, clbit.index);
    }
  }
  // Null when the subroutine returned no value.
  result = std::move(call.return_value);
  dropCallLevel();
  return StatementResult::Ok;
}

// Handles a return inside a body. A subroutine with no return type must see ";" straight away.
// Otherwise the value is built by type and left in the call record, with the returned flag set.
bool OpenQASM::ExecuteReturn(QuantumCircuit& circuit, QASMToken& token, SubroutineCall& call) {
  const SubroutineDefinition& definition = call.definition;
  if (definition.return_type == QASMDataType::None) {
    if (token.kind != TokenSemicolon) return Fail(kSemicolonExpected, token.text.size());
    call.returned = true;
    return true;
  }
  auto value = std::make_unique<QASMVariable>();
  // "return measure" measures the selected qubits into a newly made classical register and runs
  // the circuit up to that point. The resulting bit variable becomes the returned value.
  if (token.kind == TokenMeasure) {
    ReadNext(*this, token);
    const std::string registerName = token.text;
    // The qubit entry is looked up only when the name is declared.
    const std::optional<SymbolRef> located = IsNameDeclared(registerName) ? LocateQubitEntry(registerName) : std::nullopt;
    const QubitRegisterEntry* entry = located ? &scopes[located->level].qubitRegisters[located->slot] : nullptr;
    if (entry == nullptr) return Fail(kQuantumRegisterExpected, token.text.size());
    const int64_t size = entry->size;
    ReadNext(*this, token);
    std::vector<int64_t> positions;
    if (token.kind == TokenLeftBracket) {
      const IndexOperand selected = ParseIndexOperand(&circuit, token, size);
      if (!selected.ok) return false;
      positions = selected.indices;
    } else {
      // The token after the name is put back, and the whole register is measured.
      UngetString(token.text);
      for (int64_t i = 0; i < size; ++i) positions.push_back(i);
    }
    // The register name must be new to the circuit and to the global level.
    std::string name;
    // Names are formed as the subroutine's name, "___" and a random part. Each candidate is
    // checked against the circuit's registers and the global variables, with up to 64 tries.
    for (int draw = 0;; ++draw) {
      if (draw == kMaxNameDraws) return Fail(kGateRegistrationError);
      name = definition.name + "___" + MakeRandomName();
      bool used = circuit.FindClassicalRegister(name) != nullptr || circuit.GetQuantumRegisterSize(name) >= 0;
      used = used || scopes[0].variables.Contains(name);
      if (!used) break;
    }
    const auto count = static_cast<int64_t>(positions.size());
    // One bit is made for each measured qubit, using the random name, and the same name is given
    // to the new clbits.
    value->Initialize(QASMDataType::Bit, name, false, {count}, 0);
    circuit.AddClBits(count, name);
    QASMVariable* const listed = value.get();
    // The variable is listed at the global level while the measurements are added, and it is taken
    // out again below.
    scopes[0].variables.Add(std::move(value));
    for (int64_t k = 0; k < count; ++k) {
      const OperandIndex qubit = ParseQubitOperand(circuit, registerName, static_cast<uint64_t>(positions[k]));
      if (!qubit.ok) return false;
      const int64_t clbit = circuit.GetClbitIndex(name, k);
      // A clbit is added to the pending list only once.
      if (std::find(pendingMeasuredClbits.begin(), pendingMeasuredClbits.end(), clbit) ==
          pendingMeasuredClbits.end()) {
        pendingMeasuredClbits.push_back(clbit);
      }
      if (circuit.measure(static_cast<uint64_t>(qubit.index), static_cast<uint64_t>(clbit)) == nullptr) {
        return Fail(kGateRegistrationError);
      }
    }
    ExecuteCircuitSoFar(circuit);
    // The caller owns the result: it leaves the global level's list, found by identity.
    auto& globals = scopes[0].variables;
    // The slot is found by pointer identity, so only the variable made here is taken.
    const std::optional<size_t> at =
        globals.FindSlot(name, [&](const std::unique_ptr<QASMVariable>& v) { return v.get() == listed; });
    if (!at) return Fail(kGateRegistrationError);
    call.return_value = globals.Erase(*at);
    call.returned = true;
    return true;
  }

  const QASMDataType type = definition.return_type;
  bool ok = true;
  // Makes value a const scalar named "return" of the given type and width, and gives back its
  // storage.
  const auto scalar = [&](QASMDataType scalarType, uint64_t width) {
    value->Initialize(scalarType, "return", true, {1}, width);
    return &value->Storage();
  };
  switch (type) {
    case QASMDataType::Bit: {
      // A bit return takes its length from the bit string, so a value of three bits gives a
      // three-element bit array.
      const EvaluationResult<BitArray> bits = EvaluateBitStringExpression(*this, &circuit, token, {});
      ok = bits.ok;
      if (!ok) break;
      value->Initialize(QASMDataType::Bit, "return", true, {static_cast<int64_t>(bits.value.bits.size())}, 64);
      for (size_t i = 0; i < bits.value.bits.size(); ++i) value->Storage().SetBit(i, bits.value.bits[i] != 0);
      break;
    }
    case QASMDataType::Complex64:
    case QASMDataType::Complex128: {
      // Both complex kinds are evaluated at double precision, and Complex64 narrows each part to
      // float.
      const EvaluationResult<Complex128> complex = EvaluateComplex128Expression(*this, &circuit, token, {});
      ok = complex.ok;
      if (!ok) break;
      if (type == QASMDataType::Complex64) {
        scalar(type, 64)->SetComplex64(0, static_cast<float>(complex.value.real()),
                                       static_cast<float>(complex.value.imag()));
      } else {
        scalar(type, 64)->SetComplex128(0, complex.value.real(), complex.value.imag());
      }
      break;
    }
    case QASMDataType::Angle: {
      const EvaluationResult<AngleValue> angle = EvaluateAngleExpression(*this, &circuit, token, {});
      ok = angle.ok;
      if (ok) scalar(type, 64)->SetAngle(0, angle.value);
      break;
    }
    default: {
      const EvaluationResult<double> real = EvaluateFloat64Expression(*this, &circuit, token, {});
      ok = real.ok;
      if (!ok) break;
      switch (type) {
        case QASMDataType::Int: scalar(type, 64)->SetInt64(0, DoubleToInt64(real.value)); break;
        case QASMDataType::UInt: scalar(type, 64)->SetUInt64(0, DoubleToUInt64Bits(real.value)); break;
        case QASMDataType::Float32: scalar(type, 32)->SetFloat32(0, static_cast<float>(real.value)); break;
        // Bool is true for any nonzero value.
        case QASMDataType::Bool: scalar(type, 64)->SetBool(0, real.value != 0.0 ? 1 : 0); break;
        // Any other type is stored as a Float64.
        default: scalar(QASMDataType::Float64, 64)->SetFloat64(0, real.value); break;
      }
    }
  }
  // On a failed evaluation nothing is stored in the call record.
  if (!ok) return false;
  call.return_value = std::move(value);
  call.returned = true;
  return true;
}

}  // namespace zentrix
