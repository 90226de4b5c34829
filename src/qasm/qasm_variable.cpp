/*
 * Sets up OpenQASM 3 classical variables and reads their elements as numbers or bit arrays.
 * Initialize maps the type code to a storage alternative, checks the element count and builds the
 * storage, and only then overwrites the record. Each typed read goes through Storage(), which
 * throws on an empty record. It then either converts the whole element or passes it to PickBits
 * for a selection of bit positions, while bool storage is packed through
 * BitArray::FromBoolVariable.
 */
#include "qasm/qasm_variable.hpp"

#include <array>
#include <stdexcept>
#include <variant>

#include "foundation/exceptions.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix {

namespace {

// Indexed by the QASMDataType code 0 to 8; None (9) has no entry and is refused by
// StorageAlternativeOf.
constexpr std::array<ClassicalArray::Alternative, 9> kStorageOfType = {
    ClassicalArray::BitElements,        ClassicalArray::Int64Elements,   ClassicalArray::UInt64Elements,
    ClassicalArray::Float32Elements,    ClassicalArray::Float64Elements, ClassicalArray::Complex64Elements,
    ClassicalArray::Complex128Elements, ClassicalArray::BoolElements,    ClassicalArray::AngleElements};

[[noreturn]] void ThrowOutOfRange() { throw std::out_of_range("Array index out of range"); }

// Picks bit p of the width-bit pattern for each listed position p.
BitArray PickBits(uint64_t pattern, uint64_t width, const std::vector<int64_t>& positions) {
  BitArray picked;
  picked.bits.reserve(positions.size());
  for (const int64_t p : positions) {
    const uint64_t position = static_cast<uint64_t>(p);
    // A negative position becomes a huge unsigned value and is refused here, and the 64 bound
    // keeps the shift defined. For example, pattern 10 (1010) with width 4 and positions {1, 3}
    // gives bits 1, 1.
    if (position >= width || position >= 64) ThrowOutOfRange();
    picked.bits.push_back(static_cast<uint8_t>((pattern >> position) & 1u));
  }
  return picked;
}

}  // namespace

ClassicalArray::Alternative StorageAlternativeOf(QASMDataType type) {
  const auto code = static_cast<uint32_t>(type);
  if (code >= kStorageOfType.size()) throw RunTimeError("Data type is not supported");
  return kStorageOfType[code];
}

void QASMVariable::Initialize(QASMDataType type, const std::string& variableName, bool constant,
                              const std::vector<int64_t>& variableDimensions, uint64_t variableWidth) {
  const ClassicalArray::Alternative alternative = StorageAlternativeOf(type);
  uint64_t count = 1;
  for (const int64_t size : variableDimensions) {
    if (size < 0) throw std::length_error("Array size out of range");
    const auto extent = static_cast<uint64_t>(size);
    // Comparing count with the maximum divided by the extent catches an overflowing product before
    // the multiply. An extent of 0 skips the test and makes count 0, so every later extent passes:
    // {3, 4} gives 12, and {0, n} gives 0.
    if (extent != 0 && count > QASMCommon::kMaxProgramElements / extent) {
      throw std::length_error("Array size out of range");
    }
    count *= extent;
  }
  if (count > QASMCommon::kMaxProgramElements) throw std::length_error("Array size out of range");
  // The storage is built before any member changes, so a failed allocation leaves the record as it
  // was.
  auto storage = std::make_unique<ClassicalArray>(alternative, count);

  // Reset frees the old elements, and the alias, register and input/output marks are cleared too,
  // so a reused record keeps none of its earlier role.
  Reset();
  classicalRegister.reset();
  isAlias = false;
  aliasParts.clear();
  isInput = false;
  isOutput = false;
  value = std::move(storage);
  dataType = type;
  isConst = constant;
  elementCount = count;
  name = variableName;
  dimensions = variableDimensions;
  width = variableWidth;
}

void QASMVariable::Reset() {
  value.reset();
  dataType = QASMDataType::None;
  isConst = false;
  elementCount = 0;
}

const ClassicalArray& QASMVariable::Storage() const {
  if (!value) throw std::bad_variant_access();
  return *value;
}

ClassicalArray& QASMVariable::Storage() {
  if (!value) throw std::bad_variant_access();
  return *value;
}

double QASMVariable::ReadUIntAsFloat64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const {
  const uint64_t v = Storage().GetUInt64(index);
  // Without a selection the whole unsigned value converts to double; with one, only the picked
  // bits count, read with the first position least significant.
  if (!selected) return static_cast<double>(v);
  return PickBits(v, width, positions).ToDouble();
}

BitArray QASMVariable::ReadUIntAsBitArray(uint64_t index, bool selected,
                                          const std::vector<int64_t>& positions) const {
  const uint64_t v = Storage().GetUInt64(index);
  if (!selected) return BitArray::FromInteger(v, width);
  return PickBits(v, width, positions);
}

double QASMVariable::ReadIntAsFloat64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const {
  const int64_t v = Storage().GetInt64(index);
  if (!selected) return static_cast<double>(v);
  // The cast keeps the two's-complement bits, so a negative element's sign bits can be picked
  // within width.
  return PickBits(static_cast<uint64_t>(v), width, positions).ToDouble();
}

BitArray QASMVariable::ReadIntAsBitArray(uint64_t index, bool selected,
                                         const std::vector<int64_t>& positions) const {
  const auto v = static_cast<uint64_t>(Storage().GetInt64(index));
  if (!selected) return BitArray::FromInteger(v, width);
  return PickBits(v, width, positions);
}

BitArray QASMVariable::ReadAngleAsBitArray(uint64_t index, bool selected,
                                           const std::vector<int64_t>& positions) const {
  const AngleValue angle = Storage().GetAngle(index);
  // An angle's bits are its fraction within its own size; the variable's width is not used.
  if (!selected) return BitArray::FromInteger(angle.fraction, angle.size);
  return PickBits(angle.fraction, angle.size, positions);
}

double QASMVariable::ReadAngleAsFloat64(uint64_t index, bool selected,
                                        const std::vector<int64_t>& positions) const {
  const AngleValue angle = Storage().GetAngle(index);
  if (!selected) return angle.ToDouble();
  return PickBits(angle.fraction, angle.size, positions).ToDouble();
}

uint64_t QASMVariable::ReadAngleAsInt64(uint64_t index, bool selected,
                                        const std::vector<int64_t>& positions) const {
  const AngleValue angle = Storage().GetAngle(index);
  // Without a selection the raw fraction is returned, not a scaled angle.
  if (!selected) return angle.fraction;
  return PickBits(angle.fraction, angle.size, positions).ToInteger();
}

uint64_t QASMVariable::ReadBitsAsInt64(bool singleBit, uint64_t index, bool selected,
                                       const std::vector<int64_t>& positions) const {
  const ClassicalArray& storage = Storage();
  // A single bit returns element index as 0 or 1. Otherwise index is unused, and the whole
  // variable or the listed elements are packed.
  if (singleBit) return storage.GetBool(index);
  return BitArray::FromBoolVariable(*this, false, 0, selected, positions).ToInteger();
}

double QASMVariable::ReadBitsAsFloat64(bool singleBit, uint64_t index, bool selected,
                                       const std::vector<int64_t>& positions) const {
  const ClassicalArray& storage = Storage();
  if (singleBit) return storage.GetBool(index);
  return BitArray::FromBoolVariable(*this, false, 0, selected, positions).ToDouble();
}

}  // namespace zentrix
