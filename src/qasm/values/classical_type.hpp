#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "qasm/values/array_shape.hpp"

namespace zentrix::qasm {

// The scalar kinds of OpenQASM 3 classical values. `Bit` covers both the scalar
// bit (width 0, interchangeable with bool) and the register bit[n] (width n).
enum class ScalarKind : uint8_t { Bool, Bit, Int, UInt, Float, Angle, Complex };

// How the conversion and operator tables group types: the scalar bit joins
// bool, the register bit[n] is a category of its own.
enum class TypeCategory : uint8_t { Bool, BitRegister, Int, UInt, Float, Angle, Complex };

// Width of a type declared without a designator (`int`, `float`, `angle`):
// the machine word here, and the width of C's `int` for the promotion rules.
inline constexpr uint32_t kMachineWidth = 64;
// The widest int[n], uint[n] and angle[n] that a value holds.
inline constexpr uint32_t kMaxIntegerWidth = 64;
// A classical type with the width it was declared with. For Complex, the width
// is that of each float component. A rank above 0 makes it an array of that
// many dimensions whose elements are the scalar type.
struct ClassicalType {
  ScalarKind kind = ScalarKind::Bool;
  uint32_t width = 0;  // 0: no designator
  uint8_t rank = 0;
  ArrayShape dims{};  // held apart: a scalar type is two words

  static ClassicalType Bool() { return {ScalarKind::Bool}; }
  static ClassicalType Bit() { return {ScalarKind::Bit}; }
  static ClassicalType BitRegister(uint32_t n) { return {ScalarKind::Bit, n}; }
  static ClassicalType Int(uint32_t n = 0) { return {ScalarKind::Int, n}; }
  static ClassicalType UInt(uint32_t n = 0) { return {ScalarKind::UInt, n}; }
  static ClassicalType Float(uint32_t n = 0) { return {ScalarKind::Float, n}; }
  static ClassicalType Angle(uint32_t n = 0) { return {ScalarKind::Angle, n}; }
  static ClassicalType Complex(uint32_t n = 0) { return {ScalarKind::Complex, n}; }
  // array[element, dims...]; more than kMaxArrayRank dimensions are cut here and
  // refused by CheckDeclaredType through the rank recorded.
  static ClassicalType Array(ClassicalType element, std::initializer_list<uint64_t> dimensions);

  bool IsArray() const { return rank > 0; }
  bool IsSized() const { return width != 0; }
  bool IsBitRegister() const { return kind == ScalarKind::Bit && width != 0 && rank == 0; }
  TypeCategory Category() const;
  // The bits a scalar occupies: the designator, or kMachineWidth without one
  // (1 for bool and the scalar bit).
  uint32_t Bits() const;
  ClassicalType Element() const { return {kind, width}; }
  uint64_t ElementCount() const;
  // The type as a program writes it: "int[8]", "complex[float[64]]",
  // "array[uint[4], 2, 3]".
  std::string Name() const;

  bool operator==(const ClassicalType&) const = default;
};

// Inline: asked on every operation of the value layer.
inline TypeCategory ClassicalType::Category() const {
  switch (kind) {
    case ScalarKind::Bool: return TypeCategory::Bool;
    case ScalarKind::Bit: return width == 0 ? TypeCategory::Bool : TypeCategory::BitRegister;
    case ScalarKind::Int: return TypeCategory::Int;
    case ScalarKind::UInt: return TypeCategory::UInt;
    case ScalarKind::Float: return TypeCategory::Float;
    case ScalarKind::Angle: return TypeCategory::Angle;
    case ScalarKind::Complex: return TypeCategory::Complex;
  }
  return TypeCategory::Bool;
}

// The kind and the width are tested one after the other: a test of both at
// once compiles to one 8-byte read of the two fields, which stalls right after
// a type is built (the two fields written apart), as in every promotion.
inline uint32_t ClassicalType::Bits() const {
  if (kind == ScalarKind::Bool) return 1;
  if (width != 0) return width;
  return kind == ScalarKind::Bit ? 1 : kMachineWidth;
}

// 0 when a written designator `kind[n]` can be held; else its refusal: n below 1,
// a float width other than 32 or 64, an integer or angle wider than 64 bits.
int32_t CheckDesignator(ScalarKind kind, int64_t n);

// 0 when a value of this type can be held; else the refusal of the declaration:
// an array of bits or with more than kMaxArrayRank dimensions.
int32_t CheckDeclaredType(const ClassicalType& type);

}  // namespace zentrix::qasm
