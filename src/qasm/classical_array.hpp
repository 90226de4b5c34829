#pragma once
#include <complex>
#include <cstdint>
#include <variant>
#include <vector>

#include "qasm/angle_value.hpp"

namespace zentrix {

// Bool elements, one bit each: element k is bit k % 64 of word k / 64.
struct PackedBits {
  std::vector<uint64_t> words;
  uint64_t count = 0;
};

// The element storage of every OpenQASM 3 classical value: one typed vector.
// Every accessor checks the alternative (std::bad_variant_access) and the index
// (std::out_of_range "Array index out of range") before it touches an element.
class ClassicalArray {
 public:
  enum Alternative : uint8_t {
    Int64Elements = 0,
    UInt64Elements = 1,
    Float32Elements = 2,
    Float64Elements = 3,
    Complex128Elements = 4,
    Complex64Elements = 5,
    BoolElements = 6,
    AngleElements = 7,
    BitElements = 8,
  };

  // count zero elements (angles of 0 with the default period, epsilon and size).
  ClassicalArray(Alternative alternative, uint64_t count);

  Alternative GetAlternative() const { return static_cast<Alternative>(storage_.index()); }
  uint64_t Size() const;

  int64_t GetInt64(uint64_t index) const;
  void SetInt64(uint64_t index, int64_t value);
  uint64_t GetUInt64(uint64_t index) const;
  void SetUInt64(uint64_t index, uint64_t value);
  float GetFloat32(uint64_t index) const;
  void SetFloat32(uint64_t index, float value);
  double GetFloat64(uint64_t index) const;
  void SetFloat64(uint64_t index, double value);
  std::complex<double> GetComplex128(uint64_t index) const;
  void SetComplex128(uint64_t index, double real, double imag);
  std::complex<float> GetComplex64(uint64_t index) const;
  void SetComplex64(uint64_t index, float real, float imag);
  // 0 or 1; the setter sets the bit when the low byte of value is non-zero.
  uint8_t GetBool(uint64_t index) const;
  void SetBool(uint64_t index, uint64_t value);
  AngleValue GetAngle(uint64_t index) const;
  void SetAngle(uint64_t index, const AngleValue& value);
  // Bit elements: the low byte of value is stored unchanged.
  void SetBit(uint64_t index, uint64_t value);
  // The stored byte of a bit element.
  uint8_t BitByteAt(uint64_t index) const;

 private:
  std::variant<std::vector<int64_t>, std::vector<uint64_t>, std::vector<float>, std::vector<double>,
               std::vector<std::complex<double>>, std::vector<std::complex<float>>, PackedBits,
               std::vector<AngleValue>, std::vector<uint8_t>>
      storage_;
};

}  // namespace zentrix
