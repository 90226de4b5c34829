/*
 * Stores a classical value's elements in one variant alternative chosen at construction. Each
 * accessor selects its alternative with std::get, which throws std::bad_variant_access on a
 * mismatch, and then checks the index through CheckIndex before touching an element. Bool elements
 * are packed 64 to a word, while bit elements keep a whole byte each.
 */
#include "qasm/classical_array.hpp"

#include <stdexcept>
#include <type_traits>

namespace zentrix {

namespace {

void CheckIndex(uint64_t index, uint64_t size) {
  // This also covers empty arrays: with size 0, every index throws.
  if (index >= size) throw std::out_of_range("Array index out of range");
}

// Const and non-const overloads let getters read and setters assign through the same checked
// lookup.
template <class T>
const T& ElementAt(const std::vector<T>& elements, uint64_t index) {
  CheckIndex(index, elements.size());
  return elements[index];
}

template <class T>
T& ElementAt(std::vector<T>& elements, uint64_t index) {
  CheckIndex(index, elements.size());
  return elements[index];
}

}  // namespace

ClassicalArray::ClassicalArray(Alternative alternative, uint64_t count) {
  switch (alternative) {
    // Each emplace index equals its enum value, which GetAlternative relies on when it casts
    // storage_.index().
    case Int64Elements: storage_.emplace<0>(count); break;
    case UInt64Elements: storage_.emplace<1>(count); break;
    case Float32Elements: storage_.emplace<2>(count); break;
    case Float64Elements: storage_.emplace<3>(count); break;
    case Complex128Elements: storage_.emplace<4>(count); break;
    case Complex64Elements: storage_.emplace<5>(count); break;
    // The word count is rounded up, so count 65 takes 2 words and count 0 takes none.
    case BoolElements: storage_.emplace<6>(PackedBits{std::vector<uint64_t>((count + 63) / 64), count}); break;
    case AngleElements: storage_.emplace<7>(count); break;
    case BitElements: storage_.emplace<8>(count); break;
    // Reached only by a value cast into Alternative that is outside the listed ones.
    default: throw std::invalid_argument("Unknown classical array alternative");
  }
}

uint64_t ClassicalArray::Size() const {
  return std::visit(
      [](const auto& elements) -> uint64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(elements)>, PackedBits>) {
          // Returns the element count rather than words.size() * 64, which can be larger.
          return elements.count;
        } else {
          return elements.size();
        }
      },
      storage_);
}

int64_t ClassicalArray::GetInt64(uint64_t index) const { return ElementAt(std::get<0>(storage_), index); }
void ClassicalArray::SetInt64(uint64_t index, int64_t value) { ElementAt(std::get<0>(storage_), index) = value; }
uint64_t ClassicalArray::GetUInt64(uint64_t index) const { return ElementAt(std::get<1>(storage_), index); }
void ClassicalArray::SetUInt64(uint64_t index, uint64_t value) { ElementAt(std::get<1>(storage_), index) = value; }
float ClassicalArray::GetFloat32(uint64_t index) const { return ElementAt(std::get<2>(storage_), index); }
void ClassicalArray::SetFloat32(uint64_t index, float value) { ElementAt(std::get<2>(storage_), index) = value; }
double ClassicalArray::GetFloat64(uint64_t index) const { return ElementAt(std::get<3>(storage_), index); }
void ClassicalArray::SetFloat64(uint64_t index, double value) { ElementAt(std::get<3>(storage_), index) = value; }

std::complex<double> ClassicalArray::GetComplex128(uint64_t index) const {
  return ElementAt(std::get<4>(storage_), index);
}
void ClassicalArray::SetComplex128(uint64_t index, double real, double imag) {
  ElementAt(std::get<4>(storage_), index) = {real, imag};
}
std::complex<float> ClassicalArray::GetComplex64(uint64_t index) const {
  return ElementAt(std::get<5>(storage_), index);
}
void ClassicalArray::SetComplex64(uint64_t index, float real, float imag) {
  ElementAt(std::get<5>(storage_), index) = {real, imag};
}

uint8_t ClassicalArray::GetBool(uint64_t index) const {
  const PackedBits& bits = std::get<6>(storage_);
  CheckIndex(index, bits.count);
  // For example, index 70 reads word 1, bit 6.
  return static_cast<uint8_t>((bits.words[index / 64] >> (index % 64)) & 1u);
}

void ClassicalArray::SetBool(uint64_t index, uint64_t value) {
  PackedBits& bits = std::get<6>(storage_);
  CheckIndex(index, bits.count);
  const uint64_t mask = uint64_t{1} << (index % 64);
  // Only the low byte is tested, so 256 clears the bit while 1 or 0x101 sets it.
  if ((value & 0xFFu) != 0) {
    bits.words[index / 64] |= mask;
  } else {
    bits.words[index / 64] &= ~mask;
  }
}

AngleValue ClassicalArray::GetAngle(uint64_t index) const { return ElementAt(std::get<7>(storage_), index); }
void ClassicalArray::SetAngle(uint64_t index, const AngleValue& value) {
  ElementAt(std::get<7>(storage_), index) = value;
}

void ClassicalArray::SetBit(uint64_t index, uint64_t value) {
  // Unlike SetBool, the value is not reduced to 0 or 1: value 2 is stored as 2, and BitByteAt
  // returns it unchanged.
  ElementAt(std::get<8>(storage_), index) = static_cast<uint8_t>(value & 0xFFu);
}
uint8_t ClassicalArray::BitByteAt(uint64_t index) const { return ElementAt(std::get<8>(storage_), index); }

}  // namespace zentrix
