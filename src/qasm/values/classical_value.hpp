#pragma once
#include <complex>
#include <cstdint>
#include <variant>
#include <vector>

#include "qasm/bit_array.hpp"
#include "qasm/values/classical_type.hpp"

namespace zentrix::qasm {

// One OpenQASM 3 classical value with the type it carries. Every constructor
// brings the payload into the type's range, so a value never holds more than
// its declared width: int[n], uint[n] and angle[n] keep n bits (wrapping),
// float[32] parts are rounded to single precision.
class ClassicalValue {
 public:
  static ClassicalValue Bool(bool b) { return {ClassicalType::Bool(), b}; }
  // The scalar bit, interchangeable with bool.
  static ClassicalValue Bit(bool b) { return {ClassicalType::Bit(), b}; }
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

  bool AsBool() const { return std::get<bool>(data_); }                 // bool, bit
  uint64_t Pattern() const { return std::get<uint64_t>(data_); }        // int, uint, angle: n bits
  int64_t AsInt() const;                                                // int: signed; uint: the pattern
  double AsFloat() const { return std::get<double>(data_); }            // float
  std::complex<double> AsComplex() const { return std::get<std::complex<double>>(data_); }
  const BitArray& Bits() const { return std::get<BitArray>(data_); }    // bit[n]
  const std::vector<ClassicalValue>& Elements() const { return std::get<Elements_>(data_); }
  // angle: radians in [0, 2*pi).
  double Radians() const;

  bool operator==(const ClassicalValue&) const = default;

 private:
  using Elements_ = std::vector<ClassicalValue>;
  using Data = std::variant<bool, uint64_t, double, std::complex<double>, BitArray, Elements_>;

  ClassicalValue(ClassicalType type, Data data) : type_(type), data_(std::move(data)) {}

  ClassicalType type_;
  Data data_;
};

}  // namespace zentrix::qasm
