#pragma once
#include <complex>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/bit_array.hpp"
#include "qasm/values/classical_type.hpp"
#include "qasm/values/integer_bits.hpp"

namespace zentrix::qasm {

// One OpenQASM 3 classical value with the type it carries. Every constructor
// brings the payload into the type's range, so a value never holds more than
// its declared width: int[n], uint[n] and angle[n] keep n bits (wrapping),
// float[32] parts are rounded to single precision.
class ClassicalValue {
 public:
  static ClassicalValue Bool(bool b) { return OfBool(ClassicalType::Bool(), b); }
  // The scalar bit, interchangeable with bool.
  static ClassicalValue Bit(bool b) { return OfBool(ClassicalType::Bit(), b); }
  // Element 0 of `bits` is the least significant bit.
  static ClassicalValue BitRegister(BitArray bits);
  // The pattern of `value` modulo 2^width (width 0: the machine width).
  static ClassicalValue Int(int64_t value, uint32_t width = 0);
  static ClassicalValue UInt(uint64_t value, uint32_t width = 0);
  static ClassicalValue Float(double value, uint32_t width = 0);
  // The angle whose n-bit pattern is `pattern` (modulo 2^n).
  static ClassicalValue AnglePattern(uint64_t pattern, uint32_t width = 0);
  static ClassicalValue Complex(std::complex<double> value, uint32_t width = 0);
  // A scalar of `type` from a 64-bit pattern: the low n bits for int, uint,
  // angle and bit[n], bit 0 for bool and bit, the unsigned number for float
  // and complex.
  static ClassicalValue OfPattern(const ClassicalType& type, uint64_t pattern);
  // An array of `type` (rank above 0) from its elements in row-major order;
  // each element is a value of type.Element().
  static ClassicalValue Array(const ClassicalType& type, std::vector<ClassicalValue> elements);

  const ClassicalType& Type() const { return type_; }

  // Reading what the value does not hold is a programming error, as std::get's.
  bool AsBool() const { return Holding(Held::Bool).pattern_ != 0; }          // bool, bit
  uint64_t Pattern() const { return Holding(Held::Pattern).pattern_; }       // int, uint, angle: n bits
  int64_t AsInt() const;                                                   // int: signed; uint: the pattern
  double AsFloat() const { return Holding(Held::Float).number_.real(); }     // float
  std::complex<double> AsComplex() const { return Holding(Held::Complex).number_; }
  const BitArray& Bits() const;                                            // bit[n]
  const std::vector<ClassicalValue>& Elements() const;
  // angle: radians in [0, 2*pi).
  double Radians() const;

  bool operator==(const ClassicalValue& other) const;

  // The pattern of an int, uint or angle replaced by `pattern` modulo 2^n, the
  // type kept: a variable given a new number where it is kept.
  void SetPattern(uint64_t pattern) {
    Holding(Held::Pattern);
    pattern_ = WrapToWidth(pattern, type_.Bits());
  }

  // Element `index` (row-major) of an array replaced by `element`, a value of
  // the array's element type. The storage is written in place when no other
  // value shares it, else copied first: copies never see the write.
  void SetElement(uint64_t index, ClassicalValue element);

 private:
  // What the value holds. Scalars are held in plain words, so that the values
  // an expression passes between operators copy without allocating; bit[n] and
  // arrays share their storage between copies, which only SetElement changes,
  // and only while it is not shared.
  enum class Held : uint8_t { Bool, Pattern, Float, Complex, Bits, Elements };
  struct Stored;

  ClassicalValue(ClassicalType type, Held held) : type_(std::move(type)), held_(held) {}
  static ClassicalValue OfBool(const ClassicalType& type, bool b);
  static ClassicalValue OfStored(const ClassicalType& type, Held held, Stored stored);
  const ClassicalValue& Holding(Held held) const {
    if (held_ != held) throw std::bad_variant_access();
    return *this;
  }

  ClassicalType type_;
  Held held_ = Held::Bool;
  uint64_t pattern_ = 0;             // bool as 0 or 1, the n-bit pattern of int, uint, angle
  std::complex<double> number_{};    // float in the real part, complex
  std::shared_ptr<Stored> stored_;  // bit[n], array elements
};

struct ClassicalValue::Stored {
  BitArray bits;
  std::vector<ClassicalValue> elements;
};

// Inline: every integer an operator computes is made here.
inline ClassicalValue ClassicalValue::OfBool(const ClassicalType& type, bool b) {
  ClassicalValue value(type, Held::Bool);
  value.pattern_ = b ? 1 : 0;
  return value;
}

inline ClassicalValue ClassicalValue::Int(int64_t value, uint32_t width) {
  ClassicalValue v(ClassicalType::Int(width), Held::Pattern);
  v.pattern_ = WrapToWidth(static_cast<uint64_t>(value), width == 0 ? kMachineWidth : width);
  return v;
}

inline ClassicalValue ClassicalValue::UInt(uint64_t value, uint32_t width) {
  ClassicalValue v(ClassicalType::UInt(width), Held::Pattern);
  v.pattern_ = WrapToWidth(value, width == 0 ? kMachineWidth : width);
  return v;
}

inline const BitArray& ClassicalValue::Bits() const { return Holding(Held::Bits).stored_->bits; }
inline const std::vector<ClassicalValue>& ClassicalValue::Elements() const {
  return Holding(Held::Elements).stored_->elements;
}

}  // namespace zentrix::qasm
