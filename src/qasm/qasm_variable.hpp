#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/registers.hpp"
#include "qasm/bit_array.hpp"
#include "qasm/classical_array.hpp"
#include "qasm/indexed_name.hpp"

namespace zentrix {

// Data-type code of an OpenQASM 3 classical value.
enum class QASMDataType : uint32_t {
  Bit = 0,
  Int = 1,
  UInt = 2,
  Float32 = 3,
  Float64 = 4,
  Complex64 = 5,
  Complex128 = 6,
  Bool = 7,
  Angle = 8,
  None = 9,
};

// The storage alternative of each data type; the codes and the alternatives cross.
ClassicalArray::Alternative StorageAlternativeOf(QASMDataType type);

// One classical value of an OpenQASM 3 program: its elements in row-major order
// of `dimensions`, its declaration and, for aliases, the pieces it stands for.
//
// Bit positions: position p of an int, uint or angle element is its bit p (bit 0
// least significant) within the declared width or the angle's size; position p of
// bool or bit storage is element p. A selection of several positions reads as a
// number whose least significant bit is the first listed position. A position at
// or beyond the width, size or element count throws std::out_of_range.
struct QASMVariable {
  QASMDataType dataType = QASMDataType::None;  // NOLINT(readability-identifier-naming)
  std::unique_ptr<ClassicalArray> value;
  bool isConst = false;  // NOLINT(readability-identifier-naming)
  uint64_t elementCount = 0;  // NOLINT(readability-identifier-naming)
  std::string name;
  std::vector<int64_t> dimensions;
  uint64_t width = 0;
  // The circuit register behind a bit variable of the global level (shared with the circuit).
  ClassicalRegisterPtr classicalRegister;  // NOLINT(readability-identifier-naming)
  bool isAlias = false;  // NOLINT(readability-identifier-naming)
  std::vector<IndexedName> aliasParts;  // NOLINT(readability-identifier-naming)
  bool isInput = false;  // NOLINT(readability-identifier-naming)
  bool isOutput = false;  // NOLINT(readability-identifier-naming)

  // Makes the record a variable of zeroed elements. Refuses a type code above 8
  // (RunTimeError "Data type is not supported"), a negative size or an element
  // count above QASMCommon::kMaxProgramElements (std::length_error) before anything changes.
  void Initialize(QASMDataType type, const std::string& variableName, bool constant,
                  const std::vector<int64_t>& variableDimensions, uint64_t variableWidth);
  // Frees the elements; the record becomes empty.
  void Reset();

  // The elements; std::bad_variant_access style failure when the record is empty.
  const ClassicalArray& Storage() const;
  ClassicalArray& Storage();

  // Typed reads of one element, with an optional selection of bit positions.
  double ReadUIntAsFloat64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  BitArray ReadUIntAsBitArray(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  double ReadIntAsFloat64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  BitArray ReadIntAsBitArray(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  BitArray ReadAngleAsBitArray(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  double ReadAngleAsFloat64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  uint64_t ReadAngleAsInt64(uint64_t index, bool selected, const std::vector<int64_t>& positions) const;
  // Packed bool storage: one element (singleBit), the listed positions, or all
  // elements with element 0 least significant.
  uint64_t ReadBitsAsInt64(bool singleBit, uint64_t index, bool selected,
                           const std::vector<int64_t>& positions) const;
  double ReadBitsAsFloat64(bool singleBit, uint64_t index, bool selected,
                           const std::vector<int64_t>& positions) const;
};

}  // namespace zentrix
