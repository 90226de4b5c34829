#pragma once
#include <cstdint>
#include <optional>

#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm {

// A scalar held in one machine word, as a loop's counters and conditions
// mostly are: an int or uint at the machine width (`int` and `int[64]` alike,
// the width as declared) or a bool (0 or 1). Operators compute words on their
// patterns without making values between them.
struct MachineWord {
  uint64_t pattern = 0;
  ScalarKind kind = ScalarKind::Int;
  uint32_t width = 0;
};

// An int or uint at the machine width (no designator, or 64).
inline bool IsMachineInteger(const ClassicalType& type) {
  return (type.kind == ScalarKind::Int || type.kind == ScalarKind::UInt) && type.rank == 0 &&
         (type.width == 0 || type.width == kMachineWidth);
}

inline bool IsIntegerWord(const MachineWord& word) {
  return word.kind == ScalarKind::Int || word.kind == ScalarKind::UInt;
}

// The word of an int or uint at the machine width; none for other values.
inline std::optional<MachineWord> IntegerWord(const ClassicalValue& value) {
  const ClassicalType& type = value.Type();
  if (!IsMachineInteger(type)) return std::nullopt;
  return MachineWord{value.Pattern(), type.kind, type.width};
}

inline ClassicalValue ValueOfWord(const MachineWord& word) {
  if (word.kind == ScalarKind::Bool) return ClassicalValue::Bool(word.pattern != 0);
  if (word.kind == ScalarKind::UInt) return ClassicalValue::UInt(word.pattern, word.width);
  return ClassicalValue::Int(static_cast<int64_t>(word.pattern), word.width);
}

}  // namespace zentrix::qasm
