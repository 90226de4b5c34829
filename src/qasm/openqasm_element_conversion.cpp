// One element of a classical variable as a value of another type: the
// converters by target type, the readers that follow let aliases first, and the
// float64, complex128 and angle element reads of the evaluators.
#include <cmath>
#include <stdexcept>

#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Being noreturn lets ElementAsDouble's default case end without a return value.
[[noreturn]] void FailConversion(OpenQASM& reader) {
  reader.errorCode = kInvalidDataType;
  throw std::runtime_error("Data type not supported for conversion.\n");
}

// Refuses every type numbered above Angle in QASMDataType, so this check relies on the types that
// hold values being declared no later than Angle.
void CheckConvertible(OpenQASM& reader, const QASMVariable& variable) {
  if (static_cast<uint32_t>(variable.dataType) > static_cast<uint32_t>(QASMDataType::Angle)) FailConversion(reader);
}

// A whole bit variable as an unsigned number, element e weighing 2^e.
uint64_t BitVariableAsUInt64(OpenQASM& reader, const QASMVariable& variable) {
  return BitArray::FromBitVariable(reader, variable, false, 0, false, {}).ToInteger();
}

double BitVariableAsDouble(OpenQASM& reader, const QASMVariable& variable) {
  return reader.GetVariableElementAsDouble(&variable, false, 0, false, {});
}

// The element as a double for the conversions that go through one, with
// complex values by their real part. Bit variables are read whole.
double ElementAsDouble(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  CheckConvertible(reader, variable);
  const ClassicalArray& storage = variable.Storage();
  switch (variable.dataType) {
    // The index is ignored for bit variables, so every element reads as the value of the whole
    // variable.
    case QASMDataType::Bit: return BitVariableAsDouble(reader, variable);
    case QASMDataType::Int: return static_cast<double>(storage.GetInt64(index));
    case QASMDataType::UInt: return static_cast<double>(storage.GetUInt64(index));
    case QASMDataType::Float32: return storage.GetFloat32(index);
    case QASMDataType::Float64: return storage.GetFloat64(index);
    case QASMDataType::Complex64: return storage.GetComplex64(index).real();
    case QASMDataType::Complex128: return storage.GetComplex128(index).real();
    case QASMDataType::Bool: return variable.ReadBitsAsFloat64(true, index, false, {});
    case QASMDataType::Angle: return variable.ReadAngleAsFloat64(index, false, {});
    // Reached only by a type numbered at or below Angle that has no case above.
    default: FailConversion(reader);
  }
}

}  // namespace

// Unlike the integer and float converters, a bit variable converts here one element at a time,
// using the stored byte at index.
uint8_t ConvertArrayElementToBit(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  CheckConvertible(reader, variable);
  switch (variable.dataType) {
    case QASMDataType::Bit: return variable.Storage().BitByteAt(index);
    case QASMDataType::Bool: return variable.Storage().GetBool(index);
    case QASMDataType::Int: return variable.Storage().GetInt64(index) != 0;
    case QASMDataType::UInt: return variable.Storage().GetUInt64(index) != 0;
    default: {
      // NaN counts as non-zero; an angle within epsilon of a full turn as zero.
      const double value = ElementAsDouble(reader, variable, index);
      return value != 0.0 ? 1 : 0;
    }
  }
}

// Goes through the bit conversion, so it follows the same non-zero rule.
bool ConvertArrayElementToBool(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  return ConvertArrayElementToBit(reader, variable, index) != 0;
}

int64_t ConvertArrayElementToSignedInt64(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  CheckConvertible(reader, variable);
  switch (variable.dataType) {
    // The whole bit variable, element e weighing 2^e: elements 1, 0, 1 give 5 for any index.
    case QASMDataType::Bit: return static_cast<int64_t>(BitVariableAsUInt64(reader, variable));
    case QASMDataType::Int: return variable.Storage().GetInt64(index);
    case QASMDataType::UInt: return static_cast<int64_t>(variable.Storage().GetUInt64(index));
    case QASMDataType::Bool: return variable.Storage().GetBool(index);
    // The angle's raw fraction bits, not its value in radians.
    case QASMDataType::Angle: return static_cast<int64_t>(variable.Storage().GetAngle(index).fraction);
    // Floats and complex values (real part) go through DoubleToInt64.
    default: return DoubleToInt64(ElementAsDouble(reader, variable, index));
  }
}

uint64_t ConvertArrayElementToUInt64(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  CheckConvertible(reader, variable);
  switch (variable.dataType) {
    case QASMDataType::Bit: return BitVariableAsUInt64(reader, variable);
    // A negative int wraps modulo 2^64: -1 becomes 2^64 - 1.
    case QASMDataType::Int: return static_cast<uint64_t>(variable.Storage().GetInt64(index));
    case QASMDataType::UInt: return variable.Storage().GetUInt64(index);
    case QASMDataType::Bool: return variable.Storage().GetBool(index);
    // Like the signed converter, this gives the raw fraction rather than radians.
    case QASMDataType::Angle: return variable.Storage().GetAngle(index).fraction;
    default: return DoubleToUInt64Bits(ElementAsDouble(reader, variable, index));
  }
}

float ConvertArrayElementToFloat32(OpenQASM& reader, const QASMVariable& variable, uint64_t index) {
  CheckConvertible(reader, variable);
  if (variable.dataType == QASMDataType::Float32) return variable.Storage().GetFloat32(index);
  if (variable.dataType == QASMDataType::Complex64) return variable.Storage().GetComplex64(index).real();
  // Integers round to float directly, not through a double.
  if (variable.dataType == QASMDataType::Int) return static_cast<float>(variable.Storage().GetInt64(index));
  if (variable.dataType == QASMDataType::UInt) return static_cast<float>(variable.Storage().GetUInt64(index));
  // Bit, bool, angle, float64 and complex128 go through a double and are then rounded to float.
  return static_cast<float>(ElementAsDouble(reader, variable, index));
}

// A complex128 source keeps both parts, narrowed separately; any other type gives its float32
// conversion with a zero imaginary part.
std::complex<float> ConvertArrayElementToComplex64(OpenQASM& reader, const QASMVariable& variable,
                                                   uint64_t index) {
  CheckConvertible(reader, variable);
  if (variable.dataType == QASMDataType::Complex64) return variable.Storage().GetComplex64(index);
  if (variable.dataType == QASMDataType::Complex128) {
    const std::complex<double> value = variable.Storage().GetComplex128(index);
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
  }
  return {ConvertArrayElementToFloat32(reader, variable, index), 0.0f};
}

// Complex sources lose their imaginary part here.
double OpenQASM::GetArrayElementAsFloat64(const QASMVariable& variable, uint64_t index) {
  return ElementAsDouble(*this, variable, index);
}

// Complex64 widens exactly. Every non-complex type becomes its double value with a zero imaginary
// part.
std::complex<double> OpenQASM::GetArrayElementAsComplex128(const QASMVariable& variable, uint64_t index) {
  CheckConvertible(*this, variable);
  if (variable.dataType == QASMDataType::Complex64) {
    const std::complex<float> value = variable.Storage().GetComplex64(index);
    return {value.real(), value.imag()};
  }
  if (variable.dataType == QASMDataType::Complex128) return variable.Storage().GetComplex128(index);
  return {ElementAsDouble(*this, variable, index), 0.0};
}

AngleValue OpenQASM::GetArrayElementAsAngle(const QASMVariable& variable, uint64_t index) {
  CheckConvertible(*this, variable);
  switch (variable.dataType) {
    case QASMDataType::Int: {
      AngleValue angle;
      // The int's bits become the fraction unchanged, so -1 gives a fraction of all ones.
      angle.fraction = static_cast<uint64_t>(variable.Storage().GetInt64(index));
      return angle;
    }
    case QASMDataType::Angle: return variable.Storage().GetAngle(index);
    case QASMDataType::Complex64: return AngleValue::FromFloat(variable.Storage().GetComplex64(index).real());
    // Every other type, uint included, is read as a double in radians and converted by FromDouble.
    default: return AngleValue::FromDouble(ElementAsDouble(*this, variable, index));
  }
}

// Follows alias variables down to a concrete variable and element. The index walks the alias
// parts, subtracting each part's length: with parts of lengths 2 and 3, index 3 picks the second
// part at local index 1, whose stored position becomes the new index. This repeats while the
// target is itself an alias.
std::pair<const QASMVariable*, uint64_t> OpenQASM::ResolveElement(const QASMVariable* variable, uint64_t index) {
  // Throws, so nothing after a failed check runs; each code has the same message.
  const auto fail = [this](int32_t code) {
    errorCode = code;
    throw std::runtime_error("Error in the parameter name.\n");
  };
  if (variable == nullptr) fail(kUndefinedOrInvalidParameter);
  // Bounds are checked against the alias's own count here and against the target's count at each
  // hop.
  if (index >= variable->elementCount) fail(kNumberOutOfRange);
  while (variable->isAlias) {
    const IndexedName* piece = nullptr;
    for (const IndexedName& part : variable->aliasParts) {
      if (index < part.indices.size()) {
        piece = &part;
        break;
      }
      index -= part.indices.size();
    }
    if (piece == nullptr) fail(kNumberOutOfRange);
    // The part's aux field selects the scope and its kind field the slot in that scope's
    // variables.
    const auto level = static_cast<uint64_t>(piece->aux);
    const auto slot = static_cast<uint64_t>(piece->kind);
    // A level or slot that no longer exists fails instead of indexing outside scopes.
    if (level >= scopes.size() || slot >= scopes[level].variables.size()) fail(kNumberOutOfRange);
    const QASMVariable* target = scopes[level].variables[slot].get();
    const int64_t position = piece->indices[index];
    if (position < 0 || static_cast<uint64_t>(position) >= target->elementCount) fail(kNumberOutOfRange);
    variable = target;
    index = static_cast<uint64_t>(position);
  }
  return {variable, index};
}

// Each ReadElementAs method resolves aliases first, so the conversions only ever see a concrete
// variable and an index inside its elementCount.
uint8_t OpenQASM::ReadElementAsBit(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToBit(*this, *target, element);
}

int64_t OpenQASM::ReadElementAsInt64(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToSignedInt64(*this, *target, element);
}

uint64_t OpenQASM::ReadElementAsUInt64(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToUInt64(*this, *target, element);
}

float OpenQASM::ReadElementAsFloat32(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToFloat32(*this, *target, element);
}

double OpenQASM::ReadElementAsFloat64(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return GetArrayElementAsFloat64(*target, element);
}

std::complex<float> OpenQASM::ReadElementAsComplex64(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToComplex64(*this, *target, element);
}

std::complex<double> OpenQASM::ReadElementAsComplex128(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return GetArrayElementAsComplex128(*target, element);
}

bool OpenQASM::ReadElementAsBool(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return ConvertArrayElementToBool(*this, *target, element);
}

AngleValue OpenQASM::ReadElementAsAngle(const QASMVariable* variable, uint64_t index) {
  const auto [target, element] = ResolveElement(variable, index);
  return GetArrayElementAsAngle(*target, element);
}

}  // namespace zentrix
