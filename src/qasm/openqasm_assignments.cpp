// Assignment statements: the target and its selection, the operator allowed
// for its type, and the right-hand side read by the evaluator that suits the
// type and the selection.
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_level_walk.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Nothing writes no element; OneElement writes element_index; Elements writes each entry of
// indices; Bits writes bit positions, held in indices, inside the element at element_index.
enum class TargetMode { Nothing, OneElement, Elements, Bits };

struct AssignmentTarget {
  QASMVariable* variable = nullptr;
  TargetMode mode = TargetMode::Nothing;
  // Read in OneElement mode and, in Bits mode, as the element whose bits change; it stays 0 for a
  // scalar.
  int64_t element_index = 0;
  // Element positions in Elements mode, bit positions in Bits mode.
  std::vector<int64_t> indices;
  // Selected by an index operand (bit registers, bit positions): a list on the
  // right must be flat and as long as the selection.
  bool by_index_operand = false;
};

// Types whose single element may be indexed bit by bit on the left of an assignment.
bool IsIntegerLike(QASMDataType type) {
  return type == QASMDataType::Int || type == QASMDataType::UInt || type == QASMDataType::Angle;
}

// Bit registers take "=", shifts and the bitwise compound operators; int, uint and angle add the
// arithmetic ones; bool takes only "="; the remaining types take "=" and the four arithmetic
// compound operators.
bool OperatorAllowed(QASMDataType type, int32_t op) {
  switch (type) {
    case QASMDataType::Bit:
      return IsOneOf(op, {TokenEquals, TokenShiftLeftAssign, TokenShiftRightAssign, TokenXorAssign, TokenOrAssign,
                          TokenAndAssign});
    case QASMDataType::Int:
    case QASMDataType::UInt:
    case QASMDataType::Angle:
      return IsOneOf(op, {TokenEquals, TokenAddAssign, TokenSubtractAssign, TokenMultiplyAssign, TokenDivideAssign,
                          TokenAndAssign, TokenOrAssign, TokenXorAssign, TokenShiftLeftAssign,
                          TokenShiftRightAssign});
    case QASMDataType::Bool: return op == TokenEquals;
    default:
      return IsOneOf(op, {TokenEquals, TokenAddAssign, TokenSubtractAssign, TokenMultiplyAssign, TokenDivideAssign});
  }
}

// One index becomes OneElement even when it came from a list selection; an empty selection writes
// nothing.
void SelectFrom(AssignmentTarget& target, const std::vector<int64_t>& indices) {
  if (indices.empty()) {
    target.mode = TargetMode::Nothing;
  } else if (indices.size() == 1) {
    target.mode = TargetMode::OneElement;
    target.element_index = indices[0];
  } else {
    target.mode = TargetMode::Elements;
    target.indices = indices;
  }
}

// An angle's width is its element's stored size; other types use the declared width capped at 64,
// since the Bits path holds the pattern in one uint64_t. Example: a width of 100 gives 64.
uint64_t BitWidth(const QASMVariable& variable, uint64_t element) {
  if (variable.dataType == QASMDataType::Angle) return variable.Storage().GetAngle(element).size;
  return std::min<uint64_t>(variable.width, 64);
}

// OneElement mode keeps its index in element_index rather than indices, so both modes are brought
// to one list here.
std::vector<int64_t> ElementsOf(const AssignmentTarget& target) {
  if (target.mode == TargetMode::OneElement) return {target.element_index};
  return target.indices;
}

// Only fraction is set; the other AngleValue fields keep their defaults.
AngleValue FromFraction(uint64_t fraction) {
  AngleValue angle;
  angle.fraction = fraction;
  return angle;
}

}  // namespace

// Resolves a position in a bit register, following aliases, to the variable and position that hold
// the bit; every failure sets errorCode and throws std::runtime_error.
std::pair<QASMVariable*, uint64_t> OpenQASM::LocateVariableBit(const QASMVariable* variable, uint64_t position) {
  const auto fail = [this](int32_t code) {
    errorCode = code;
    throw std::runtime_error("Error in the parameter name.\n");
  };
  if (variable == nullptr || variable->dataType != QASMDataType::Bit) fail(kUndefinedOrInvalidParameter);
  // Code 23 marks a position at or past elementCount.
  if (position >= variable->elementCount) fail(23);
  // Aliases of aliases are followed in a loop.
  while (variable->isAlias) {
    const IndexedName* piece = nullptr;
    // Alias parts are laid end to end: with parts of 3 and 2 indices, position 4 falls in the
    // second part at offset 1.
    for (const IndexedName& part : variable->aliasParts) {
      if (position < part.indices.size()) {
        piece = &part;
        break;
      }
      position -= part.indices.size();
    }
    if (piece == nullptr) fail(23);
    // The piece's aux and kind are used as the scope level and slot of the variable it refers to;
    // both are bounds-checked before indexing.
    const auto level = static_cast<uint64_t>(piece->aux);
    const auto slot = static_cast<uint64_t>(piece->kind);
    if (level >= scopes.size() || slot >= scopes[level].variables.size()) fail(23);
    variable = scopes[level].variables[slot].get();
    // The piece lists, for each of its positions, the position in the referred variable; that
    // becomes the position for the next round.
    const int64_t target = piece->indices[position];
    if (variable->dataType != QASMDataType::Bit) fail(kUndefinedOrInvalidParameter);
    if (target < 0 || static_cast<uint64_t>(target) >= variable->elementCount) fail(23);
    position = static_cast<uint64_t>(target);
  }
  return {const_cast<QASMVariable*>(variable), position};
}

// The write lands in the variable found by LocateVariableBit, so writing through an alias changes
// the register it refers to.
void OpenQASM::SetVariableBit(QASMVariable* variable, uint64_t position, uint8_t bit) {
  const auto [holder, element] = LocateVariableBit(variable, position);
  holder->Storage().SetBit(element, bit);
}

bool OpenQASM::ExecuteAssignment(QuantumCircuit& circuit, QASMToken& token) {
  // A token of kind TokenE is looked up by name like an identifier.
  QASMVariable* variable =
      token.kind == TokenIdentifier || token.kind == TokenE ? LookupVariable(token.text) : nullptr;
  if (variable == nullptr) return Fail(kIdentifierExpected, token.text.size());
  if (variable->isConst) return Fail(kCannotAssignToConstant, token.text.size());
  const std::string name = token.text;
  const QASMDataType type = variable->dataType;
  // Types ordered after Angle in QASMDataType are refused.
  if (type > QASMDataType::Angle) return Fail(kUndefinedOrInvalidParameter, token.text.size());
  AssignmentTarget target;
  target.variable = variable;

  // The selection.
  ReadNext(*this, token);
  if (token.kind == TokenLeftBracket) {
    // Brackets on a scalar int, uint or angle select bits of that scalar; on a bit register they
    // select elements, each one bit.
    const bool bitsOfScalar = IsIntegerLike(type) && variable->elementCount == 1;
    if (type == QASMDataType::Bit || bitsOfScalar) {
      uint64_t size = variable->elementCount;
      if (bitsOfScalar) {
        try {
          size = BitWidth(*variable, 0);
        } catch (const std::exception&) {
          return Fail(kInvalidArrayIndex, token.text.size());
        }
      }
      // Indices are bounded by size: the register length, or the scalar's bit width.
      const IndexOperand selected = ParseIndexOperand(&circuit, token, static_cast<int64_t>(size));
      // A refused index reports kInvalidArrayIndex; any other parse failure reports an undefined
      // parameter, both with length 1.
      if (!selected.ok) return Fail(selected.refused_index ? kInvalidArrayIndex : kUndefinedOrInvalidParameter, 1);
      target.by_index_operand = true;
      if (bitsOfScalar) {
        target.mode = selected.indices.empty() ? TargetMode::Nothing : TargetMode::Bits;
        target.indices = selected.indices;
      } else {
        SelectFrom(target, selected.indices);
      }
      ReadNext(*this, token);
    } else {
      // ResolveIndexList reads from currentToken, so the token is handed over first; if it throws,
      // false is returned without a code set here.
      currentToken = token;
      std::vector<int64_t> elements;
      try {
        elements = ResolveIndexList(&circuit, variable->dimensions);
      } catch (const std::exception&) {
        return false;
      }
      sliceValueType = type;
      SelectFrom(target, elements);
      ReadNext(*this, token);
      // A second bracket may only follow one element of an integer-like type, and it switches to
      // writing bits of that element.
      if (token.kind == TokenLeftBracket) {
        if (target.mode != TargetMode::OneElement || !IsIntegerLike(type)) {
          return Fail(kBitSlicingNotSupported, token.text.size());
        }
        uint64_t size = 0;
        try {
          size = BitWidth(*variable, static_cast<uint64_t>(target.element_index));
        } catch (const std::exception&) {
          return Fail(kInvalidArrayIndex, token.text.size());
        }
        const IndexOperand bits = ParseIndexOperand(&circuit, token, static_cast<int64_t>(size));
        if (!bits.ok) return Fail(bits.refused_index ? kInvalidArrayIndex : kUndefinedOrInvalidParameter, 1);
        target.mode = bits.indices.empty() ? TargetMode::Nothing : TargetMode::Bits;
        target.indices = bits.indices;
        target.by_index_operand = true;
        ReadNext(*this, token);
      }
    }
  } else {
    // Dimensions {1} mark a scalar, written as element 0.
    if (variable->dimensions == std::vector<int64_t>{1}) {
      target.mode = TargetMode::OneElement;
    } else {
      target.mode = TargetMode::Elements;
      for (uint64_t e = 0; e < variable->elementCount; ++e) target.indices.push_back(static_cast<int64_t>(e));
      // An array without elements selects nothing.
      if (target.indices.empty()) target.mode = TargetMode::Nothing;
      else if (target.indices.size() == 1) target.mode = TargetMode::Elements;
    }
    // The whole variable's dimensions become the shape a brace list must match.
    sliceShape = variable->dimensions;
    sliceValueType = type;
  }

  // The operator.
  const int32_t op = token.kind;
  // Example: for a float array selected in full, selected is its length, so "+=" is refused; bit
  // registers may use compound operators on many bits.
  const size_t selected = target.mode == TargetMode::OneElement ? 1 : target.indices.size();
  if (!OperatorAllowed(type, op) || (type != QASMDataType::Bit && selected > 1 && op != TokenEquals)) {
    return Fail(kInvalidOperator, token.text.size());
  }
  ReadNext(*this, token);

  if (type == QASMDataType::Bit && token.kind == TokenMeasure) {
    const std::vector<int64_t> measured = target.mode == TargetMode::Nothing ? std::vector<int64_t>{}
                                                                              : ElementsOf(target);
    // A measurement on the right is handed off with the selected elements, none in Nothing mode,
    // and whether one element was named.
    return AssignMeasurement(circuit, token, name, measured, target.mode == TargetMode::OneElement);
  }
  if (target.mode == TargetMode::Nothing) {
    // Nothing is written: the right-hand side is passed over, its ";" stays.
    while (token.kind != TokenSemicolon && token.kind != TokenEndOfInput) ReadNext(*this, token);
    // The ";" is put back so the statement end is still read after this returns.
    if (token.kind == TokenSemicolon) UngetString(token.text);
    return true;
  }

  // A brace list: values as doubles (or complex numbers), shape checked
  // against the selection.
  const bool braceList = token.kind == TokenLeftBrace;
  // A brace list cannot go into one element.
  if (braceList && target.mode == TargetMode::OneElement) return Fail(kInitializerListError, token.text.size());
  std::vector<double> listValues;
  std::vector<Complex128> listComplex;
  const bool complexType = type == QASMDataType::Complex64 || type == QASMDataType::Complex128;
  if (braceList) {
    const std::vector<int64_t> selectionShape =
        target.by_index_operand ? std::vector<int64_t>{static_cast<int64_t>(selected)} : sliceShape;
    currentToken = token;
    std::vector<int64_t> shape;
    try {
      shape = complexType ? ParseArrayInitializer(&circuit, listComplex) : ParseArrayInitializer(&circuit, listValues);
    } catch (const std::exception&) {
      return Fail(kInitializerListError, token.text.size());
    }
    // The token resumes where the initializer parser stopped and is put back for the reads that
    // follow.
    token = currentToken;
    UngetString(token.text);
    // The list's shape must equal the selection's shape exactly, not just its element count.
    if (shape != selectionShape) return Fail(kDataSizeMismatch, token.text.size());
  }
  // The assigned bits: the brace list's, or the bit-string expression's (none when it fails).
  const auto assignedBits = [&]() -> std::optional<BitArray> {
    if (braceList) {
      BitArray bits;
      // Any nonzero list value becomes bit 1: {0, 2.5} gives bits 0 and 1.
      for (const double x : listValues) bits.bits.push_back(x != 0.0 ? 1 : 0);
      return bits;
    }
    const EvaluationResult<BitArray> result = EvaluateBitStringExpression(*this, &circuit, token, {});
    if (!result.ok) return std::nullopt;
    return result.value;
  };
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };

  try {
    if (type == QASMDataType::Bit) {
      const std::optional<BitArray> assigned = assignedBits();
      if (!assigned) return false;
      const BitArray& value = *assigned;
      const std::vector<int64_t> elements = ElementsOf(target);
      if (target.mode == TargetMode::OneElement ? value.bits.size() != 1 : value.bits.size() < elements.size()) {
        return fail(kInsufficientData);
      }
      std::vector<uint8_t> result(value.bits.begin(), value.bits.begin() + static_cast<int64_t>(elements.size()));
      if (op != TokenEquals) {
        // The stored bits are read: a pending measured outcome is fetched first.
        for (const int64_t e : elements) {
          if (HasPendingMeasurement(circuit, name, static_cast<uint64_t>(e))) {
            // The circuit runs at most once, however many selected elements wait on a measurement.
            ExecuteCircuitSoFar(circuit);
            break;
          }
        }
        std::vector<uint8_t> old;
        for (const int64_t e : elements) old.push_back(GetVariableBit(variable, static_cast<uint64_t>(e)));
        const uint64_t n = elements.size();
        if (op == TokenShiftLeftAssign || op == TokenShiftRightAssign) {
          // Example with n = 4 and count = 1: "<<=" gives 0, old[0], old[1], old[2] and ">>="
          // gives old[1], old[2], old[3], 0; a count of n or more clears every bit.
          const uint64_t count = value.ToInteger();
          for (uint64_t i = 0; i < n; ++i) {
            if (op == TokenShiftLeftAssign) {
              result[i] = count < n && i >= count ? old[i - count] : 0;
            } else {
              result[i] = count < n && i + count < n ? old[i + count] : 0;
            }
          }
        } else {
          for (uint64_t i = 0; i < n; ++i) {
            // The compound bitwise operators combine each stored bit with the bit at the same
            // position on the right.
            if (op == TokenAndAssign) result[i] = old[i] & result[i];
            if (op == TokenOrAssign) result[i] = old[i] | result[i];
            if (op == TokenXorAssign) result[i] = old[i] ^ result[i];
          }
        }
      }
      // The clbit lookups below may fail without failing the assignment, so the error code and
      // length are put back after the loop.
      const int32_t savedCode = errorCode;
      const uint64_t savedLength = errorTokenLength;
      for (size_t i = 0; i < elements.size(); ++i) {
        SetVariableBit(variable, static_cast<uint64_t>(elements[i]), result[i]);
        // A later run must not overwrite the written bit with a measured one.
        const OperandIndex clbit = ParseBitOperand(circuit, name, static_cast<uint64_t>(elements[i]));
        if (clbit.ok) {
          auto& pending = pendingMeasuredClbits;
          // Every pending entry for this clbit is removed, not just the first.
          pending.erase(std::remove(pending.begin(), pending.end(), clbit.index), pending.end());
        }
      }
      errorCode = savedCode;
      errorTokenLength = savedLength;
      return true;
    }

    ClassicalArray& storage = variable->Storage();
    if (target.mode == TargetMode::Bits) {
      const std::optional<BitArray> assigned = assignedBits();
      if (!assigned) return false;
      const BitArray& value = *assigned;
      // Bit-position writes need exactly one assigned bit per selected position.
      if (value.bits.size() != target.indices.size()) return fail(kInsufficientData);
      const auto element = static_cast<uint64_t>(target.element_index);
      const uint64_t width = BitWidth(*variable, element);
      // The element is read as a raw 64-bit pattern: an int's bits, a uint, or an angle's
      // fraction.
      uint64_t pattern = type == QASMDataType::Int    ? static_cast<uint64_t>(storage.GetInt64(element))
                         : type == QASMDataType::UInt ? storage.GetUInt64(element)
                                                      : storage.GetAngle(element).fraction;
      for (size_t i = 0; i < target.indices.size(); ++i) {
        const auto p = static_cast<uint64_t>(target.indices[i]);
        if (p >= width || p >= 64) return fail(kInvalidArrayIndex);
        // Clears bit p, then sets it from the assigned bit: pattern 0b1010 with p = 0 and bit 1
        // becomes 0b1011.
        pattern = (pattern & ~(uint64_t{1} << p)) | (uint64_t{value.bits[i]} << p);
      }
      if (type == QASMDataType::Int) storage.SetInt64(element, static_cast<int64_t>(pattern));
      if (type == QASMDataType::UInt) storage.SetUInt64(element, pattern);
      if (type == QASMDataType::Angle) storage.SetAngle(element, FromFraction(pattern));
      return true;
    }

    if (target.mode == TargetMode::Elements) {
      if (complexType) {
        std::vector<Complex128> values = listComplex;
        if (!braceList) {
          const EvaluationResult<std::vector<Complex128>> result =
              EvaluateComplexArrayExpression(*this, &circuit, token, {});
          if (!result.ok) return false;
          values = result.value;
        }
        // The number of values must equal the number of selected elements, whether they come from
        // a list or an expression.
        if (values.size() != target.indices.size()) return fail(kInsufficientData);
        for (size_t i = 0; i < values.size(); ++i) {
          const auto e = static_cast<uint64_t>(target.indices[i]);
          if (type == QASMDataType::Complex64) {
            // Complex64 elements are narrowed to float parts.
            storage.SetComplex64(e, static_cast<float>(values[i].real()), static_cast<float>(values[i].imag()));
          } else {
            storage.SetComplex128(e, values[i].real(), values[i].imag());
          }
        }
        return true;
      }
      std::vector<double> values = listValues;
      if (!braceList) {
        const EvaluationResult<std::vector<double>> result = EvaluateScalarArrayExpression(*this, &circuit, token, {});
        // Integer-like types report kInvalidDataType when the array expression fails; other types
        // return false, keeping whatever code the evaluator set.
        if (!result.ok) return IsIntegerLike(type) ? fail(kInvalidDataType) : false;
        values = result.value;
      }
      if (values.size() != target.indices.size()) return fail(kInsufficientData);
      for (size_t i = 0; i < values.size(); ++i) {
        // StoreDoubleElement converts each double to the variable's own type.
        StoreDoubleElement(*variable, static_cast<uint64_t>(target.indices[i]), values[i]);
      }
      return true;
    }

    // One element.
    const auto e = static_cast<uint64_t>(target.element_index);
    if (complexType) {
      const EvaluationResult<Complex128> result = EvaluateComplex128Expression(*this, &circuit, token, {});
      if (!result.ok) return false;
      const Complex128 old = type == QASMDataType::Complex64 ? Complex128(storage.GetComplex64(e))
                                                             : storage.GetComplex128(e);
      Complex128 z = result.value;
      if (op == TokenAddAssign) z = old + z;
      if (op == TokenSubtractAssign) z = old - z;
      if (op == TokenMultiplyAssign) z = old * z;
      // "=" leaves z as evaluated; the compound operators combine it with the old value.
      if (op == TokenDivideAssign) z = old / z;
      if (type == QASMDataType::Complex64) {
        storage.SetComplex64(e, static_cast<float>(z.real()), static_cast<float>(z.imag()));
      } else {
        storage.SetComplex128(e, z.real(), z.imag());
      }
      return true;
    }
    // Saved to tell whether the evaluator set a new error code.
    const int32_t codeBefore = errorCode;
    const bool integer = type == QASMDataType::Int || type == QASMDataType::UInt;
    const EvaluationResult<double> result = integer ? EvaluateIntegerValue(*this, &circuit, token)
                                                    : EvaluateFloat64Expression(*this, &circuit, token, {});
    if (!result.ok) {
      // A division by zero keeps its own code; uint and angle failures always become
      // kInvalidDataType; an int failure does only when the evaluator set no new code.
      if (errorCode == kDivideByZero) return false;
      if (type == QASMDataType::UInt || type == QASMDataType::Angle) return fail(kInvalidDataType);
      if (type == QASMDataType::Int && errorCode == codeBefore) return fail(kInvalidDataType);
      return false;
    }
    const double x = result.value;
    switch (type) {
      case QASMDataType::Float32:
      case QASMDataType::Float64: {
        // A float32 value is widened to double for the compound operators.
        const double old = type == QASMDataType::Float32 ? storage.GetFloat32(e) : storage.GetFloat64(e);
        double y = x;
        if (op == TokenAddAssign) y = old + x;
        if (op == TokenSubtractAssign) y = old - x;
        if (op == TokenMultiplyAssign) y = old * x;
        if (op == TokenDivideAssign) y = old / x;
        StoreDoubleElement(*variable, e, y);
        return true;
      }
      // OperatorAllowed leaves only "=" for bool, so the value is stored as it stands.
      case QASMDataType::Bool: StoreDoubleElement(*variable, e, x); return true;
      case QASMDataType::Int:
      case QASMDataType::UInt: {
        const bool isSigned = type == QASMDataType::Int;
        // Both sides are held as uint64_t, so the arithmetic wraps modulo 2^64 and, for int, gives
        // two's-complement results when stored back.
        const uint64_t v = isSigned ? static_cast<uint64_t>(DoubleToInt64(x)) : DoubleToUInt64Bits(x);
        const uint64_t old = isSigned ? static_cast<uint64_t>(storage.GetInt64(e)) : storage.GetUInt64(e);
        uint64_t y = v;
        switch (op) {
          case TokenAddAssign: y = old + v; break;
          case TokenSubtractAssign: y = old - v; break;
          case TokenMultiplyAssign: y = old * v; break;
          case TokenDivideAssign:
            // An integer division by zero would end the process.
            if (v == 0) return Fail(kDivideByZero, token.text.size());
            if (isSigned) {
              const auto a = static_cast<int64_t>(old);
              const auto b = static_cast<int64_t>(v);
              // INT64_MIN / -1 would overflow, so the old value is kept.
              y = a == INT64_MIN && b == -1 ? old : static_cast<uint64_t>(a / b);
            } else {
              y = old / v;
            }
            break;
          case TokenAndAssign: y = old & v; break;
          case TokenOrAssign: y = old | v; break;
          case TokenXorAssign: y = old ^ v; break;
          // The count is taken modulo 64: "<<= 65" shifts by 1, and -1 for an int becomes 2^64 - 1
          // and shifts by 63.
          case TokenShiftLeftAssign: y = old << (v % 64); break;
          case TokenShiftRightAssign:
            // Int values shift as int64_t, keeping their sign; uint values shift as uint64_t.
            y = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(old) >> (v % 64)) : old >> (v % 64);
            break;
          default: break;
        }
        if (isSigned) storage.SetInt64(e, static_cast<int64_t>(y));
        else storage.SetUInt64(e, y);
        return true;
      }
      // The arithmetic operators work on the angle's value as a double; the bitwise operators and
      // shifts work on the raw fraction, with the right side's bits from DoubleToUInt64Bits; the
      // default branch can only be ">>=".
      default: {
        const AngleValue old = storage.GetAngle(e);
        const uint64_t v = DoubleToUInt64Bits(x);
        AngleValue y;
        switch (op) {
          case TokenEquals: y = AngleValue::FromDouble(x); break;
          case TokenAddAssign: y = AngleValue::FromDouble(old.ToDouble() + x); break;
          case TokenSubtractAssign: y = AngleValue::FromDouble(old.ToDouble() - x); break;
          case TokenMultiplyAssign: y = AngleValue::FromDouble(old.ToDouble() * x); break;
          case TokenDivideAssign: y = AngleValue::FromDouble(old.ToDouble() / x); break;
          case TokenAndAssign: y = FromFraction(old.fraction & v); break;
          case TokenOrAssign: y = FromFraction(old.fraction | v); break;
          case TokenXorAssign: y = FromFraction(old.fraction ^ v); break;
          case TokenShiftLeftAssign: y = FromFraction(old.fraction << (v % 64)); break;
          default: y = FromFraction(old.fraction >> (v % 64)); break;
        }
        storage.SetAngle(e, y);
        return true;
      }
    }
  } catch (const std::exception&) {
    // Exceptions from evaluation, storage or bit lookup become kInvalidArrayIndex unless a code
    // was already set.
    if (errorCode == 0) errorCode = kInvalidArrayIndex;
    return false;
  }
}

}  // namespace zentrix
